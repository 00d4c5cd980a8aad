/*
 * Drives the nconvert program end to end, through helpers from the two included test headers,
 * checking both its PostScript-to-PDF conversion and how it fails. Each test writes its input into
 * a fresh QTemporaryDir, runs the converter as a separate process, and then inspects the exit
 * code, the lines on standard error, the resulting PDF and the folder listing. Data-driven tests
 * pair a _data slot, which adds columns and named rows, with a slot of the same name that fetches
 * each row in column order. Folder listings compared after a run catch any stray or half-written
 * file.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/convertertesting.h"
#include "tests/testsupport.h"

using namespace convertertesting;
using namespace testsupport;

namespace {

// Reads a sample input from the samples folder under SOURCE_DIR, which the build must define; name
// is appended after the slash as it stands, so it may contain spaces.
QByteArray Sample(const QString& name) {
    return ReadFile(QStringLiteral(SOURCE_DIR "/samples/") + name);
}

// A landscape page as printer drivers write it: portrait paper, the drawing turned by angle
// (90 or -90) to run along the sheet, and the header saying so.
QByteArray LandscapeOnPortraitPaper(int angle) {
    // Only 90 picks the first form; any other angle gets the -90 one. With 90 the point (60, 540)
    // lands on the sheet at (595 - 540, 60) = (55, 60); with -90 it lands at (540, 842 - 60) =
    // (540, 782). Both stay inside the 595 by 842 bounding box.
    const QByteArray turn =
        angle == 90 ? "90 rotate 0 -595 translate" : "-90 rotate -842 0 translate";
    // The header declares portrait bounds but Landscape orientation, so the page comes out wide
    // only if the converter honours the orientation or the turned drawing.
    QByteArray program =
        "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 595 842\n%%Orientation: Landscape\n"
        "%%Pages: 1\n%%EndComments\n%%Page: 1 1\n" +
        turn + "\n/Times-Roman findfont 12 scalefont setfont\n";
    for (int line = 0; line < 30; ++line) {
        program += "60 " + QByteArray::number(540 - 16 * line) +
                   " moveto (A line of the report that runs across the wide page.) show\n";
    }
    return program + "showpage\n";
}

}  // namespace

// Q_OBJECT and the private slots let QtTest find each test through the meta-object system; the
// class has no members, so no test shares state with another.
class ConverterTest : public QObject {
    Q_OBJECT
private slots:
    // Three pages must give a three-page PDF, exit code 0 and nothing on standard error.
    void convertsEveryPage() {
        QTemporaryDir dir;
        WriteFile(dir.filePath("three.ps"), PostScriptPages(3));
        const Outcome result = Convert(dir.filePath("three.pdf"), dir.filePath("three.ps"));
        QCOMPARE(result.exitCode, 0);
        QVERIFY(result.standardError.isEmpty());
        QCOMPARE(PdfPageCount(dir.filePath("three.pdf")), 3);
        // Only the input and the new PDF: no partial or temporary file is left behind.
        QCOMPARE(ListTree(dir.path()), QStringList({"three.pdf", "three.ps"}));
    }

    // Each row pairs a command line with its exit code: 0 for --help, and 2 for every form the
    // converter must refuse as misuse, including a missing input and an output format other than
    // pdf.
    void commandLineForms_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("help") << QStringList{"--help"} << 0;
        QTest::newRow("nothing") << QStringList{} << 2;
        QTest::newRow("missing input") << QStringList{"-multi", "-out", "pdf", "-o", "a.pdf"} << 2;
        QTest::newRow("other format")
            << QStringList{"-multi", "-out", "png", "-o", "a.png", "a.ps"} << 2;
    }
    void commandLineForms() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        const ProcessResult result = Run(NconvertPath(), arguments);
        QCOMPARE(result.exitCode, exitCode);
        // Help prints the usage to standard output, while a refused command line must print it to
        // standard error; either way it begins with the same usage line.
        const QByteArray usage = exitCode == 0 ? result.standardOutput : result.standardError;
        QVERIFY(usage.startsWith("usage: nconvert -multi -out pdf -o OUTPUT INPUT"));
    }

    void emptyNamesAreRefused_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("input");
        QTest::newRow("empty output") << ""
                                      << "in.ps";
        QTest::newRow("empty input") << "out.pdf"
                                     << "";
    }
    void emptyNamesAreRefused() {
        QFETCH(QString, output);
        QFETCH(QString, input);
        QTemporaryDir dir;
        WriteFile(dir.filePath("in.ps"), PostScriptPages(1));
        // Names are passed relative rather than through dir.filePath, so the empty one reaches the
        // converter still empty.
        const Outcome result = Convert(output, input, {}, dir.path());
        QCOMPARE(result.exitCode, 2);
        // Exactly one error line, and afterwards the folder still holds only in.ps: a refused name
        // must create nothing.
        QCOMPARE(result.lines().size(), 1);
        QVERIFY2(result.lines()[0].contains("name is empty"), result.standardError.constData());
        QCOMPARE(ListTree(dir.path()), QStringList{"in.ps"});
    }

    // Relative names cannot be resolved once the working folder is gone; that is a failure
    // like any other, not an abort.
    void workingFolderRemoved() {
        QTemporaryDir dir;
        const QString gone = dir.filePath("gone");
        QVERIFY(QDir().mkdir(gone));
        // $0 is the converter and $1 the folder. The shell enters the folder, removes it while it
        // is current, then replaces itself with the converter, which starts in a working folder
        // that no longer exists.
        const ProcessResult result =
            Run("sh",
                {"-c", "cd \"$1\" && rmdir \"$1\" && exec \"$0\" -multi -out pdf -o out.pdf in.ps",
                 NconvertPath(), gone});
        // Exit code 1 marks an ordinary failure, not the usage code 2, and the single line names
        // the input as it was given.
        QCOMPARE(result.exitCode, 1);
        const QStringList lines =
            QString::fromLocal8Bit(result.standardError).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith("nconvert: in.ps: "), qPrintable(lines[0]));
    }

    // Each failure: a non-zero exit, one line naming the input, nothing new in the folder, and
    // an earlier PDF at the output left exactly as it was.
    void failuresLeaveEverythingInPlace_data() {
        // content is written under inputName, and an empty inputName means no input file is
        // written at all. reason is text the single error line must contain; the random-bytes row
        // uses an empty one, which every line contains.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("inputName");
        QTest::addColumn<QString>("outputName");
        QTest::addColumn<QString>("reason");
        QTest::newRow("syntax error") << QByteArray("%!PS\n/a { (unclosed\n") << "bad.ps"
                                      << "bad.pdf"
                                      << "/syntaxerror";
        QTest::newRow("undefined name")
            << QByteArray("%!PS\nnosuchoperator showpage\n") << "undef.ps"
            << "undef.pdf"
            << "/undefined";
        QTest::newRow("empty file") << QByteArray() << "empty.ps"
                                    << "empty.pdf"
                                    << "empty";
        QTest::newRow("only whitespace") << QByteArray(" \n\t\r\n   \n\f") << "blank.ps"
                                         << "blank.pdf"
                                         << "the file draws no pages";
        QTest::newRow("only NUL bytes") << QByteArray(4096, '\0') << "zeros.ps"
                                        << "zeros.pdf"
                                        << "the file draws no pages";
        // The explicit length 10 keeps the NUL byte and the bytes after it, which the plain char*
        // constructor would stop at.
        QTest::newRow("random bytes")
            << QByteArray("\x8f\x01\xfe\xff\x00\x12\x9b(\x7f}", 10) << "noise.ps"
            << "noise.pdf"
            << "";
        // With no input name the test passes absent.ps, which is never created, so content is not
        // used.
        QTest::newRow("missing input") << QByteArray() << ""
                                       << "missing.pdf"
                                       << "cannot read";
        // The nowhere folder is never created, so the output cannot be written and no earlier PDF
        // can be planted there.
        QTest::newRow("output folder missing") << PostScriptPages(1) << "ok.ps"
                                               << "nowhere/ok.pdf"
                                               << "cannot write";
        // Input and output are the same path, so writing the PDF would destroy the input.
        QTest::newRow("output is the input") << PostScriptPages(1) << "same.pdf"
                                             << "same.pdf"
                                             << "replace the input";
    }
    void failuresLeaveEverythingInPlace() {
        QFETCH(QByteArray, content);
        QFETCH(QString, inputName);
        QFETCH(QString, outputName);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString input = dir.filePath(inputName.isEmpty() ? "absent.ps" : inputName);
        if (!inputName.isEmpty()) {
            WriteFile(input, content);
        }
        const QString output = dir.filePath(outputName);
        // An earlier PDF is planted only where possible: not when the output folder is missing,
        // and not when the output is the input, whose content must stay the PostScript written
        // above.
        const bool hasEarlierPdf =
            QDir(dir.path()).exists(QFileInfo(output).path()) && output != input;
        if (hasEarlierPdf) {
            WriteFile(output, "earlier PDF");
        }
        // Snapshot taken after setup, so any file the failed run adds or removes shows up in the
        // comparison below.
        const QStringList before = ListTree(dir.path());

        const Outcome result = Convert(output, input);

        QVERIFY(result.exitCode != 0);
        const QStringList lines = result.lines();
        QCOMPARE(lines.size(), 1);
        // The input is named by the exact path passed to the converter, absent.ps included for the
        // missing-input row.
        QVERIFY2(lines[0].startsWith("nconvert: " + input + ": "), qPrintable(lines[0]));
        QVERIFY2(lines[0].contains(reason), qPrintable(lines[0]));
        QCOMPARE(ListTree(dir.path()), before);
        if (hasEarlierPdf) {
            QCOMPARE(ReadFile(output), QByteArray("earlier PDF"));
        }
        if (!inputName.isEmpty()) {
            QCOMPARE(ReadFile(input), content);
        }
    }

    void outputThroughLinkToInputIsRefused() {
        QTemporaryDir dir;
        WriteFile(dir.filePath("in.ps"), PostScriptPages(1));
        // out.pdf becomes a symbolic link to in.ps, so writing the output through it would
        // overwrite the input even though the two names differ.
        QVERIFY(QFile::link(dir.filePath("in.ps"), dir.filePath("out.pdf")));
        const Outcome result = Convert(dir.filePath("out.pdf"), dir.filePath("in.ps"));
        QVERIFY(result.exitCode != 0);
        // Only the input's content is compared; the link itself is not checked.
        QCOMPARE(ReadFile(dir.filePath("in.ps")), PostScriptPages(1));
    }

    // PostScript is a program; these try to reach outside the conversion.
    void hostileInputIsRefused_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("read passwd")
            << "(/etc/passwd) (r) file 200 string readstring pop show showpage";
        QTest::newRow("write in temp")
            << "(SHARED/planted) (w) file dup (x) writestring closefile showpage";
        QTest::newRow("delete in temp") << "(SHARED/victim) deletefile showpage";
        QTest::newRow("rename in temp") << "(SHARED/victim) (SHARED/planted) renamefile showpage";
        QTest::newRow("pipe") << "(%pipe%touch SHARED/planted) (w) file closefile showpage";
    }
    void hostileInputIsRefused() {
        QFETCH(QString, program);
        // SHARED in each program is replaced by this folder's path, so every file operation
        // targets a folder the test can list afterwards.
        QTemporaryDir shared;  // stands for the user's shared temporary folder
        QTemporaryDir work;
        WriteFile(shared.filePath("victim"), "keep me");
        program.replace("SHARED", shared.path());
        WriteFile(work.filePath("hostile.ps"),
                  "%!PS\n/Helvetica findfont 12 scalefont setfont 72 72 moveto\n" +
                      program.toUtf8() + "\n");

        // TMPDIR and TEMP also point at the shared folder, so any temporary file the converter
        // leaves would show up in its listing.
        const Outcome result = Convert(work.filePath("hostile.pdf"), work.filePath("hostile.ps"),
                                       {"TMPDIR=" + shared.path(), "TEMP=" + shared.path()});

        // Every program must fail the run, leave victim alone with its content, and add nothing to
        // either folder, not even a PDF.
        QVERIFY(result.exitCode != 0);
        QCOMPARE(ListTree(shared.path()), QStringList({"victim"}));
        QCOMPARE(ReadFile(shared.filePath("victim")), QByteArray("keep me"));
        QCOMPARE(ListTree(work.path()), QStringList({"hostile.ps"}));
    }

    void awkwardNamesConvert_data() {
        QTest::addColumn<QString>("name");
        // Each name could be taken by a shell, a format string, an option parser or an @-file
        // reader as something other than a file name. All end in .ps, which the test strips as
        // three characters.
        QTest::newRow("spaces") << "my report v2.ps";
        QTest::newRow("quotes") << "it's \"quoted\".ps";
        QTest::newRow("percent") << "page%d 100%.ps";
        QTest::newRow("command substitution") << "$(touch pwned) `touch pwned`.ps";
        QTest::newRow("leading dash") << "-dNOSAFER.ps";
        QTest::newRow("leading at") << "@args.ps";
        QTest::newRow("leading pipe") << "|touch pwned.ps";
        QTest::newRow("pipe inside") << "a|b %pipe%c.ps";
        QTest::newRow("non-ASCII") << "Grüße façade Ωμέγα.ps";
    }
    void awkwardNamesConvert() {
        QFETCH(QString, name);
        QTemporaryDir parent;
        // The folder's own name is awkward too: the output is written beside its final place.
        const QString folder = parent.filePath("|" + name.left(name.size() - 3));
        QVERIFY(QDir().mkpath(folder));
        // The XXXXXX template makes a fresh unique folder inside the awkward one; the input and
        // output go there.
        QTemporaryDir dir(folder + "/XXXXXX");
        WriteFile(dir.filePath(name), PostScriptPages(2));
        // "-dNOSAFER.ps" gives "-dNOSAFER.pdf".
        const QString pdfName = name.left(name.size() - 3) + ".pdf";
        // Relative names, as a user would type them: "-" and "@" matter most there.
        const Outcome result = Convert(pdfName, name, {}, dir.path());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(PdfPageCount(dir.filePath(pdfName)), 2);
        QStringList expected{name, pdfName};
        expected.sort();
        // Only the input and its PDF may be listed, so a file such as pwned, made by running part
        // of a name, fails the test.
        QCOMPARE(ListTree(dir.path()), expected);
    }

    void endlessProgramIsStopped() {
        QTemporaryDir dir;
        // The loop never ends and never draws, so only a limit on processing time can stop it.
        WriteFile(dir.filePath("loop.ps"), "%!PS\n{ 1 pop } loop\n");
        WriteFile(dir.filePath("loop.pdf"), "earlier PDF");
        const Outcome result =
            Convert(dir.filePath("loop.pdf"), dir.filePath("loop.ps"), {"NCONVERT_CPU_SECONDS=1"});
        QVERIFY(result.exitCode != 0);
        QVERIFY(result.standardError.contains("processing time"));
        QCOMPARE(ReadFile(dir.filePath("loop.pdf")), QByteArray("earlier PDF"));
        QCOMPARE(ListTree(dir.path()), QStringList({"loop.pdf", "loop.ps"}));
    }

    void epsFigureConverts() {
        QTemporaryDir dir;
        // The figure has no showpage, yet it must still give one page.
        WriteFile(dir.filePath("fig.eps"),
                  "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n"
                  "1 0 0 setrgbcolor 10 10 80 80 rectfill\n");
        QCOMPARE(Convert(dir.filePath("fig.pdf"), dir.filePath("fig.eps")).exitCode, 0);
        QCOMPARE(PdfPageCount(dir.filePath("fig.pdf")), 1);
    }

    // Pages that are blank on purpose are pages; so is a drawing its program never showed.
    void blankPagesConvert_data() {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<int>("pages");
        // Each row pairs a program with the page count its PDF must have; a stroke that is never
        // shown still counts as one page.
        QTest::newRow("showpage alone") << QByteArray("%!PS\nshowpage\n") << 1;
        QTest::newRow("three blank pages") << QByteArray("%!PS\nshowpage showpage showpage\n") << 3;
        QTest::newRow("drawing without showpage")
            << QByteArray("%!PS\n72 72 moveto 300 300 lineto stroke\n") << 1;
    }
    void blankPagesConvert() {
        QFETCH(QByteArray, program);
        QFETCH(int, pages);
        QTemporaryDir dir;
        WriteFile(dir.filePath("in.ps"), program);
        const Outcome result = Convert(dir.filePath("out.pdf"), dir.filePath("in.ps"));
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(PdfPageCount(dir.filePath("out.pdf")), pages);
    }

    // Every font goes into the PDF, the standard ones too, so that it prints the same anywhere.
    void everyFontIsEmbedded_data() {
        QTest::addColumn<QByteArray>("program");
        // One row per file in the samples folder, named after that file, so every sample added
        // becomes a case.
        for (const QString& name :
             QDir(QStringLiteral(SOURCE_DIR "/samples")).entryList(QDir::Files)) {
            QTest::newRow(qPrintable(name)) << Sample(name);
        }
        QByteArray standard = "%!PS\n";
        for (const char* font : {"Times-Roman", "Times-BoldItalic", "Helvetica-Oblique", "Courier",
                                 "Symbol", "ZapfDingbats"}) {
            // The y position comes from the lines written so far. The single newline in "%!PS\n"
            // gives 680 for Times-Roman, then 660, 640 and on down to 580 for ZapfDingbats.
            standard += QByteArray("/") + font + " findfont 14 scalefont setfont 72 " +
                        QByteArray::number(700 - 20 * standard.count('\n')) +
                        " moveto (abc) show\n";
        }
        QTest::newRow("standard fonts") << standard + "showpage\n";
    }
    void everyFontIsEmbedded() {
        QFETCH(QByteArray, program);
        QTemporaryDir dir;
        WriteFile(dir.filePath("in.ps"), program);
        const Outcome result = Convert(dir.filePath("out.pdf"), dir.filePath("in.ps"));
        QCOMPARE(result.exitCode, 0);
        // No line at all on standard error, so no font was reported as replaced either.
        QCOMPARE(result.lines(), QStringList());
        const QList<PdfFont> fonts = PdfFonts(dir.filePath("out.pdf"));
        // An empty font list fails on its own, so a PDF without fonts cannot pass by the loop
        // running zero times.
        QVERIFY(!fonts.isEmpty());
        for (const PdfFont& font : fonts) {
            QVERIFY2(font.embedded, qPrintable(font.name + " is not embedded"));
        }
    }

    // A font the machine lacks is replaced: the PDF is made, and the user is told once.
    void missingFontIsToldOnce() {
        QTemporaryDir dir;
        const QString input = dir.filePath("arial.ps");
        // ArialMT is set on both pages, yet exactly one warning line is expected.
        WriteFile(input,
                  "%!PS\n/ArialMT findfont 20 scalefont setfont 72 700 moveto (One) show "
                  "showpage\n/ArialMT findfont 12 scalefont setfont 72 700 moveto (Two) show "
                  "showpage\n");
        const Outcome result = Convert(dir.filePath("arial.pdf"), input);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.lines(),
                 QStringList("nconvert: " + input +
                             ": warning: font ArialMT was not found; Helvetica was used instead"));
        QCOMPARE(PdfPageCount(dir.filePath("arial.pdf")), 2);
        const QList<PdfFont> fonts = PdfFonts(dir.filePath("arial.pdf"));
        // Exactly one font ends up in the PDF, the substitute, and it is embedded like any other.
        QCOMPARE(fonts.size(), 1);
        QVERIFY(fonts[0].embedded);
    }

    // Only the count the header of a file that follows the comment conventions states.
    void statedPageCountIsChecked_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QByteArray>("trailer");
        QTest::addColumn<QString>("warning");
        // Each row holds a header, a page count to generate and a trailer. warning is the expected
        // text after "warning: ", empty when no line may appear.
        QTest::newRow("more stated")
            << QByteArray("%!PS-Adobe-3.0\n%%Pages: 3\n%%EndComments\n") << 1 << QByteArray()
            << "the file says it has 3 pages but 1 was converted";
        QTest::newRow("fewer stated")
            << QByteArray("%!PS-Adobe-3.0\n%%Pages: 1\n%%EndComments\n") << 2 << QByteArray()
            << "the file says it has 1 page but 2 were converted";
        // With CR line ends and a second number after the count, only the 4 is compared, against 2
        // pages.
        QTest::newRow("CR line ends")
            << QByteArray("%!PS-Adobe-3.0\r%%Pages: 4 1\r%%EndComments\r") << 2 << QByteArray()
            << "the file says it has 4 pages but 2 were converted";
        QTest::newRow("matching") << QByteArray("%!PS-Adobe-3.0\n%%Pages: 2\n%%EndComments\n") << 2
                                  << QByteArray() << "";
        // (atend) defers the count to the trailer, which states 5 for 2 pages, yet no warning is
        // expected.
        QTest::newRow("at end") << QByteArray("%!PS-Adobe-3.0\n%%Pages: (atend)\n%%EndComments\n")
                                << 2 << QByteArray("%%Trailer\n%%Pages: 5\n") << "";
        QTest::newRow("first one counts")
            << QByteArray("%!PS-Adobe-3.0\n%%Pages: 2\n%%Pages: 7\n%%EndComments\n") << 2
            << QByteArray() << "";
        // A %%Pages after %%EndComments lies outside the header and is not compared.
        QTest::newRow("after the header")
            << QByteArray("%!PS-Adobe-3.0\n%%EndComments\n%%Pages: 3\n") << 1 << QByteArray() << "";
        // "%!PS" without the Adobe-3.0 marker does not follow the conventions, so its %%Pages is
        // ignored.
        QTest::newRow("no conventions")
            << QByteArray("%!PS\n%%Pages: 3\n") << 1 << QByteArray() << "";
        // An EPS header stating 0 pages, with 1 page drawn, gives no warning.
        QTest::newRow("EPS figure")
            << QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 595 842\n%%Pages: 0\n") << 1
            << QByteArray() << "";
    }
    void statedPageCountIsChecked() {
        QFETCH(QByteArray, header);
        QFETCH(int, pages);
        QFETCH(QByteArray, trailer);
        QFETCH(QString, warning);
        QTemporaryDir dir;
        const QString input = dir.filePath("in.ps");
        // mid(5) drops the first five bytes of the generated program, so that header opens the
        // file and trailer follows the pages.
        WriteFile(input, header + PostScriptPages(pages).mid(5) + trailer);
        const Outcome result = Convert(dir.filePath("out.pdf"), input);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.lines(), warning.isEmpty()
                                     ? QStringList()
                                     : QStringList("nconvert: " + input + ": warning: " + warning));
        QCOMPARE(PdfPageCount(dir.filePath("out.pdf")), pages);
    }

    // A page that sets no size of its own: the size its header names, else the user's paper
    // (PAPERSIZE, else the paper file), else A4. Sizes in tenths of an inch.
    void pageWithoutASize_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("papersize");
        QTest::addColumn<QByteArray>("paperFile");
        QTest::addColumn<QSize>("size");
        // A4 is 595 by 842 points, which is 8.26 by 11.69 inches and so 83 by 117 tenths. Letter
        // is 612 by 792 points, exactly 85 by 110.
        const QSize a4(83, 117), letter(85, 110);
        QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << a4;
        // The variable beats the paper file: letter in PAPERSIZE wins over a4 in the file.
        QTest::newRow("a Letter country, by variable")
            << QByteArray() << QByteArray("letter") << QByteArray("a4\n") << letter;
        // The # line in the file is skipped; the name on the next line is the paper.
        QTest::newRow("a Letter country, by file")
            << QByteArray() << QByteArray() << QByteArray("# paper\nletter\n") << letter;
        // An unknown name in the variable yields A4, which the file also names.
        QTest::newRow("unknown name in the variable")
            << QByteArray() << QByteArray("napkin") << QByteArray("a4\n") << a4;
        QTest::newRow("header names Letter on an A4 machine")
            << QByteArray("%%DocumentPaperSizes: letter\n") << QByteArray() << QByteArray("a4\n")
            << letter;
        // The header's medium of 595 by 842 points is A4, and it wins over the letter the variable
        // names.
        QTest::newRow("header's medium on a Letter machine")
            << QByteArray("%%DocumentMedia: Plain 595 842 0 () ()\n") << QByteArray("letter")
            << QByteArray() << a4;
    }
    void pageWithoutASize() {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, papersize);
        QFETCH(QByteArray, paperFile);
        QFETCH(QSize, size);
        QTemporaryDir dir;
        WriteFile(dir.filePath("in.ps"),
                  "%!PS-Adobe-3.0\n" + header + "%%EndComments\n" + PostScriptPages(1).mid(5));
        WriteFile(dir.filePath("papersize"), paperFile);
        // Both variables are always set: PAPERSIZE to the row's value, empty in rows that give
        // none, and PAPERCONF to the file written just above, which may be empty too.
        const QStringList environment = {"PAPERSIZE=" + papersize,
                                         "PAPERCONF=" + dir.filePath("papersize")};
        QCOMPARE(Convert(dir.filePath("out.pdf"), dir.filePath("in.ps"), environment).exitCode, 0);
        QCOMPARE(FirstPageShownSize(dir.filePath("out.pdf")), size);
    }

    // Page 1 as a viewer shows it: landscape documents wide, the rest as drawn.
    void pagesShowTheRightWayUp_data() {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<bool>("wide");
        QTest::newRow("landscape sample") << Sample("Landscape Timetable.ps") << true;
        QTest::newRow("driver landscape") << LandscapeOnPortraitPaper(90) << true;
        QTest::newRow("driver landscape turned right") << LandscapeOnPortraitPaper(-90) << true;
        QTest::newRow("portrait sample") << Sample("Annual Report.ps") << false;
        // Here the paper itself is wide, 842 by 595 points, with no rotation at all.
        QTest::newRow("landscape paper")
            << QByteArray(
                   "%!PS\n<< /PageSize [842 595] >> setpagedevice /Helvetica findfont 20 "
                   "scalefont setfont 72 500 moveto (Wide paper) show showpage\n")
            << true;
        // An axis label longer than the rest of the text must not turn the figure.
        QTest::newRow("figure with an upright label")
            << QByteArray(
                   "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 300 200\n"
                   "/Helvetica findfont 10 scalefont setfont 150 10 moveto (Year) show\n"
                   "gsave 25 40 translate 90 rotate 0 0 moveto (Average temperature in "
                   "degrees) show grestore 60 30 36 90 rectfill showpage\n")
            << true;
    }
    void pagesShowTheRightWayUp() {
        QFETCH(QByteArray, program);
        QFETCH(bool, wide);
        QTemporaryDir dir;
        WriteFile(dir.filePath("in.ps"), program);
        QCOMPARE(Convert(dir.filePath("out.pdf"), dir.filePath("in.ps")).exitCode, 0);
        const QSize shown = FirstPageShownSize(dir.filePath("out.pdf"));
        // A non-empty size is required first, so that a missing page cannot pass as not wide.
        QVERIFY(!shown.isEmpty());
        QVERIFY2((shown.width() > shown.height()) == wide,
                 qPrintable(QString("%1 x %2").arg(shown.width()).arg(shown.height())));
    }

    // With home/link -> ../real/sub, "home/link/.." is "real" to the system; so it must be to
    // the converter, for the input and the output alike.
    void dotDotFollowsLinks() {
        QTemporaryDir root;
        // Three real folders are made; home/link is then added as a relative link to ../real/sub,
        // so home/link/.. is real, not home.
        for (const char* folder : {"home/out", "real/sub", "real/out"}) {
            QVERIFY(QDir(root.path()).mkpath(folder));
        }
        QVERIFY(QFile::link("../real/sub", root.filePath("home/link")));
        WriteFile(root.filePath("home/in.ps"), PostScriptPages(1));
        // The two inputs differ in page count, 1 in home and 2 in real, so the PDF's page count
        // shows which one was read.
        WriteFile(root.filePath("real/in.ps"), PostScriptPages(2));
        WriteFile(root.filePath("home/out/x.pdf"), "unrelated file");

        // With the link followed, the input is real/in.ps and the output real/out/x.pdf. Resolved
        // as text, the .. would cancel link and give home/in.ps and home/out/x.pdf instead.
        const Outcome result =
            Convert(root.path() + "/home/link/../out/x.pdf", root.path() + "/home/link/../in.ps");

        QCOMPARE(result.exitCode, 0);
        QCOMPARE(PdfPageCount(root.filePath("real/out/x.pdf")), 2);
        // The file at the textually resolved output must stay untouched.
        QCOMPARE(ReadFile(root.filePath("home/out/x.pdf")), QByteArray("unrelated file"));
    }
};

// Runs the tests without a GUI application; the moc include supplies the meta-object code, because
// the class is declared in this .cpp.
QTEST_GUILESS_MAIN(ConverterTest)
#include "test_converter.moc"
