/*
 * Drives the conversion window end to end through a RunFixture: each test adds PostScript sources,
 * chooses whether PDFs go next to their sources or into one folder, presses convert, and then
 * checks the single final message, its details and its action, the files written, the progress bar
 * and what is left in the temporary folder. The fixture's desktop records each message box and
 * opened URL, and is told whether to take a message's action and whether opening a folder
 * succeeds. Tests that act during a run hook the progress bar's textChanged signal, which fires as
 * each file starts, and change the window, the settings or a second window from inside it. Every
 * check that follows a press sees a finished run, because press comes back only after the final
 * message.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "convert/conversionrun.h"
#include "convert/progressbar.h"
#include "joblist/joblistview.h"
#include "tests/runfixture.h"
#include "tests/testsupport.h"

using namespace testsupport;

// Each test builds its own RunFixture, so its sources, temporary folder and desktop record begin
// empty and are not shared with other tests.
class ConversionTest : public SettingsIsolatedTest {
    Q_OBJECT
private slots:

    void pdfsNextToTheirSources() {
        RunFixture f;
        // A source added without content holds PostScriptPages(2), so b's and c's PDFs have two
        // pages and a's has three.
        const QString a = f.addSource("one/a.ps", PostScriptPages(3));
        // Only the last suffix is swapped, so report.final.ps becomes report.final.pdf, while
        // noext, which has no suffix, just gains .pdf.
        const QString b = f.addSource("two/report.final.ps");
        const QString c = f.addSource("two/noext");
        f.saveNextToSources();
        f.press();
        QCOMPARE(f.onlyMessage().text,
                 QString("Done.\r\r3 PDFs were written next to the originals."));
        QCOMPARE(f.onlyMessage().title, QString("Brindlewick"));
        QCOMPARE(PdfPageCount(f.sources.filePath("one/a.pdf")), 3);
        QCOMPARE(PdfPageCount(f.sources.filePath("two/report.final.pdf")), 2);
        QCOMPARE(PdfPageCount(f.sources.filePath("two/noext.pdf")), 2);
        QCOMPARE(ListTree(f.tempFolder.path()), QStringList());  // the converter is gone
        QCOMPARE(f.window->ProgressBar1->text(), QString("Progress Bar"));
        QCOMPARE(f.window->ProgressBar1->value(), 0.0);
        // The last command line belongs to c, the file added last, so the files run in the order
        // they were added; the quotes keep paths with spaces whole.
        QCOMPARE(f.window->conversionRun().lastCommandLine(),
                 '"' + f.tempFolder.path() + "/nconvert.exe\" -multi -out pdf -o \"" +
                     f.sources.filePath("two/noext.pdf") + "\" \"" + c + '"');
        QVERIFY(!f.window->conversionRun().converting());
        // a and b only need to exist as sources; their PDFs are checked by path above.
        Q_UNUSED(a);
        Q_UNUSED(b);
    }

    void pdfsIntoOneFolder() {
        RunFixture f;
        QTemporaryDir out;
        f.addSource("one/a.ps");
        f.addSource("two/b.ps");
        // The folder is given with a trailing slash, yet out/b.pdf still appears once in the
        // command line, where out//b.pdf would have counted zero. Sources from two folders land
        // side by side in out.
        f.saveInto(out.path() + "/");
        f.press();
        QCOMPARE(f.onlyMessage().text, "Done.\r\r2 PDFs were written to " + out.path() + '.');
        QCOMPARE(ListTree(out.path()), QStringList({"a.pdf", "b.pdf"}));
        QCOMPARE(f.window->conversionRun().lastCommandLine().count(out.path() + "/b.pdf"), 1);
    }

    void refusals_data() {
        QTest::addColumn<bool>("withRow");
        QTest::addColumn<bool>("nextToSources");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        // The empty list is refused before the folder is looked at, even though /tmp exists.
        QTest::newRow("empty list") << false << false << "/tmp"
                                    << "No files added.";
        QTest::newRow("missing folder") << true << false << "/no/such/folder/"
                                        << "Folder does not exist. Please select another folder.";
        // An empty folder box is treated as a missing folder.
        QTest::newRow("empty folder") << true << false << ""
                                      << "Folder does not exist. Please select another folder.";
        // With next to sources chosen, the folder box is never checked, so even a missing folder
        // lets the one file convert.
        QTest::newRow("folder ignored next to sources")
            << true << true << "/no/such/folder/"
            << "Done.\r\r1 PDF was written next to the originals.";
    }
    void refusals() {
        QFETCH(bool, withRow);
        QFETCH(bool, nextToSources);
        QFETCH(QString, folder);
        QFETCH(QString, message);
        RunFixture f;
        if (withRow) {
            f.addSource("a.ps");
        }
        f.saveInto(folder);
        if (nextToSources) {
            f.saveNextToSources();
        }
        f.press();
        QCOMPARE(f.onlyMessage().text, message);
        // A refusal leaves the bar showing its caption, and no run is under way.
        QCOMPARE(f.window->ProgressBar1->text(), QString("Progress Bar"));
        QVERIFY(!f.window->conversionRun().converting());
    }

    // One file at a time, as the design has it: the bar is the share of files started.
    void barShowsTheShareOfJobsStarted() {
        // With one job at a time, each start moves the bar by 100 / 4 = 25, which gives 25, 50, 75
        // and 100, and the reset to 0 after the run comes last.
        const ScopedVariable oneAtATime("BRINDLEWICK_JOBS", "1");
        RunFixture f;
        for (const char* name : {"a.ps", "b.ps", "c.ps", "d.ps"}) {
            f.addSource(name);
        }
        f.saveNextToSources();
        QList<int> values;
        QStringList texts;
        connect(f.window->ProgressBar1, &QProgressBar::valueChanged, this,
                [&](int v) { values << v; });
        connect(f.window->ProgressBar1, &CaptionProgressBar::textChanged, this,
                [&](const QString& t) { texts << t; });
        f.press();
        QCOMPARE(values, QList<int>({25, 50, 75, 100, 0}));
        QCOMPARE(texts.first(), QString("Processing: a.ps"));
        QVERIFY(texts.contains("Processing: d.ps"));
        QCOMPARE(texts.last(), QString("Progress Bar"));
        QCOMPARE(f.onlyMessage().text,
                 QString("Done.\r\r4 PDFs were written next to the originals."));
    }

    void windowStaysBusyAndASecondPressIsIgnored() {
        RunFixture f;
        f.addSource("a.ps");
        f.addSource("b.ps");
        f.saveNextToSources();
        bool pokedDuringRun = false;
        Qt::CursorShape cursorDuringRun = Qt::ArrowCursor;
        connect(f.window->ProgressBar1, &CaptionProgressBar::textChanged, this,
                [&](const QString& text) {
                    // textChanged fires for every caption, so the flag makes the pokes happen only
                    // once, as the first file starts.
                    if (pokedDuringRun || text != "Processing: a.ps") {
                        return;
                    }
                    pokedDuringRun = true;
                    cursorDuringRun = f.window->cursor().shape();
                    // Deleting the second row, clicking PushButton9 and pressing again while the
                    // run is busy must all be ignored: the list keeps its two jobs, only one final
                    // message comes, and b.pdf is still written.
                    f.window->ListView1->selectPosition(1);
                    QTest::keyClick(f.window->ListView1, Qt::Key_Delete);
                    QTest::mouseClick(f.window->PushButton9, Qt::LeftButton);
                    f.press();
                });
        f.press();
        QVERIFY(pokedDuringRun);
        QCOMPARE(cursorDuringRun, Qt::WaitCursor);
        QCOMPARE(f.window->ListView1->jobs().count(), 2);
        QCOMPARE(f.onlyMessage().text,
                 QString("Done.\r\r2 PDFs were written next to the originals."));
        QVERIFY(QFile::exists(f.sources.filePath("b.pdf")));
        QCOMPARE(f.window->cursor().shape(), Qt::ArrowCursor);
    }

    void failedJobIsNamedAndTheBatchGoesOn() {
        RunFixture f;
        f.addSource("good.ps");
        // The unclosed string makes the converter end with /syntaxerror, which the details must
        // quote.
        const QString bad = f.addSource("bad.ps", "%!PS\n/a { (unclosed\n");
        f.addSource("good2.ps");
        // An older bad.pdf is planted; it must survive unchanged, because a failed conversion does
        // not overwrite an earlier PDF.
        WriteFile(f.sources.filePath("bad.pdf"), "earlier PDF");
        f.saveNextToSources();
        f.press();
        const auto& message = f.onlyMessage();
        QCOMPARE(message.text, QString("Done.\r\r1 of 3 files could not be converted.\r\r2 PDFs "
                                       "were written next to the originals.\r\rShow Details "
                                       "lists each file."));
        QCOMPARE(message.icon, Desktop::Icon::Warning);
        QVERIFY(message.details.contains("Not converted: " + bad));
        QVERIFY(message.details.contains("/syntaxerror"));
        QCOMPARE(ReadFile(f.sources.filePath("bad.pdf")), QByteArray("earlier PDF"));
        QCOMPARE(PdfPageCount(f.sources.filePath("good.pdf")), 2);
        QCOMPARE(PdfPageCount(f.sources.filePath("good2.pdf")), 2);
    }

    // A file converted with a warning counts as converted; the message says how many, and
    // Details names each file with its warnings in plain words.
    void warningsReachTheFinalMessage() {
        RunFixture f;
        f.addSource("plain.ps");
        const QString arial =
            f.addSource("arial.ps",
                        "%!PS\n/ArialMT findfont 20 scalefont setfont 72 700 moveto (Hi) show "
                        "showpage\n");
        // The header claims 3 pages, but it is followed by a one-page body with its first five
        // characters cut off, so the converter yields one page and reports the mismatch.
        const QString short3 = f.addSource(
            "short.ps", "%!PS-Adobe-3.0\n%%Pages: 3\n%%EndComments\n" + PostScriptPages(1).mid(5));
        f.saveNextToSources();
        f.press();
        const auto& message = f.onlyMessage();
        QCOMPARE(message.text, QString("Done.\r\r2 files were converted with warnings.\r\r3 PDFs "
                                       "were written next to the originals.\r\rShow Details "
                                       "lists each file."));
        QCOMPARE(message.icon, Desktop::Icon::Warning);
        // Details hold one entry per file that has warnings, separated by a blank line, and each
        // warning is indented below its file; plain.ps has no warnings and is not listed.
        QCOMPARE(message.details,
                 "Converted with warnings: " + arial +
                     "\n    font ArialMT was not found; Helvetica was used instead\n\n"
                     "Converted with warnings: " +
                     short3 + "\n    the file says it has 3 pages but 1 was converted");
        for (const char* pdf : {"plain.pdf", "arial.pdf", "short.pdf"}) {
            QVERIFY(PdfPageCount(f.sources.filePath(pdf)) > 0);
        }
    }

    void failuresAndWarningsAreBothTold() {
        RunFixture f;
        const QString bad = f.addSource("bad.ps", "%!PS\n/a { (unclosed\n");
        const QString arial =
            f.addSource("arial.ps",
                        "%!PS\n/ArialMT findfont 20 scalefont setfont 72 700 moveto (Hi) show "
                        "showpage\n");
        f.saveNextToSources();
        f.press();
        QCOMPARE(f.onlyMessage().text,
                 QString("Done.\r\r1 of 2 files could not be converted.\r\r1 file was converted "
                         "with warnings.\r\r1 PDF was written next to the originals.\r\rShow "
                         "Details lists each file."));
        // Failed files are listed before files with warnings.
        QVERIFY(f.onlyMessage().details.startsWith("Not converted: " + bad));
        QVERIFY(f.onlyMessage().details.endsWith(
            "Converted with warnings: " + arial +
            "\n    font ArialMT was not found; Helvetica was used instead"));
    }

    // The final message says how many PDFs were written and where, and offers their folder
    // when they are all in one.
    void finalMessageSaysWhereThePdfsWent_data() {
        QTest::addColumn<QStringList>("sources");  // below SRC; "bad" ones fail
        QTest::addColumn<bool>("nextToSources");   // else into OUT
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("offeredFolder");  // empty: no button
        QTest::newRow("into the chosen folder")
            << QStringList{"one/a.ps", "two/b.ps"} << false << "2 PDFs were written to OUT."
            << "OUT";
        QTest::newRow("one PDF") << QStringList{"a.ps"} << false << "1 PDF was written to OUT."
                                 << "OUT";
        QTest::newRow("next to originals in one folder")
            << QStringList{"one/a.ps", "one/b.ps"} << true
            << "2 PDFs were written next to the originals."
            << "SRC/one";
        QTest::newRow("next to originals in two folders")
            << QStringList{"one/a.ps", "two/b.ps"} << true
            << "2 PDFs were written next to the originals."
            << "";
        // A failed file does not take the offer away: the folder of the one PDF that was written
        // is still offered.
        QTest::newRow("some failed") << QStringList{"one/a.ps", "one/bad.ps"} << true
                                     << "1 PDF was written next to the originals."
                                     << "SRC/one";
        // With nothing written there is no folder to offer, whichever option is chosen.
        QTest::newRow("none written") << QStringList{"one/bad.ps"} << false << "No PDF was written."
                                      << "";
    }
    void finalMessageSaysWhereThePdfsWent() {
        QFETCH(QStringList, sources);
        QFETCH(bool, nextToSources);
        QFETCH(QString, sentence);
        QFETCH(QString, offeredFolder);
        RunFixture f;
        QTemporaryDir out;
        for (const QString& source : sources) {
            f.addSource(source,
                        source.contains("bad") ? "%!PS\n/a { (unclosed\n" : PostScriptPages(1));
        }
        // The trailing slash given here must not show up doubled in the folder that is offered.
        nextToSources ? f.saveNextToSources() : f.saveInto(out.path() + '/');
        // Taking the action makes an offered folder open at once, so it is recorded in openedUrls,
        // with a trailing slash.
        f.desktop.chooseAction = true;
        f.press();
        const auto expand = [&](QString text) {
            return text.replace("OUT", out.path()).replace("SRC", f.sources.path());
        };
        // The text is split at its paragraph breaks, so the sentence is found wherever it sits
        // among the other paragraphs.
        const QStringList paragraphs = f.onlyMessage().text.split("\r\r");
        QVERIFY(paragraphs.contains(expand(sentence)));
        if (offeredFolder.isEmpty()) {
            QCOMPARE(f.onlyMessage().action, QString());
            QCOMPARE(f.desktop.openedUrls, QList<QUrl>());
        } else {
            QCOMPARE(f.onlyMessage().action, QString("Open Folder"));
            QCOMPARE(f.desktop.openedUrls,
                     QList<QUrl>({QUrl::fromLocalFile(expand(offeredFolder) + '/')}));
        }
    }

    void folderThatCannotBeOpenedIsNamed() {
        RunFixture f;
        QTemporaryDir out;
        f.addSource("a.ps");
        f.saveInto(out.path());
        f.desktop.chooseAction = true;
        // Opening the folder fails, so a second message follows the final one; it names the folder
        // and points the user to the file manager instead.
        f.desktop.openUrlSucceeds = false;
        f.press();
        QCOMPARE(f.desktop.messages.size(), 2);
        QCOMPARE(f.desktop.messages[1].text,
                 "The folder of the PDFs could not be opened:\r\r" + out.path() +
                     "\r\rNo program to show folders was found. Open the folder in your file "
                     "manager instead.");
        QCOMPARE(f.desktop.messages[1].icon, Desktop::Icon::Warning);
    }

    // The option changed during the run: the PDFs are in two folders, and no one folder is
    // offered as theirs.
    void pdfsSplitByAChangeDuringTheRun() {
        RunFixture f;
        QTemporaryDir out;
        f.addSource("a.ps");
        f.addSource("b.ps");
        f.saveInto(out.path());
        connect(f.window->ProgressBar1, &CaptionProgressBar::textChanged, this,
                [&](const QString& text) {
                    // The destination is read per file rather than once per run: switching the
                    // option as b's caption appears sends b next to its source, while a stays in
                    // out.
                    if (text == "Processing: b.ps") {
                        f.saveNextToSources();
                    }
                });
        f.press();
        QCOMPARE(f.onlyMessage().text, QString("Done.\r\r2 PDFs were written to several folders."));
        QCOMPARE(f.onlyMessage().action, QString());
        QVERIFY(QFile::exists(out.filePath("a.pdf")));
        QVERIFY(QFile::exists(f.sources.filePath("b.pdf")));
    }

    // Each reason in plain words first, then the converter's own words, without the file's
    // path again (also when the path holds a line break).
    // A system without Landlock converts behind the system call filter alone; the final
    // message says so once, however many files the run converted.
    void runSaysOnceThatFilesCannotBeWalledOff() {
        RunFixture f;
        // The check reports that conversions cannot be walled off, and with three files the
        // warning paragraph must still appear only once.
        f.window->conversionRun().setWallsCheck([] { return false; });
        f.addSource("a.ps");
        f.addSource("b.ps");
        f.addSource("c.ps");
        f.saveNextToSources();
        f.press();
        QCOMPARE(f.onlyMessage().text,
                 QString("Done.\r\r3 PDFs were written next to the originals.\r\rThis computer "
                         "cannot wall the conversions off from your other files, so a hostile "
                         "file could reach them. Convert only files you trust here."));
    }

    // Many failures: Details begins with how many files failed for each reason, the
    // commonest first, and then lists each file.
    void manyFailuresAreSummedUpByReason() {
        RunFixture f;
        // Twelve syntax errors against three empty files: the summary lists the larger count
        // first, and the list of files that follows starts with bad0, the first one added.
        for (int file = 0; file < 12; ++file) {
            f.addSource(QString("bad%1.ps").arg(file), "%!PS\n/a { (unclosed\n");
        }
        for (int file = 0; file < 3; ++file) {
            f.addSource(QString("empty%1.ps").arg(file), "");
        }
        f.addSource("good.ps");
        f.saveNextToSources();
        f.press();
        const QString details = f.onlyMessage().details;
        QVERIFY2(details.startsWith("Not converted, by reason:\n"
                                    "    12 files: not PostScript, or damaged (syntax error)\n"
                                    "    3 files: the file is empty\n\n"
                                    "Not converted: " +
                                    f.sources.filePath("bad0.ps")),
                 qPrintable(details.left(300)));
    }

    void detailsGiveReasonsInPlainWords() {
        RunFixture f;
        const QByteArray unclosed = "%!PS\n/a { (unclosed\n";
        const QString bad = f.addSource("bad.ps", unclosed);
        const QString empty = f.addSource("empty.ps", "");
        // The line break in this name must not split the entry or break the check that each path
        // is named only once.
        const QString twoLines = f.addSource("two\nlines.ps", unclosed);
        f.saveNextToSources();
        f.press();
        const QString details = f.onlyMessage().details;
        // The plain reason comes first, and the converter's own line follows it, indented.
        const QString syntaxError =
            "\n    not PostScript, or damaged (syntax error)\n    nconvert: "
            "/syntaxerror in ";
        QVERIFY2(details.startsWith("Not converted: " + bad + syntaxError), qPrintable(details));
        QVERIFY(details.contains("\n\nNot converted: " + empty + "\n    the file is empty\n\n"));
        QVERIFY(details.contains("\n\nNot converted: " + twoLines + syntaxError));
        // Each path appears exactly once, because the converter's line is shown without the path
        // it names.
        for (const QString& path : {bad, empty, twoLines}) {
            QCOMPARE(details.count(path), 1);
        }
    }

    void sourcePdfIsNeverDestroyed() {
        RunFixture f;
        // Next to its sources, report.pdf would be converted onto itself, so the job is refused
        // and the source keeps its default PostScriptPages(2) content.
        const QString source = f.addSource("report.pdf");
        f.saveNextToSources();
        f.press();
        QVERIFY(f.onlyMessage().text.startsWith("Done.\r\r1 of 1 files could not be converted."));
        QVERIFY(f.onlyMessage().details.contains("would replace the file itself"));
        QCOMPARE(ReadFile(source), PostScriptPages(2));
    }

    void readOnlyEarlierPdfIsReplaced() {
        RunFixture f;
        f.addSource("a.ps", PostScriptPages(4));
        WriteFile(f.sources.filePath("a.pdf"), "earlier PDF");
        // An earlier PDF that only its owner may read is still replaced: the new PDF has the
        // source's four pages.
        QFile::setPermissions(f.sources.filePath("a.pdf"), QFile::ReadOwner);
        f.saveNextToSources();
        f.press();
        QCOMPARE(f.onlyMessage().text,
                 QString("Done.\r\r1 PDF was written next to the originals."));
        QCOMPARE(PdfPageCount(f.sources.filePath("a.pdf")), 4);
    }

    // The first file is long and the second short: were they converted at once, the long one
    // would end last and its PDF would stay. They convert in list order, so the later file wins.
    void sameNameFromTwoFoldersIsNamed() {
        RunFixture f;
        QTemporaryDir out;
        // A 300-page file is followed by a one-page file of the same name; x.pdf ends up with one
        // page, which shows that the later file won.
        const QString first = f.addSource("one/x.ps", PostScriptPages(300));
        const QString second = f.addSource("two/x.ps", PostScriptPages(1));
        f.saveInto(out.path());
        f.press();
        QCOMPARE(f.onlyMessage().text,
                 "Done.\r\r1 PDF was replaced by the PDF of a later file with the same name."
                 "\r\r1 PDF was written to " +
                     out.path() + ".\r\rShow Details lists each file.");
        QVERIFY(f.onlyMessage().details.contains(first));
        QVERIFY(f.onlyMessage().details.contains(second));
        QCOMPARE(PdfPageCount(out.filePath("x.pdf")), 1);
    }

    // The folder box is checked once, as the run starts; a NUL typed into it afterwards must not
    // cut the path short, which would write "OUT/x" somewhere it was never asked to.
    void folderGainingANulMidRunConvertsNothingThere() {
        RunFixture f;
        QTemporaryDir out;
        f.addSource("a.ps");
        const QString b = f.addSource("b.ps");
        f.saveInto(out.path());
        connect(f.window->ProgressBar1, &CaptionProgressBar::textChanged, this,
                [&](const QString& text) {
                    if (text == "Processing: b.ps") {
                        // The NUL goes into the folder box just as b starts; b fails with a
                        // message that mentions NUL, and only a.pdf is found in out, so no
                        // shortened path was written.
                        f.window->Text1->setText(out.filePath(QStringLiteral("sub") + QChar(0)));
                    }
                });
        f.press();
        QCOMPARE(f.onlyMessage().text,
                 "Done.\r\r1 of 2 files could not be converted.\r\r1 PDF "
                 "was written to " +
                     out.path() + ".\r\rShow Details lists each file.");
        QVERIFY(f.onlyMessage().details.contains("Not converted: " + b));
        QVERIFY(f.onlyMessage().details.contains("NUL"));
        QCOMPARE(ListTree(out.path()), QStringList({"a.pdf"}));
    }

    void missingTempFolderIsReportedAndEveryJobFails() {
        RunFixture f;
        // TEMP names a folder that does not exist: one error report names the click handler, and
        // both jobs fail.
        qputenv("TEMP", QFile::encodeName(f.tempFolder.filePath("gone")));
        f.addSource("a.ps");
        f.addSource("b.ps");
        f.saveNextToSources();
        f.press();
        QCOMPARE(f.desktop.reports().size(), 1);
        QVERIFY(f.desktop.reports()[0].contains("PushButton2_Click at line 116\r"));
        QVERIFY(f.desktop.messages.last().text.startsWith(
            "Done.\r\r2 of 2 files could not be converted."));
    }

    void converterAlreadyInTempIsUsedAndRemoved() {
        RunFixture f;
        const QString planted = f.tempFolder.filePath("nconvert.exe");
        // The planted script writes to its fifth argument; in the order -multi, -out, pdf, -o,
        // output, input, that argument is the output path, so a.pdf holds the script's line.
        WriteFile(planted, "#!/bin/sh\necho 'made by the user' > \"$5\"\n");
        QFile::setPermissions(planted, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        f.addSource("a.ps");
        f.saveNextToSources();
        f.press();
        QCOMPARE(f.onlyMessage().text,
                 QString("Done.\r\r1 PDF was written next to the originals."));
        QCOMPARE(ReadFile(f.sources.filePath("a.pdf")), QByteArray("made by the user\n"));
        // The run removes a converter it found in place, just as it removes one it copied there.
        QVERIFY(!QFile::exists(planted));
    }

    // Two windows of one user share TEMP. The second window's run starts while the first
    // window's run is under way (its first file handed to the converter, the next one starting)
    // and ends before it: the first run's converter stays, and the run that ends last removes
    // it.
    void secondWindowEndingFirstLeavesTheConverterToTheFirst() {
        RunFixture first;
        RunFixture second;
        QTemporaryDir sharedTemp;
        // Both fixtures are switched to one shared TEMP, so their runs use the same converter
        // file.
        qputenv("TEMP", QFile::encodeName(sharedTemp.path()));
        for (const char* name : {"a.ps", "b.ps", "c.ps"}) {
            first.addSource(name);
        }
        second.addSource("other.ps");
        first.saveNextToSources();
        second.saveNextToSources();
        bool secondRan = false;
        connect(first.window->ProgressBar1, &CaptionProgressBar::textChanged, this,
                [&](const QString& text) {
                    // The hook fires on every caption of the first window, so the flag makes the
                    // second run start only once, as b starts.
                    if (secondRan || text != "Processing: b.ps") {
                        return;
                    }
                    secondRan = true;
                    // The first run's converter is there before the second run starts and is still
                    // there after it ends, because the first run is still using it.
                    QVERIFY(QFile::exists(sharedTemp.filePath("nconvert.exe")));
                    second.press();
                    QCOMPARE(second.onlyMessage().text,
                             QString("Done.\r\r1 PDF was written next to the originals."));
                    QVERIFY(QFile::exists(sharedTemp.filePath("nconvert.exe")));
                });
        first.press();
        QVERIFY(secondRan);
        QCOMPARE(first.onlyMessage().text,
                 QString("Done.\r\r3 PDFs were written next to the originals."));
        for (const char* pdf : {"a.pdf", "b.pdf", "c.pdf"}) {
            QCOMPARE(PdfPageCount(first.sources.filePath(pdf)), 2);
        }
        QCOMPARE(PdfPageCount(second.sources.filePath("other.pdf")), 2);
        // Once the first run ends last, the shared folder is empty: the converter is removed by
        // the run that finishes last.
        QCOMPARE(ListTree(sharedTemp.path()), QStringList());
    }
};

// A full application object is built, since the tests drive widgets and the cursor.
QTEST_MAIN(ConversionTest)
#include "test_conversion.moc"
