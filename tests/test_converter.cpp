#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/convertertesting.h"
#include "tests/testsupport.h"

using namespace convertertesting;
using namespace testsupport;

class ConverterTest : public QObject {
    Q_OBJECT
private slots:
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
        const Outcome result = Convert(output, input, {}, dir.path());
        QCOMPARE(result.exitCode, 2);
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
        const ProcessResult result =
            Run("sh",
                {"-c", "cd \"$1\" && rmdir \"$1\" && exec \"$0\" -multi -out pdf -o out.pdf in.ps",
                 NconvertPath(), gone});
        QCOMPARE(result.exitCode, 1);
        const QStringList lines =
            QString::fromLocal8Bit(result.standardError).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith("nconvert: in.ps: "), qPrintable(lines[0]));
    }

    // Each failure: a non-zero exit, one line naming the input, nothing new in the folder, and
    // an earlier PDF at the output left exactly as it was.
    void failuresLeaveEverythingInPlace_data() {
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
        QTest::newRow("random bytes")
            << QByteArray("\x8f\x01\xfe\xff\x00\x12\x9b(\x7f}", 10) << "noise.ps"
            << "noise.pdf"
            << "";
        QTest::newRow("missing input") << QByteArray() << ""
                                       << "missing.pdf"
                                       << "cannot read";
        QTest::newRow("output folder missing") << PostScriptPages(1) << "ok.ps"
                                               << "nowhere/ok.pdf"
                                               << "cannot write";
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
        const bool hasEarlierPdf =
            QDir(dir.path()).exists(QFileInfo(output).path()) && output != input;
        if (hasEarlierPdf) {
            WriteFile(output, "earlier PDF");
        }
        const QStringList before = ListTree(dir.path());

        const Outcome result = Convert(output, input);

        QVERIFY(result.exitCode != 0);
        const QStringList lines = result.lines();
        QCOMPARE(lines.size(), 1);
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
        QVERIFY(QFile::link(dir.filePath("in.ps"), dir.filePath("out.pdf")));
        const Outcome result = Convert(dir.filePath("out.pdf"), dir.filePath("in.ps"));
        QVERIFY(result.exitCode != 0);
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
        QTemporaryDir shared;  // stands for the user's shared temporary folder
        QTemporaryDir work;
        WriteFile(shared.filePath("victim"), "keep me");
        program.replace("SHARED", shared.path());
        WriteFile(work.filePath("hostile.ps"),
                  "%!PS\n/Helvetica findfont 12 scalefont setfont 72 72 moveto\n" +
                      program.toUtf8() + "\n");

        const Outcome result = Convert(work.filePath("hostile.pdf"), work.filePath("hostile.ps"),
                                       {"TMPDIR=" + shared.path(), "TEMP=" + shared.path()});

        QVERIFY(result.exitCode != 0);
        QCOMPARE(ListTree(shared.path()), QStringList({"victim"}));
        QCOMPARE(ReadFile(shared.filePath("victim")), QByteArray("keep me"));
        QCOMPARE(ListTree(work.path()), QStringList({"hostile.ps"}));
    }

    void awkwardNamesConvert_data() {
        QTest::addColumn<QString>("name");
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
        QTemporaryDir dir(folder + "/XXXXXX");
        WriteFile(dir.filePath(name), PostScriptPages(2));
        const QString pdfName = name.left(name.size() - 3) + ".pdf";
        // Relative names, as a user would type them: "-" and "@" matter most there.
        const Outcome result = Convert(pdfName, name, {}, dir.path());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(PdfPageCount(dir.filePath(pdfName)), 2);
        QStringList expected{name, pdfName};
        expected.sort();
        QCOMPARE(ListTree(dir.path()), expected);
    }

    void endlessProgramIsStopped() {
        QTemporaryDir dir;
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

    // With home/link -> ../real/sub, "home/link/.." is "real" to the system; so it must be to
    // the converter, for the input and the output alike.
    void dotDotFollowsLinks() {
        QTemporaryDir root;
        for (const char* folder : {"home/out", "real/sub", "real/out"}) {
            QVERIFY(QDir(root.path()).mkpath(folder));
        }
        QVERIFY(QFile::link("../real/sub", root.filePath("home/link")));
        WriteFile(root.filePath("home/in.ps"), PostScriptPages(1));
        WriteFile(root.filePath("real/in.ps"), PostScriptPages(2));
        WriteFile(root.filePath("home/out/x.pdf"), "unrelated file");

        const Outcome result =
            Convert(root.path() + "/home/link/../out/x.pdf", root.path() + "/home/link/../in.ps");

        QCOMPARE(result.exitCode, 0);
        QCOMPARE(PdfPageCount(root.filePath("real/out/x.pdf")), 2);
        QCOMPARE(ReadFile(root.filePath("home/out/x.pdf")), QByteArray("unrelated file"));
    }
};

QTEST_GUILESS_MAIN(ConverterTest)
#include "test_converter.moc"
