#include <sys/stat.h>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QtTest>

#include "app/appearance.h"
#include "app/layout.h"
#include "app/startup.h"
#include "convert/outputlocation.h"
#include "convert/progressbar.h"
#include "ground/apptitle.h"
#include "joblist/joblistview.h"
#include "tests/faultydisk.h"
#include "tests/testsupport.h"
#include "tests/windowfixture.h"

namespace {
// Sends a button-less mouse move at (3, 3) straight to the widget, so hover handling such as the
// pointer rules reacts without a real cursor; the global position is derived with mapToGlobal so
// both coordinates agree.
void MoveOver(QWidget* widget) {
    const QPoint inside(3, 3);
    QMouseEvent move(QEvent::MouseMove, inside, widget->mapToGlobal(inside), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// The expected default for the folder box: the platform's desktop folder with a separator
// appended, so "/x/Desktop" becomes "/x/Desktop/".
QString DesktopWithSlash() {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + u'/';
}

// The contrast ratio of two colours as the web's accessibility guidelines define it: 1 for
// equal colours, 21 for black on white; text reads well from 4.5 on.
double Contrast(QColor a, QColor b) {
    // Relative luminance: each channel in 0..1 is linearised, then weighted with green dominating;
    // white gives 1 and black 0, so Contrast(white, black) = (1 + 0.05) / (0 + 0.05) = 21.
    const auto luminance = [](QColor colour) {
        const auto linear = [](double v) {
            // Below the threshold the channel is on the linear segment of the sRGB curve, above it
            // on the 2.4 gamma part.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
               0.0722 * linear(colour.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // Putting the larger luminance on top makes the result independent of argument order and never
    // below 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// Minimum ratio every text on the window must reach in the readability tests.
constexpr double kReadable = 4.5;

// How a text reads where it is drawn: the strongest contrast between a pixel of a picture
// with the text and the same pixel of one without it, which is the contrast of the text's
// strokes on their background (1 when the text does not show at all).
double TextContrast(const QImage& with, const QImage& without) {
    // Starting at 1 means two identical pictures rate as 1; only the area both images cover is
    // compared.
    double strongest = 1;
    for (int y = 0; y < std::min(with.height(), without.height()); ++y) {
        for (int x = 0; x < std::min(with.width(), without.width()); ++x) {
            // The maximum over all pixels is kept, so one fully drawn stroke pixel sets the rating
            // while the fainter anti-aliased edges cannot lower it.
            strongest =
                std::max(strongest, Contrast(with.pixelColor(x, y), without.pixelColor(x, y)));
        }
    }
    return strongest;
}

// The same, for a control drawn with its text blanked and put back.
double TextContrast(QWidget* control, const std::function<void(bool)>& showText) {
    // The blank picture is taken first and the text put back before the second grab, so the
    // control is left showing text; showText must restore exactly what the control displayed.
    showText(false);
    const QImage without = control->grab().toImage();
    showText(true);
    return TextContrast(control->grab().toImage(), without);
}

// Every text of the window, with how well it reads: captions, buttons, the folder box, the
// list's header and rows (a plain and a selected one) and the bar's text on its empty and its
// filled part.
QList<QPair<QString, double>> ReadWindow(Form1& window) {
    QList<QPair<QString, double>> readings;
    const auto read = [&](const QString& what, QWidget* control,
                          const std::function<void(bool)>& showText) {
        readings.append({what, TextContrast(control, showText)});
    };
    // The caption is restored as the literal string the layout test expects for Frame1.
    read("Frame1 caption", window.Frame1,
         [&](bool on) { window.Frame1->setTitle(on ? "Save Option" : ""); });
    // Covers every button child, radio options included, each labelled by its object name; the
    // caption is captured by value because the control's text is blanked before it is restored.
    const QList<QAbstractButton*> buttons = window.findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons) {
        const QString caption = button->text();
        read(button->objectName(), button, [=](bool on) { button->setText(on ? caption : ""); });
    }
    // The box gets a sample path rather than its current text, so it keeps that sample afterwards.
    read("Text1", window.Text1,
         [&](bool on) { window.Text1->setText(on ? "/home/alex/Desktop/" : ""); });

    JobListView* list = window.ListView1;
    // Two rows are added so the second can be selected; rows are counted from 1, as
    // selectPosition(2) and textOfRow use them.
    list->jobs().append(QStringList{"/home/alex/Documents/a.ps", "/home/alex/Documents/b.ps"});
    list->selectPosition(2);
    for (int row : {1, 2}) {
        const QString path = list->jobs().textOfRow(row);
        // The whole viewport is grabbed, but only the given row's text changes between the two
        // pictures, so the difference lies in that row.
        read(row == 2 ? "selected row" : "row", list->viewport(),
             [=](bool on) { list->jobs().setTextOfRow(row, on ? path : ""); });
    }
    // The header's caption is fixed at start-up: a twin list without one shows the blank.
    JobListView twin(window.busy(), &window);
    // The twin copies the list's geometry and first column width so its header pixels line up with
    // the real header; its single column has an empty caption.
    twin.setGeometry(list->geometry());
    twin.jobs().addColumn("");
    twin.setColumnWidth(0, list->columnWidth(0));
    twin.show();
    readings.append({"list header", TextContrast(list->header()->grab().toImage(),
                                                 twin.header()->grab().toImage())});

    CaptionProgressBar* bar = window.ProgressBar1;
    // At 0 the text lies over the empty groove, at 100 over the filled chunk, so both backgrounds
    // are measured.
    for (int value : {0, 100}) {
        bar->setValue(value);
        read(value == 0 ? "bar text" : "bar text on its filled part", bar,
             [=](bool on) { bar->setText(on ? "Processing: Annual Report.ps" : ""); });
    }
    return readings;
}

// A dark theme palette: window and button grey, lighter base, light texts and black highlighted
// text; the theme tests install it application-wide.
QPalette DarkPalette() {
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    return dark;
}

// Child mode: start the window under whatever desktop theme the environment names and print
// the theme's window colour, then each text and its contrast.
const char kReadWindowMode[] = "--read-window";
// Output is one line "theme window #rrggbb" followed by one "name=contrast" line per text with two
// decimals; the parent test parses exactly this shape, and returning 0 lets its exit check pass.
int ReadWindowUnderTheme(int argc, char** argv) {
    QApplication application(argc, argv);
    PrepareApplication();
    // Printed before the window starts, so it reports the theme the environment loaded rather than
    // the window's own look.
    std::printf("theme window %s\n",
                qPrintable(QApplication::palette().color(QPalette::Window).name()));
    WindowFixture f;
    for (const auto& [what, contrast] : ReadWindow(f.start())) {
        std::printf("%s=%.2f\n", qPrintable(what), contrast);
    }
    return 0;
}
}  // namespace

// QTest::qExec runs each private slot as a test; a slot ending in _data supplies the rows for the
// test of the same name.
class WindowTest : public SettingsIsolatedTest {
    Q_OBJECT
private slots:

    // Each row gives an object name, the expected rectangle in twips and the caption shown; rows
    // with an empty caption are controls whose type the test does not read a caption from.
    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Frame1") << "Frame1" << QRect(120, 3710, 7800, 1815) << "Save Option";
        QTest::newRow("Option2") << "Option2" << QRect(240, 1410, 3615, 255)
                                 << "Save results in folder of original file";
        QTest::newRow("Option1") << "Option1" << QRect(240, 300, 3615, 255)
                                 << "Save results to this folder:";
        QTest::newRow("Frame2") << "Frame2" << QRect(480, 510, 6840, 810) << "";
        QTest::newRow("Text1") << "Text1" << QRect(240, 300, 5670, 345) << "";
        QTest::newRow("PushButton7") << "PushButton7" << QRect(6000, 300, 600, 345) << "...";
        QTest::newRow("ListView1") << "ListView1" << QRect(120, 120, 7800, 2535) << "";
        QTest::newRow("ProgressBar1")
            << "ProgressBar1" << QRect(120, 6170, 7800, 405) << "Progress Bar";
        QTest::newRow("PushButton1")
            << "PushButton1" << QRect(120, 2750, 3840, 405) << "Add PS File(s)";
        QTest::newRow("PushButton4")
            << "PushButton4" << QRect(4080, 2750, 3840, 405) << "Add All PS File(s) In Folder";
        QTest::newRow("PushButton2")
            << "PushButton2" << QRect(120, 5650, 7800, 405) << "Start Converting To PDF";
        QTest::newRow("PushButton9")
            << "PushButton9" << QRect(120, 3260, 3840, 405) << "Clear List";
        QTest::newRow("PushButton10")
            << "PushButton10" << QRect(4080, 3260, 3840, 405) << "Load Sample/Example Files";
    }
    void layout() {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        QFETCH(QString, caption);
        WindowFixture f;
        Form1& window = f.start();
        // The window itself has a fixed pixel size, independent of the row.
        QCOMPARE(window.size(), QSize(536, 446));
        auto* control = window.findChild<QWidget*>(name);
        QVERIFY(control);
        // geometry() is relative to the parent, so rows with equal twips, such as Option1 and
        // Text1, need not overlap on screen.
        QCOMPARE(control->geometry(),
                 TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
        QString shown;
        // Radio options are QAbstractButtons too, so they take the first branch; any other widget
        // type leaves shown empty.
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            shown = button->text();
        } else if (auto* frame = qobject_cast<QGroupBox*>(control)) {
            shown = frame->title();
        } else if (auto* bar = qobject_cast<QProgressBar*>(control)) {
            shown = bar->text();
        }
        QCOMPARE(shown, caption);
    }

    void tabOrderAndFonts() {
        WindowFixture f;
        Form1& window = f.start();
        QStringList order;
        QWidget* widget = window.ListView1;
        // Follows the focus chain from the list, skipping widgets that take no focus or whose
        // names are empty or start lowercase, so only the named form controls count; ten rounds
        // record the start and nine successors.
        for (int i = 0; i < 10; ++i) {
            order << widget->objectName();
            do {
                widget = widget->nextInFocusChain();
            } while (widget->focusPolicy() == Qt::NoFocus || widget->objectName().isEmpty() ||
                     !widget->objectName().front().isUpper());
        }
        QCOMPARE(order, QStringList({"ListView1", "PushButton1", "PushButton4", "PushButton2",
                                     "PushButton9", "PushButton10", "Text1", "PushButton7",
                                     "Option1", "Option2"}));
        // The form's font is bold Arial at 9 points, with the convert button larger.
        QCOMPARE(window.font().family(), QString("Arial"));
        QVERIFY(window.font().bold());
        QCOMPARE(window.font().pointSizeF(), 9.0);
        QCOMPARE(window.PushButton2->font().pointSizeF(), 11.25);
        QCOMPARE(window.ListView1->font().pointSizeF(), 9.0);
        QCOMPARE(window.ListView1->toolTip(), QString("Drag and drop files here. Double-click item "
                                                      "to remove it. Move | line to right and out "
                                                      "of window to reveal full names."));
    }

    void freshStart() {
        WindowFixture f;
        Form1& window = f.start();
        QVERIFY(f.desktop.messages.isEmpty());
        QCOMPARE(window.windowTitle(), QString("Brindlewick"));
        QCOMPARE(ApplicationTitle(), QString("Brindlewick"));
        QVERIFY(!window.windowIcon().isNull());
        QCOMPARE(window.ListView1->jobs().columnCount(), 1);
        QCOMPARE(window.ListView1->jobs().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QString("PS File(s)"));
        // Set to 7000 twips (467 pixels), the column fills the list's width.
        QCOMPARE(window.ListView1->header()->sectionSize(0),
                 std::max(467, window.ListView1->viewport()->width()));
        // The default folder is both shown and written to the store at first start.
        QCOMPARE(window.Text1->text(), DesktopWithSlash());
        QCOMPARE(WindowFixture::storedValue("Output Folder"), DesktopWithSlash());
        QVERIFY(window.Option1->isChecked());
        QVERIFY(!window.Option2->isChecked());
        // The folder frame is enabled because Option1 is the checked choice.
        QVERIFY(window.Frame2->isEnabled());
        QVERIFY(f.desktop.openedUrls.isEmpty());
    }

    // The first start offers the desktop folder, or the home folder where there is none; with
    // neither, start-up reports it and leaves the box empty.
    void desktopDefault_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("text");
        // The fixture's desktop answer is given without a separator; the box shows it with one.
        QTest::newRow("desktop") << "/home/alex/Desktop"
                                 << "/home/alex/Desktop/";
        // A root answer already ends in a separator, so none is added.
        QTest::newRow("home as the root") << "/"
                                          << "/";
        // No folder at all: one report, an empty box and nothing stored.
        QTest::newRow("none") << ""
                              << "";
    }
    void desktopDefault() {
        QFETCH(QString, folder);
        QFETCH(QString, text);
        WindowFixture f;
        // Set before start because start-up asks for the desktop folder.
        f.desktop.desktopFolderAnswer = folder;
        Form1& window = f.start();
        QCOMPARE(window.Text1->text(), text);
        const QStringList reports = f.desktop.reports();
        // Exactly one report when no folder exists, none otherwise.
        QCOMPARE(reports.size(), folder.isEmpty() ? 1 : 0);
        if (folder.isEmpty()) {
            QVERIFY(reports[0].contains("Form_Load at line 136\r"));
            QVERIFY(!WindowFixture::isStored("Output Folder"));
        }
    }

    // A settings file that is a FIFO (reading it would block for ever) or a store on a
    // read-only disk: the window starts, says once that choices cannot be saved, and reports
    // no error; the choices have their defaults.
    void unusableSettingsStoreIsToldOnce_data() {
        QTest::addColumn<bool>("fifo");
        QTest::addColumn<QString>("problem");
        QTest::newRow("settings file is a FIFO") << true
                                                 << "cannot be read or written, because "
                                                    "it is not a file.";
        QTest::newRow("read-only disk") << false << "cannot be written.";
    }
    void unusableSettingsStoreIsToldOnce() {
        QFETCH(bool, fifo);
        QFETCH(QString, problem);
        // The file is removed first so a FIFO can be made at its path, and its folder is created
        // in case it is missing.
        const QString file = WindowFixture::settingsFile();
        const QString folder = QFileInfo(file).path();
        QFile::remove(file);
        QVERIFY(QDir().mkpath(folder));
        // Runs on every exit, including an early return from a failed check: unmounts, gives the
        // owner full access back and removes the file, so later tests find a usable store.
        const auto restore = qScopeGuard([&] {
            testsupport::Unmount(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QFile::remove(file);
        });
        if (fifo) {
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else if (!testsupport::MountSmallTmpfs(folder, 64, true)) {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        }
        WindowFixture f;
        Form1& window = f.start();
        QVERIFY(window.isVisible());
        QCOMPARE(f.desktop.reports(), QStringList());
        QCOMPARE(f.desktop.messages.size(), 1);
        // Paragraphs are separated by carriage returns, and the store's full path is named in the
        // message.
        QCOMPARE(f.desktop.messages[0].text,
                 "Your choices cannot be saved for the next start.\r\r"
                 "The settings file " +
                     file + " " + problem);
        QVERIFY(window.Option1->isChecked());
        // Changing a choice tells nothing more.
        QTest::mouseClick(window.Option2, Qt::LeftButton);
        QCOMPARE(f.desktop.messages.size(), 1);
    }

    void storedChoicesAreRestored() {
        // Choices are stored as the strings "True" and "False"; a stored empty folder is kept as
        // empty rather than replaced by the desktop default.
        WindowFixture::store("Option1", "False");
        WindowFixture::store("Option2", "True");
        WindowFixture::store("Output Folder", "");
        WindowFixture f;
        Form1& window = f.start();
        QVERIFY(f.desktop.messages.isEmpty());
        QVERIFY(window.Option2->isChecked());
        QVERIFY(!window.Option1->isChecked());
        QVERIFY(!window.Frame2->isEnabled());
        QCOMPARE(window.Text1->text(), QString());
    }

    void optionThatIsNoBooleanIsReportedAndStartUpGoesOn() {
        // "yes" is not read as a boolean and produces the single report; Option2 still ends
        // checked and the frame disabled, so start-up went on past it.
        WindowFixture::store("Option1", "yes");
        WindowFixture::store("Option2", "-1");
        WindowFixture f;
        Form1& window = f.start();
        const QStringList reports = f.desktop.reports();
        QCOMPARE(reports.size(), 1);
        QVERIFY(reports[0].startsWith(
            "Type mismatch\r\nin Marrowgate2021/08/31.Form1.Form_Load at line 138\r\r"));
        QVERIFY(window.Option2->isChecked());
        QVERIFY(!window.Frame2->isEnabled());
    }

    void webPageOnlyOnTheSeventhDraw() {
        // The fixture's draw value decides the web page: only draw 7 opens one, while 1 and 100
        // open none.
        for (int draw : {1, 7, 100}) {
            WindowFixture f;
            f.desktop.draw = draw;
            f.start();
            QCOMPARE(f.desktop.openedUrls.size(), draw == 7 ? 1 : 0);
        }
        WindowFixture failing;
        failing.desktop.draw = 7;
        // A failed open is still recorded once and produces no message.
        failing.desktop.openUrlSucceeds = false;
        failing.start();
        // Its outcome is not looked at: no browser, no message.
        QCOMPARE(failing.desktop.openedUrls.size(), 1);
        QVERIFY(failing.desktop.messages.isEmpty());
    }

    void handCursorFile() {
        WindowFixture withCursor;
        // A real cursor file from the sources loads without any message.
        QFile::copy(SOURCE_DIR "/resources/HAND-M.CUR",
                    withCursor.programFolder.filePath("HAND-M.CUR"));
        withCursor.start();
        QVERIFY(withCursor.desktop.messages.isEmpty());

        WindowFixture broken;
        // A file that is not a cursor gives exactly one report, and start-up continues.
        testsupport::WriteFile(broken.programFolder.filePath("HAND-M.CUR"), "not a picture");
        Form1& window = broken.start();
        QCOMPARE(broken.desktop.reports().size(), 1);
        QVERIFY(broken.desktop.reports()[0].contains(" at line 104\r"));
        QCOMPARE(window.windowTitle(), QString("Brindlewick"));  // start-up went on
    }

    void skinSheetRecoloursFramesAndOptions() {
        WindowFixture f;
        // A sheet at x/o.cjs in the program folder is the skin: it recolours the window, Frame1
        // and Option1 to the theme's button face and its text ends up in the window's style sheet.
        QDir(f.programFolder.path()).mkdir("x");
        testsupport::WriteFile(f.programFolder.filePath("x/o.cjs"),
                               "QPushButton { color: #123456; }");
        Form1& window = f.start();
        const QColor buttonFace = QApplication::palette().color(QPalette::Button);
        QCOMPARE(window.palette().color(QPalette::Window), buttonFace);
        QCOMPARE(window.Frame1->palette().color(QPalette::Window), buttonFace);
        QCOMPARE(window.Option1->palette().color(QPalette::Window), buttonFace);
        QVERIFY(window.styleSheet().contains("#123456"));

        WindowFixture plain;
        // Without a skin the window keeps a white background.
        QCOMPARE(plain.start().palette().color(QPalette::Window), QColor(Qt::white));
    }

    void optionClicksStoreThePairAndGuardTheFolderBox() {
        WindowFixture f;
        Form1& window = f.start();
        // Each click writes both options, and the folder frame is enabled only while Option1 is
        // checked.
        QTest::mouseClick(window.Option2, Qt::LeftButton);
        QCOMPARE(WindowFixture::storedValue("Option1"), QString("False"));
        QCOMPARE(WindowFixture::storedValue("Option2"), QString("True"));
        QVERIFY(!window.Frame2->isEnabled());
        QTest::mouseClick(window.Option1, Qt::LeftButton);
        QCOMPARE(WindowFixture::storedValue("Option1"), QString("True"));
        QCOMPARE(WindowFixture::storedValue("Option2"), QString("False"));
        QVERIFY(window.Frame2->isEnabled());
    }

    void typingStoresEveryKeystroke() {
        WindowFixture f;
        Form1& window = f.start();
        // Clearing first leaves an empty but present value, so the later writes start from
        // nothing.
        window.Text1->clear();
        QCOMPARE(WindowFixture::storedValue("Output Folder"), QString());
        QVERIFY(WindowFixture::isStored("Output Folder"));
        QStringList written;
        // Connected after the window's own handler, this slot runs after each keystroke has been
        // stored, so it records one stored value per character: four characters give four writes.
        connect(window.Text1, &QLineEdit::textChanged, this,
                [&] { written << WindowFixture::storedValue("Output Folder"); });
        QTest::keyClicks(window.Text1, "/a b");
        QCOMPARE(written, QStringList({"/", "/a", "/a ", "/a b"}));
    }

    // Rows give the folder dialog's answer, the expected stored last folder and the expected box
    // text; an empty answer means the dialog was cancelled and both earlier values are kept.
    void browse_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("lastFolderDot");
        QTest::addColumn<QString>("text");
        QTest::newRow("folder") << "/data/Out"
                                << "/data/Out"
                                << "/data/Out/";
        QTest::newRow("trailing slash dropped") << "/data/Out/"
                                                << "/data/Out"
                                                << "/data/Out/";
        QTest::newRow("root") << "/"
                              << "/"
                              << "/";
        QTest::newRow("cancelled") << ""
                                   << "/earlier"
                                   << "/kept/";
    }
    void browse() {
        QFETCH(QString, answer);
        QFETCH(QString, lastFolderDot);
        QFETCH(QString, text);
        // Stored before start so the window reads them; the dialog entry recorded is "prompt|start
        // folder", showing the last folder is the dialog's start.
        WindowFixture::store("LastFolderDot", "/earlier");
        WindowFixture::store("Output Folder", "/kept/");
        WindowFixture f;
        Form1& window = f.start();
        f.desktop.folderAnswers.enqueue(answer);
        QTest::mouseClick(window.PushButton7, Qt::LeftButton);
        QCOMPARE(f.desktop.folderDialogs, QStringList({"Please select folder:|/earlier"}));
        QCOMPARE(WindowFixture::storedValue("LastFolderDot"), lastFolderDot);
        QCOMPARE(window.Text1->text(), text);
        QCOMPARE(WindowFixture::storedValue("Output Folder"), text);
        QVERIFY(f.desktop.messages.isEmpty());
    }

    // The folder box gets its separator from what was chosen, also when storing the choice
    // failed just before.
    void browseWithAnUnwritableStore_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("root") << "/"
                              << "/";
        QTest::newRow("folder") << "/data/Out"
                                << "/data/Out/";
    }
    void browseWithAnUnwritableStore() {
        QFETCH(QString, answer);
        QFETCH(QString, text);
        WindowFixture f;
        Form1& window = f.start();
        // Replacing the settings file with a directory after start makes later reads and writes
        // fail; the directory is removed before the checks so other tests get a store back.
        const QString file = WindowFixture::settingsFile();
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkdir(file));
        f.desktop.folderAnswers.enqueue(answer);
        QTest::mouseClick(window.PushButton7, Qt::LeftButton);
        QDir().rmdir(file);
        QCOMPARE(window.Text1->text(), text);
        // Reading the last folder failed too; the dialog still opened.
        const QStringList reports = f.desktop.reports();
        // Two reports: one for reading the last folder and one for storing the choice, yet the box
        // still gets its text.
        QCOMPARE(reports.size(), 2);
        QVERIFY(reports[0].contains("PushButton7_Click at line 100\r"));
        QVERIFY(reports[1].contains("PushButton7_Click at line 104\r"));
    }

    void unwritableStoreIsToldOnce() {
        WindowFixture f;
        Form1& window = f.start();
        // A folder where the file should be cannot be written, not even by root.
        const QString file = WindowFixture::settingsFile();
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkdir(file));
        // One option click and three keystrokes each try to store, but only one message appears
        // and the choices still take effect.
        QTest::mouseClick(window.Option2, Qt::LeftButton);
        QTest::keyClicks(window.Text1, "abc");
        QDir().rmdir(file);
        QCOMPARE(f.desktop.messages.size(), 1);
        QVERIFY(f.desktop.messages[0].text.startsWith("Your choices cannot be saved"));
        QVERIFY(window.Option2->isChecked());
        QVERIFY(!window.Frame2->isEnabled());
    }

    void pointerFollowsTheRules() {
        WindowFixture f;
        Form1& window = f.start();
        // Over PushButton2 the pointer code is Custom and over the folder box Default.
        PointerRules& pointer = window.pointerRules();
        MoveOver(window.PushButton2);
        QCOMPARE(pointer.pointerCode(), PointerRules::Custom);
        MoveOver(window.Text1);
        QCOMPARE(pointer.pointerCode(), PointerRules::Default);
        {
            // While the busy scope lives, the window shows a wait cursor and every move yields
            // Hourglass; leaving the scope lets the normal rules apply again.
            BusyState::Scope busy(window.busy());
            QCOMPARE(window.cursor().shape(), Qt::WaitCursor);
            MoveOver(window.PushButton1);
            MoveOver(window.ListView1->viewport());
            QCOMPARE(pointer.pointerCode(), PointerRules::Hourglass);
        }
        MoveOver(window.PushButton1);
        QCOMPARE(pointer.pointerCode(), PointerRules::Custom);
    }

    void applicationTitle_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        // Forty 'a's, a space and four letters make 45 characters, and the expected title is the
        // part before that space.
        const QString fortyFive = QString(40, u'a') + " bcde";
        QTest::newRow("last space at 41") << fortyFive << QString(40, u'a');
        // 34 'a's, a space, 15 'b's, a space and 9 'c's make 60; cutting at the last space still
        // leaves 34 + 1 + 15 = 50 characters, so a second cut at the remaining space leaves the 34
        // 'a's.
        const QString sixty = QString(34, u'a') + " " + QString(15, u'b') + " " + QString(9, u'c');
        QTest::newRow("cut twice") << sixty << QString(34, u'a');
        QTest::newRow("product title") << "Brindlewick"
                                       << "Brindlewick";
    }
    void applicationTitle() {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(DeriveApplicationTitle(title), expected);
    }

    // The window keeps its white look under any desktop theme, so every text on it stays dark:
    // under a light and a dark theme, with the skin, and when the theme changes while it is open.
    void textsReadUnderLightAndDarkThemes_data() {
        QTest::addColumn<QPalette>("theme");
        QTest::addColumn<QPalette>("switchedTo");
        QTest::addColumn<bool>("skinned");
        const QPalette light = QApplication::style()->standardPalette();
        QTest::newRow("light") << light << DarkPalette() << false;
        QTest::newRow("dark") << DarkPalette() << light << false;
        QTest::newRow("dark, skinned") << DarkPalette() << light << true;
    }
    void textsReadUnderLightAndDarkThemes() {
        QFETCH(QPalette, theme);
        QFETCH(QPalette, switchedTo);
        QFETCH(bool, skinned);
        const QPalette before = QApplication::palette();
        // The application palette is saved before the row's theme is installed and put back on any
        // exit, so later tests see the original.
        const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        QApplication::setPalette(theme);
        WindowFixture f;
        if (skinned) {
            QDir(f.programFolder.path()).mkdir("x");
            testsupport::WriteFile(f.programFolder.filePath("x/o.cjs"),
                                   "QPushButton { padding: 2px; }");
        }
        Form1& window = f.start();
        // The theme is in place at start, then each palette is installed on the open window and
        // every text is checked again, covering a switch while the window is open.
        for (const QPalette& palette : {theme, switchedTo}) {
            QApplication::setPalette(palette);
            for (const auto& [what, contrast] : ReadWindow(window)) {
                QVERIFY2(contrast >= kReadable,
                         qPrintable(QString("%1 reads at %2:1").arg(what).arg(contrast)));
            }
        }
    }

    // The same under the desktop's own dark themes, each loaded as the program loads it: qt6ct
    // with its darker scheme, and the GTK theme (which needs a real X server) in Adwaita dark.
    void textsReadUnderDesktopThemes_data() {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<bool>("needsX");
        QTest::newRow("qt6ct, darker") << QStringList{"QT_QPA_PLATFORMTHEME=qt6ct"} << false;
        QTest::newRow("GTK, Adwaita dark")
            << QStringList{"QT_QPA_PLATFORMTHEME=gtk3", "GTK_THEME=Adwaita:dark"} << true;
    }
    void textsReadUnderDesktopThemes() {
        QFETCH(QStringList, environment);
        QFETCH(bool, needsX);
        // A private XDG_CONFIG_HOME holds a qt6ct configuration choosing its darker colour scheme,
        // so no user setting reaches the child.
        QTemporaryDir config;
        QDir(config.path()).mkdir("qt6ct");
        testsupport::WriteFile(config.filePath("qt6ct/qt6ct.conf"),
                               "[Appearance]\ncustom_palette=true\n"
                               "color_scheme_path=/usr/share/qt6ct/colors/darker.conf\n");
        QProcessEnvironment settings = QProcessEnvironment::systemEnvironment();
        settings.insert("XDG_CONFIG_HOME", config.path());
        // The theme libraries keep what they allocate until the process ends.
        settings.insert("ASAN_OPTIONS", "detect_leaks=0");
        for (const QString& setting : environment) {
            // Each entry is split at the first '=' into name and value.
            settings.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        }
        QProcess child;
        // The child is this test binary itself, started in the read-window mode handled in main.
        const QStringList readWindow{QCoreApplication::applicationFilePath(), kReadWindowMode};
        // The GTK theme needs an X display: QT_QPA_PLATFORM is dropped and the child runs under
        // xvfb-run with a 1024x768 24-bit screen, -a picking a free display number.
        if (needsX) {
            settings.remove("QT_QPA_PLATFORM");
            child.setProcessEnvironment(settings);
            child.start("xvfb-run", QStringList{"-a", "-s", "-screen 0 1024x768x24"} + readWindow);
        } else {
            child.setProcessEnvironment(settings);
            child.start(readWindow[0], readWindow.mid(1));
        }
        // Waits without a time limit; a failing child's standard error becomes the failure
        // message.
        QVERIFY(child.waitForFinished(-1));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAllStandardError().constData());
        QStringList lines =
            QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        // The third space-separated field of the first line is the theme's window colour;
        // requiring it dark proves the theme loaded, otherwise every reading would be taken under
        // a light theme.
        const QColor themeWindow(lines.takeFirst().section(u' ', 2));
        QVERIFY2(themeWindow.isValid() && themeWindow.lightness() < 100,
                 qPrintable("the dark theme did not load: its window is " + themeWindow.name()));
        // The window yields more than ten texts, so fewer lines mean the child stopped early.
        QVERIFY(lines.size() > 10);
        for (const QString& line : std::as_const(lines)) {
            // Each remaining line is "name=contrast"; the part after '=' must reach the
            // readability ratio.
            QVERIFY2(line.section(u'=', 1).toDouble() >= kReadable, qPrintable(line));
        }
    }

    // Docks and task bars pair the window with its launcher by the desktop entry's id and by
    // the window class the entry names.
    void windowNamesItsDesktopEntry() {
        QCOMPARE(QGuiApplication::desktopFileName(), QString("com.quorvane.Brindlewick"));
        const QString entry = QString::fromUtf8(
            testsupport::ReadFile(SOURCE_DIR "/share/com.quorvane.Brindlewick.desktop"));
        // The desktop entry must name the application name as its window class on a line of its
        // own.
        QVERIFY(entry.contains("\nStartupWMClass=" + QCoreApplication::applicationName() + "\n"));
    }

    void closingEndsTheProgram() {
        WindowFixture f;
        Form1& window = f.start();
        window.close();
        // Closing the window must ask the desktop to end the program exactly once.
        QCOMPARE(f.desktop.endProgramCalls, 1);
    }
};

int main(int argc, char** argv) {
    // Exactly one argument equal to the read-window flag selects child mode; any other command
    // line runs the tests, with QTest parsing the arguments.
    if (argc == 2 && qstrcmp(argv[1], kReadWindowMode) == 0) {
        return ReadWindowUnderTheme(argc, argv);
    }
    QApplication application(argc, argv);
    PrepareApplication();
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_window.moc"
