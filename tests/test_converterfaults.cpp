// nconvert under faults that come from outside the PostScript: a full disk, a FIFO for an
// input, signals, a killed interpreter, hostile resource use and an output folder that goes
// away. Each leaves no file behind, keeps an earlier PDF, and names the true reason.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>

#include "tests/convertertesting.h"
#include "tests/testsupport.h"

using namespace convertertesting;
using namespace testsupport;

namespace {

const QByteArray kEarlierPdf = "earlier PDF";

// A folder holding an input, an earlier PDF at the output, and the temporary folder nconvert
// is pointed at; after a failure nothing else may be there.
struct Workspace {
    explicit Workspace(const QByteArray& program) {
        QDir(dir.path()).mkdir("tmp");
        WriteFile(input(), program);
        WriteFile(output(), kEarlierPdf);
    }
    QString input() const { return dir.filePath("in.ps"); }
    QString output() const { return dir.filePath("in.pdf"); }
    QStringList environment(QStringList settings = {}) const {
        return settings << "TMPDIR=" + dir.filePath("tmp");
    }
    bool untouched() const {
        return ListTree(dir.path()) == QStringList({"in.pdf", "in.ps", "tmp"}) &&
               ReadFile(output()) == kEarlierPdf;
    }
    QTemporaryDir dir;
};

// A small tmpfs of its own; mounting needs root, which the tests have here and in CI.
struct SmallFileSystem {
    explicit SmallFileSystem(int megabytes) {
        const QByteArray options = "size=" + QByteArray::number(megabytes) + "m";
        mounted = ::mount("tmpfs", QFile::encodeName(place.path()).constData(), "tmpfs",
                          MS_NOSUID | MS_NODEV, options.constData()) == 0;
        error = mounted ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallFileSystem() {
        if (mounted) {
            ::umount2(QFile::encodeName(place.path()).constData(), MNT_DETACH);
        }
    }
    QString filePath(const QString& name) const { return place.filePath(name); }
    // Fills it up to the given number of free bytes.
    void fillUpTo(qint64 freeBytes) const {
        struct statvfs info;
        ::statvfs(QFile::encodeName(place.path()).constData(), &info);
        const qint64 fill = qint64(info.f_bavail) * qint64(info.f_frsize) - freeBytes;
        WriteFile(filePath("filler"), QByteArray(int(qMax<qint64>(fill, 0)), 'x'));
    }

    QTemporaryDir place;
    bool mounted = false;
    QString error;
};

// One page holding an image of random dots: its PDF is about width * height / 8 bytes, as
// the dots do not compress.
QByteArray NoisyImagePage(int width, int height) {
    QRandomGenerator generator(20261213);
    QByteArray bits((width / 8) * height, Qt::Uninitialized);
    for (char& byte : bits) {
        byte = char(generator.bounded(256));
    }
    return "%!PS\n612 792 scale /DeviceGray setcolorspace\n<< /ImageType 1 /Width " +
           QByteArray::number(width) + " /Height " + QByteArray::number(height) +
           " /BitsPerComponent 1 /Decode [0 1] /ImageMatrix [" + QByteArray::number(width) +
           " 0 0 " + QByteArray::number(height) +
           " 0 0] /DataSource currentfile /ASCIIHexDecode filter >> image\n" + bits.toHex() +
           ">\nshowpage\n";
}

// Busy for a few seconds of processing time, then one page.
QByteArray SlowPage() {
    return "%!PS\n/start usertime def { usertime start sub 3000 ge { exit } if } loop\n" +
           PostScriptPages(1).mid(5);
}

}  // namespace

class ConverterFaultTest : public QObject {
    Q_OBJECT
private slots:
    // The interpreter does not notice that the disk is full; the converter must.
    void fullDiskKeepsEarlierPdf() {
        SmallFileSystem disk(4);
        if (!disk.mounted) {
            QSKIP(qPrintable("cannot mount a small tmpfs for a full disk: " + disk.error));
        }
        QTemporaryDir sources;
        WriteFile(sources.filePath("small.ps"), PostScriptPages(1));
        WriteFile(sources.filePath("big.ps"), NoisyImagePage(3400, 3500));  // a 3 MB PDF
        const QString output = disk.filePath("big.pdf");
        QCOMPARE(Convert(output, sources.filePath("small.ps")).exitCode, 0);
        const QByteArray earlier = ReadFile(output);
        disk.fillUpTo(1024 * 1024);
        const QStringList before = ListTree(disk.place.path());

        const Outcome result = Convert(output, sources.filePath("big.ps"));

        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.lines().size(), 1);
        QVERIFY2(result.lines()[0].contains("no space left on device", Qt::CaseInsensitive),
                 result.standardError.constData());
        QCOMPARE(ReadFile(output), earlier);
        QCOMPARE(ListTree(disk.place.path()), before);
    }

    // Opening a FIFO blocks until a writer comes, and no processing time passes meanwhile.
    void nonRegularInputIsRefusedAtOnce_data() {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("FIFO") << true;
        QTest::newRow("device") << false;
    }
    void nonRegularInputIsRefusedAtOnce() {
        QFETCH(bool, fifo);
        QTemporaryDir dir;
        const QString input = fifo ? dir.filePath("x.ps") : QStringLiteral("/dev/zero");
        if (fifo) {
            QCOMPARE(::mkfifo(QFile::encodeName(input).constData(), 0600), 0);
        }
        const QStringList before = ListTree(dir.path());

        const Outcome result = Convert(dir.filePath("x.pdf"), input);

        QVERIFY2(!result.hung, "nconvert waited for the input");
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.lines(), QStringList{"nconvert: " + input + ": is not a regular file"});
        QCOMPARE(ListTree(dir.path()), before);
    }

    // A logout, a closed terminal, Ctrl+C: the interpreter goes, and so does every file made.
    void stopSignalsLeaveNothing_data() { AddStopSignalRows(); }
    void stopSignalsLeaveNothing() {
        QFETCH(int, signal);
        QFETCH(QString, name);
        const Workspace work(kEndless);
        RunningConversion run(work.output(), work.input(),
                              work.environment({"NCONVERT_CPU_SECONDS=60"}));
        const qint64 interpreter = run.interpreterPid();
        QVERIFY(interpreter > 0);

        QCOMPARE(::kill(pid_t(run.pid()), signal), 0);
        const Outcome result = run.finish();

        QVERIFY(!result.hung);
        QVERIFY(result.crashed || result.exitCode != 0);
        QCOMPARE(result.lines().size(), 1);
        QVERIFY2(result.lines()[0].contains(name), result.standardError.constData());
        QVERIFY(ProcessGone(interpreter));
        QVERIFY2(work.untouched(), qPrintable(ListTree(work.dir.path()).join(", ")));
    }

    // Nothing can clean up after SIGKILL, but the interpreter must not live on by itself.
    void interpreterDiesWithConverter() {
        const Workspace work(kEndless);
        RunningConversion run(work.output(), work.input(),
                              work.environment({"NCONVERT_CPU_SECONDS=60"}));
        const qint64 interpreter = run.interpreterPid();
        QVERIFY(interpreter > 0);
        QCOMPARE(::kill(pid_t(run.pid()), SIGKILL), 0);
        run.finish();
        QVERIFY(WaitFor([&] { return ProcessGone(interpreter); }));
    }

    // The out-of-memory killer or a user: not the processing-time limit.
    void killedInterpreterNamesTheSignal() {
        const Workspace work(kEndless);
        RunningConversion run(work.output(), work.input(),
                              work.environment({"NCONVERT_CPU_SECONDS=60"}));
        const qint64 interpreter = run.interpreterPid();
        QVERIFY(interpreter > 0);
        QCOMPARE(::kill(pid_t(interpreter), SIGKILL), 0);

        const Outcome result = run.finish();

        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.lines().size(), 1);
        QVERIFY2(result.lines()[0].contains("SIGKILL"), result.standardError.constData());
        QVERIFY(!result.standardError.contains("processing time"));
        QVERIFY2(work.untouched(), qPrintable(ListTree(work.dir.path()).join(", ")));
    }

    // A document that prints an endless "error" before failing: the reason the converter
    // tells is bounded, and the conversion ends instead of waiting on its own report.
    void hugeErrorTextStillEnds() {
        const Workspace work("%!PS\n(Error: /" + QByteArray(65000, 'A') +
                             ") print flush\nnosuchname\n");
        const Outcome result = Convert(work.output(), work.input(), work.environment({}));
        QVERIFY(!result.hung);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.lines().size(), 1);
        QVERIFY2(result.lines()[0].size() < 2000, qPrintable(result.lines()[0].left(200)));
        QVERIFY(work.untouched());
    }

    // Limits lowered through the environment, so that hitting them takes a moment.
    void limitsStopHostileFiles_data() {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("reason");
        QTest::newRow("memory without end")
            << QByteArray("%!PS\n/d 100000 dict def 0 { d 1 index 65535 string put 1 add } loop\n")
            << "NCONVERT_MEMORY_MB=64"
            << "stopped: it needed more than 64 MB of memory";
        QTest::newRow("pages without end")
            << QByteArray(
                   "%!PS\n/Helvetica findfont 20 scalefont setfont\n"
                   "0 { 72 72 moveto dup 20 string cvs show 1 add showpage } loop\n")
            << "NCONVERT_FILE_MB=2"
            << "stopped: a file it wrote reached the 2 MB limit";
        QTest::newRow("image without end")
            << QByteArray(
                   "%!PS\n/buf 4096 string def\n"
                   "/noise { 0 1 4095 { buf exch rand 255 and put } for buf } def\n"
                   "/DeviceGray setcolorspace << /ImageType 1 /Width 20000 /Height 20000"
                   " /BitsPerComponent 8 /Decode [0 1] /ImageMatrix [20000 0 0 20000 0 0]"
                   " /DataSource /noise load >> image showpage\n")
            << "NCONVERT_FILE_MB=2"
            << "stopped: a file it wrote reached the 2 MB limit";
    }
    void limitsStopHostileFiles() {
        QFETCH(QByteArray, program);
        QFETCH(QString, limit);
        QFETCH(QString, reason);
        const Workspace work(program);

        const Outcome result = Convert(work.output(), work.input(),
                                       work.environment({limit, "NCONVERT_CPU_SECONDS=10"}));

        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.lines(), QStringList{"nconvert: " + work.input() + ": " + reason});
        QVERIFY2(work.untouched(), qPrintable(ListTree(work.dir.path()).join(", ")));
    }

    void outputFolderVanishes_data() {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("moved and replaced") << true;
        QTest::newRow("removed") << false;
    }
    void outputFolderVanishes() {
        QFETCH(bool, replaced);
        QTemporaryDir root;
        QDir folders(root.path());
        QVERIFY(folders.mkdir("out") && folders.mkdir("tmp"));
        WriteFile(root.filePath("in.ps"), SlowPage());
        WriteFile(root.filePath("out/in.pdf"), kEarlierPdf);
        RunningConversion run(root.filePath("out/in.pdf"), root.filePath("in.ps"),
                              {"TMPDIR=" + root.filePath("tmp")});
        QVERIFY(WaitFor([&] { return !PartialFiles(root.filePath("out")).isEmpty(); }));

        if (replaced) {
            QVERIFY(folders.rename("out", "old") && folders.mkdir("out"));
        } else {
            QVERIFY(QDir(root.filePath("out")).removeRecursively());
        }
        const Outcome result = run.finish();

        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.lines().size(), 1);
        QVERIFY2(result.lines()[0].contains("output folder " + root.filePath("out") +
                                            " was moved or removed during the conversion"),
                 result.standardError.constData());
        QCOMPARE(ListTree(root.path()),
                 replaced ? QStringList({"in.ps", "old", "old/in.pdf", "out", "tmp"})
                          : QStringList({"in.ps", "tmp"}));
    }
};

QTEST_GUILESS_MAIN(ConverterFaultTest)
#include "test_converterfaults.moc"
