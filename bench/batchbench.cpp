#include "bench/batchbench.h"

#include <malloc.h>
#include <sys/resource.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>

#include "convert/inflightjobs.h"
#include "convert/jobdispatcher.h"
#include "convert/provisioning.h"
#include "convert/waitcounter.h"

namespace bench {

namespace {

const QString kTestingConverter = QStringLiteral(PROGRAM_DIR "/nconvert-testing");

// A document of text pages, 41 lines each.
void WriteTextDocument(const QString& path, int pages) {
    QByteArray text = "%!PS-Adobe-3.0\n%%Pages: " + QByteArray::number(pages) +
                      "\n/Times-Roman findfont 11 scalefont setfont\n";
    for (int page = 1; page <= pages; ++page) {
        text += "%%Page: " + QByteArray::number(page) + ' ' + QByteArray::number(page) + '\n';
        for (int line = 0; line <= 40; ++line) {
            text += "72 " + QByteArray::number(760 - 16 * line) + " moveto (Page " +
                    QByteArray::number(page) + ", line " + QByteArray::number(line) +
                    ": the quick brown fox jumps over the lazy dog.) show\n";
        }
        text += "showpage\n";
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
}

// Processor time, user and system, of the children of this process that have ended.
double EndedChildrenProcessorMs() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& time) { return time.tv_sec * 1e3 + time.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Processor time of the work, the processes it started included.
double ProcessorMs(const std::function<void()>& work) {
    const double before = EndedChildrenProcessorMs();
    work();
    return EndedChildrenProcessorMs() - before;
}

// A PostScript string of any bytes.
QString HexString(const QString& text) {
    return u'<' + QString::fromLatin1(QFile::encodeName(text).toHex()) + u'>';
}

// Processor time of one gs process converting every file into its own PDF beside it, each
// after the last, which is the interpreter's own work for them all and one start-up.
double GsOneProcessMs(const QStringList& files) {
    QStringList arguments{"-q",        "-dSAFER",           "-dBATCH",
                          "-dNOPAUSE", "-sDEVICE=pdfwrite", "-sOutputFile=/dev/null"};
    for (const QString& file : files) {
        arguments << "--permit-file-write=" + PdfNextTo(file) << "-c"
                  << "<< /OutputFile " + HexString(PdfNextTo(file)) + " >> setpagedevice"
                  << "-f" << file;
    }
    return ProcessorMs([&] { RunQuietly("gs", arguments); });
}

// Processor time of one engine converting the files one at a time, with everything it
// started: the interpreter's start-up once and the work of every file. slowWay, when given,
// is the testing converter's switch that takes one of the engine's savings away.
double EngineProcessorMs(const QStringList& files, const QString& slowWay = {}) {
    QTemporaryDir folder;
    const QString requests = WriteEngineRequests(folder.path(), files);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The testing converter refuses a call outside its filter as the shipped one does.
    environment.insert("NCONVERT_TESTING_REFUSED_CALLS_FAIL", "1");
    if (!slowWay.isEmpty()) {
        environment.insert(slowWay, "1");
    }
    return ProcessorMs([&] {
        QProcess engine;
        engine.setProcessEnvironment(environment);
        engine.setStandardInputFile(requests);
        engine.setStandardOutputFile(QProcess::nullDevice());
        engine.start(slowWay.isEmpty() ? kNconvert : kTestingConverter, {"--batch", "--jobs", "1"});
        engine.waitForFinished(-1);
    });
}

// The sum of the proportional set sizes of a process and all its descendants: pages shared
// between the engine and the copies it forks count once in all.
double TreeMegabytes(qint64 pid) {
    double kilobytes = 0;
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (rollup.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : rollup.readAll().split('\n')) {
            if (line.startsWith("Pss:")) {
                kilobytes += line.mid(4).trimmed().split(' ').first().toDouble();
            }
        }
    }
    double megabytes = kilobytes / 1024.0;
    for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(QStringLiteral("/proc/%1/task/%2/children").arg(pid).arg(task));
        if (children.open(QIODevice::ReadOnly)) {
            for (const QByteArray& child : children.readAll().split(' ')) {
                if (!child.trimmed().isEmpty()) {
                    megabytes += TreeMegabytes(child.trimmed().toLongLong());
                }
            }
        }
    }
    return megabytes;
}

// Runs this program in a child mode and samples the memory of its whole process tree every
// 10 ms until it ends; the highest sum seen.
double PeakTreeMegabytes(const QStringList& arguments) {
    QProcess child;
    child.setStandardOutputFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForStarted(-1);
    double peak = 0;
    while (!child.waitForFinished(10)) {
        peak = std::max(peak, TreeMegabytes(child.processId()));
    }
    return peak;
}

// The child mode that times a window run and a ps2pdf loop, with every process it starts
// kept to the first processor.
QByteArray OneProcessorOutput(const QString& folder) {
    QProcess child;
    child.start("taskset", {"-c", "0", QCoreApplication::applicationFilePath(),
                            "--child-one-processor", folder});
    child.waitForFinished(-1);
    return child.readAllStandardOutput();
}

struct Figures {
    QList<double> window, nconvertLoop, ps2pdfLoop, parallelGs, windowOneProcessor,
        ps2pdfOneProcessor, windowCmyk, parallelCmyk, windowLong, gsLong, engineWork, engineAlone,
        gsWork, gsAlone, engineFullEnd, engineCold, engineCmyk, engineCmykCold;
};

struct Folders {
    QString small, cmyk, large;
};

void MeasureRound(const Folders& folders, Figures& figures) {
    const QString& small = folders.small;
    const QStringList files = PostScriptFilesIn(small);
    const int processors = inflight::JobsAtOnce();
    figures.window << WindowRun(files);
    RemovePdfs(small);
    figures.parallelGs << ParallelGs(files, processors);
    RemovePdfs(small);
    figures.nconvertLoop << ShellLoop(
        "'" + kNconvert + "' -multi -out pdf -o \"${f%.*}.pdf\" \"$f\"", files);
    RemovePdfs(small);
    figures.ps2pdfLoop << ShellLoop("ps2pdf \"$f\" \"${f%.*}.pdf\"", files);
    RemovePdfs(small);
    const QList<QByteArray> pinned = OneProcessorOutput(small).trimmed().split(' ');
    figures.windowOneProcessor << pinned.value(0).toDouble();
    figures.ps2pdfOneProcessor << pinned.value(1).toDouble();
    const QStringList cmyk = PostScriptFilesIn(folders.cmyk);
    figures.windowCmyk << WindowRun(cmyk);
    RemovePdfs(folders.cmyk);
    figures.parallelCmyk << ParallelGs(cmyk, processors);
    RemovePdfs(folders.cmyk);
    // The long file takes a quarter of a second, so the machine's noise weighs more; three
    // pairs a round keep its ratio steady.
    const QStringList longFile = PostScriptFilesIn(folders.large);
    for (int pair = 0; pair < 3; ++pair) {
        figures.windowLong << WindowRun(longFile);
        figures.gsLong << Milliseconds([&] {
            RunQuietly("gs", {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-o",
                              PdfNextTo(longFile.first()), longFile.first()});
        });
    }
    figures.engineWork << EngineProcessorMs(files);
    RemovePdfs(small);
    figures.engineAlone << EngineProcessorMs({});
    figures.gsWork << GsOneProcessMs(files);
    RemovePdfs(small);
    // The engine's savings, each taken away in turn.
    figures.engineFullEnd << EngineProcessorMs(files, "NCONVERT_TESTING_FULL_END");
    RemovePdfs(small);
    figures.engineCold << EngineProcessorMs(files, "NCONVERT_TESTING_COLD_COLOURS");
    RemovePdfs(small);
    figures.engineCmyk << EngineProcessorMs(cmyk);
    RemovePdfs(folders.cmyk);
    figures.engineCmykCold << EngineProcessorMs(cmyk, "NCONVERT_TESTING_COLD_COLOURS");
    RemovePdfs(folders.cmyk);
    figures.gsAlone << GsOneProcessMs({});
}

}  // namespace

QList<Row> BatchRuns(int repeats) {
    QTemporaryDir small, cmyk, large;
    const int fileCount = int(MakeCorpus("small", small.path()).size());
    MakeCorpus("cmyk", cmyk.path());
    WriteTextDocument(large.filePath("long.ps"), 200);
    Figures f;
    for (int round = 0; round < repeats; ++round) {
        // Interleaved, so that every figure sees the same state of the machine.
        MeasureRound({small.path(), cmyk.path(), large.path()}, f);
    }
    const double run = Median(f.window);
    const int processors = inflight::JobsAtOnce();
    const QString jobs = QString::number(processors);
    // The interpreter's own work for each file: one gs process converting them all, its
    // start-up taken off. Spread over every processor, no run can end sooner.
    const double gsPerFile = (Median(f.gsWork) - Median(f.gsAlone)) / fileCount;
    const double limit = gsPerFile * fileCount / processors;
    // The engine's processor time for each job, its own start-up taken off.
    const double enginePerJob = (Median(f.engineWork) - Median(f.engineAlone)) / fileCount;
    const double memory = PeakTreeMegabytes({"--child-run-memory", small.path(), "4"});
    const double ownRunMemory = PeakTreeMegabytes({"--child-run-memory", small.path(), "0"});
    return {
        {"conversion run, 50 small files, press to final message", run, Median(f.ps2pdfLoop), "ms",
         "ps2pdf once per file", 0.16},
        {"the same run", run, Median(f.parallelGs), "ms", "parallel -j" + jobs + " gs", 0.30},
        {"the same run", run, Median(f.nconvertLoop), "ms", "nconvert once per file", 0.35},
        {"the same run on one processor (taskset -c 0)", Median(f.windowOneProcessor),
         Median(f.ps2pdfOneProcessor), "ms", "ps2pdf once per file, same processor", 0.30},
        {"10 EPS figures in CMYK through the window", Median(f.windowCmyk), Median(f.parallelCmyk),
         "ms", "parallel -j" + jobs + " gs", 0, false, true},
        {"one file of 200 pages through the window", Median(f.windowLong), Median(f.gsLong), "ms",
         "gs -sDEVICE=pdfwrite alone", 1.05},
        {"the 50-file run against its limit", run, limit, "ms",
         "one gs process's work for the files / " + jobs + " processors", 0, false, true},
        {"the engine's processor time per job", enginePerJob, gsPerFile, "ms",
         "one gs process's work per file", 2.0},
        {"the engine's processor time, 50 small files", Median(f.engineWork),
         Median(f.engineFullEnd), "ms", "the same, each job ending its interpreter in full", 0,
         false, true},
        {"the same", Median(f.engineWork), Median(f.engineCold), "ms",
         "the same, every copy building its own colour transforms", 0, false, true},
        {"the engine's processor time, 10 CMYK figures", Median(f.engineCmyk),
         Median(f.engineCmykCold), "ms", "the same, every copy building its own colour transforms",
         0, false, true},
        {"peak memory of a whole run, 4 files at once (window, engine, copies)", memory,
         ownRunMemory, "MB", "the window's own run, " + jobs + " at once", 0, false, true},
    };
}

int OneProcessorChild(const QString& folder) {
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    const QStringList files = PostScriptFilesIn(folder);
    const double window = WindowRun(files);
    RemovePdfs(folder);
    const double ps2pdf = ShellLoop("ps2pdf \"$f\" \"${f%.*}.pdf\"", files);
    RemovePdfs(folder);
    std::printf("%.1f %.1f\n", window, ps2pdf);
    return 0;
}

int RunMemoryChild(const QString& folder, int jobs) {
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    const QStringList files = PostScriptFilesIn(folder);
    if (jobs == 0) {
        WindowRun(files);
        RemovePdfs(folder);
        return 0;
    }
    // The window as a run shows it, and the run's dispatcher driven as the run drives it.
    const BenchWindow shown(files);
    QApplication::processEvents();
    const QString converter = provisioning::ConverterPath();
    provisioning::ConverterHold hold =
        provisioning::WriteFileIfMissing(provisioning::ConverterBytes(), converter);
    JobDispatcher dispatcher(converter, jobs);
    dispatcher.start();
    const auto poll = [&] {
        QApplication::processEvents();
        dispatcher.waitForNews(waitcounter::kPollMilliseconds);
        dispatcher.takeFinished();
    };
    for (int at = 0; at < files.size(); ++at) {
        while (!dispatcher.maySend(PdfNextTo(files[at]))) {
            poll();
        }
        dispatcher.send(at + 1, PdfNextTo(files[at]), files[at], {});
    }
    while (!dispatcher.idle()) {
        poll();
    }
    dispatcher.finish();
    hold.DeleteIfUnused();
    RemovePdfs(folder);
    return 0;
}

namespace {

long ResidentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

}  // namespace

void RepeatedRuns(int runs, int files) {
    QTemporaryDir folder;
    MakeBatch(folder.path(), files);
    const QStringList inputs = PostScriptFilesIn(folder.path());
    BenchWindow bench(inputs);
    for (int run = 1; run <= runs; ++run) {
        QTest::mouseClick(bench.window.PushButton2, Qt::LeftButton);
        RemovePdfs(folder.path());
        ::malloc_trim(0);
        const struct mallinfo2 heap = ::mallinfo2();
        std::printf("run %d: heap in use %zu kB, resident %ld kB\n", run, heap.uordblks / 1024,
                    ResidentKilobytes());
        std::fflush(stdout);
    }
}

}  // namespace bench
