#include "app/startup.h"

#include <QApplication>
#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QStyleFactory>

#include "app/appearance.h"
#include "app/form1.h"
#include "app/layout.h"
#include "convert/outputlocation.h"
#include "ground/apptitle.h"
#include "ground/failure.h"
#include "ground/settings.h"
#include "joblist/joblistcommands.h"
#include "joblist/joblistview.h"
#include "joblist/samples.h"
#include "shell/fileinfo.h"

namespace {

constexpr int kWebPageDraw = 7;

QCursor LoadHandCursor(const QString& path) {
    QPixmap picture;
    if (!picture.load(path)) {
        throw Failure(481, QStringLiteral("Invalid picture: %1").arg(path));
    }
    return QCursor(picture, kHandHotSpotX, kHandHotSpotY);
}

void MaybeOpenWebPage(Desktop& desktop) {
    if (desktop.drawPercent() != kWebPageDraw) {
        return;
    }
    // Started and not looked at again: a machine without a browser shows nothing at all.
    desktop.openUrl(QUrl(QStringLiteral(BRINDLEWICK_WEB_PAGE)));
}

}  // namespace

static void InitIconResources() {
    Q_INIT_RESOURCE(resources);
}

namespace {

QIcon ApplicationIcon() {
    InitIconResources();
    QIcon icon;
    for (int size : {32, 48, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/brindlewick-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace

QString DesktopDefault(Desktop& desktop) {
    const QString folder = desktop.desktopFolder();
    if (folder.isEmpty()) {
        throw Failure(Failure::InvalidArgument,
                      QStringLiteral("Invalid procedure call or argument"));
    }
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

void AddCommandLineItems(Form1& window, const QList<QByteArray>& arguments) {
    int namesNotText = 0;
    const QStringList paths = JobListCommands::CommandLinePaths(arguments, &namesNotText);
    window.jobListCommands().OLEDragDrop(paths, namesNotText);
}

void PrepareApplication() {
    // One style everywhere, so the progress bar shows its text on the bar itself.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The window class and the Wayland application id name the desktop entry, so that docks
    // and task bars show the window with its launcher and icon.
    QCoreApplication::setApplicationName(QString::fromLatin1(kWindowClass));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopEntryId));
}

void RunStartup(Form1& window) {
    Guard guard(QStringLiteral("Marrowgate2021/08/31.Form1.Form_Load"), window.desktop());
    const QString& programFolder = window.programFolder();
    const QString handCursorPath = programFolder + QStringLiteral("/HAND-M.CUR");

    guard.run(100, [&] { ApplySkin(window, programFolder); });
    if (guard.test(102, [&] { return files::FileExists(handCursorPath); })) {
        guard.run(104,
                  [&] { window.pointerRules().setCustomPicture(LoadHandCursor(handCursorPath)); });
    }
    guard.run(106, [&] { MaybeOpenWebPage(window.desktop()); });
    // A store that cannot be written (a read-only home, a settings path that is no file) is
    // told once, in words, instead of as the failures of every step that uses it.
    const bool storeReadable = settings::StoreCanBeRead();
    const auto stored = [storeReadable](const QString& key, const QString& defaultValue) {
        return storeReadable ? settings::ReadSetting(key, defaultValue) : defaultValue;
    };
    if (const QString problem = settings::StoreProblem(); !problem.isEmpty()) {
        window.desktop().showMessage(ApplicationTitle(), StoreProblemMessage(problem),
                                     Desktop::Icon::Warning);
        window.outputLocation().storeProblemTold();
    } else {
        guard.run(108, [&] { samples::RecordSampleListIfMissing(programFolder); });
        guard.run(128, [&] { samples::RecordSampleListIfMissing(programFolder); });
    }

    guard.run(130, [&] { window.setWindowTitle(QString::fromLatin1(kProductTitle)); });
    guard.run(130, [&] { window.setWindowIcon(ApplicationIcon()); });
    guard.run(130, [&] {
        SetApplicationTitle(DeriveApplicationTitle(QString::fromLatin1(kProductTitle)));
    });
    guard.run(132, [&] { window.ListView1->jobs().addColumn(QStringLiteral("PS File(s)")); });
    guard.run(134, [&] { window.ListView1->setColumnWidth(0, TwipsToPixels(7000)); });

    guard.run(136, [&] {
        const QString desktopDefault = DesktopDefault(window.desktop());
        window.Text1->setText(stored(QStringLiteral("Output Folder"), desktopDefault));
    });
    guard.run(138, [&] {
        window.Option1->setChecked(
            settings::ToBoolean(stored(QStringLiteral("Option1"), QStringLiteral("1"))));
    });
    guard.run(140, [&] {
        window.Option2->setChecked(
            settings::ToBoolean(stored(QStringLiteral("Option2"), QStringLiteral("0"))));
    });
    if (guard.test(142, [&] { return window.Option1->isChecked(); })) {
        guard.run(144, [&] { window.Frame2->setEnabled(true); });
    } else {
        guard.run(146, [&] { window.Frame2->setEnabled(false); });
    }
    // The keyboard starts where the tab order does, in the job list; left to Qt, it would
    // land on a save option, which one press of Space would change.
    window.ListView1->setFocus();
}
