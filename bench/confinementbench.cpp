#include "bench/confinementbench.h"

#include <QProcess>
#include <QTemporaryDir>

namespace bench {

namespace {

const QString kTestingConverter = QStringLiteral(PROGRAM_DIR "/nconvert-testing");

// The converter's environment: refused calls fail as in the shipped converter; the walls up
// or taken down.
QProcessEnvironment ConverterEnvironment(bool confined) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("NCONVERT_TESTING_REFUSED_CALLS_FAIL", "1");
    if (!confined) {
        environment.insert("NCONVERT_TESTING_UNCONFINED", "1");
    }
    return environment;
}

double EngineRun(const QString& requests, bool confined) {
    return Milliseconds([&] {
        QProcess engine;
        engine.setProcessEnvironment(ConverterEnvironment(confined));
        engine.setStandardInputFile(requests);
        engine.setStandardOutputFile(QProcess::nullDevice());
        engine.start(kTestingConverter, {"--batch", "--jobs", "1"});
        engine.waitForFinished(-1);
    });
}

double SingleFile(const QString& input, const QString& output, bool confined) {
    return Milliseconds([&] {
        QProcess converter;
        converter.setProcessEnvironment(ConverterEnvironment(confined));
        converter.setStandardErrorFile(QProcess::nullDevice());
        converter.start(kTestingConverter, {"-multi", "-out", "pdf", "-o", output, input});
        converter.waitForFinished(-1);
    });
}

}  // namespace

QList<Row> ConfinementCosts(int repeats) {
    QTemporaryDir folder;
    const QStringList files = MakeBatch(folder.path(), 50);
    const QString requests = WriteEngineRequests(folder.path(), files);
    QList<double> engine[2], single[2];
    // Interleaved as finely as each figure allows, so that the machine's neighbours weigh on
    // both sides alike: whole engine runs in turn, single files in turn file by file.
    for (int round = 0; round < repeats; ++round) {
        for (const bool confined : {true, false}) {
            engine[confined] << EngineRun(requests, confined);
        }
        for (int pass = 0; pass < 3; ++pass) {
            for (const QString& sample : SampleFiles()) {
                for (const bool confined : {true, false}) {
                    single[confined] << SingleFile(sample, folder.filePath("single.pdf"), confined);
                }
            }
        }
    }
    return {
        {"engine, 50 files one at a time, each confined", Median(engine[true]),
         Median(engine[false]), "ms", "the same unconfined", 1.05},
        {"nconvert, one file confined (median over the samples)", Median(single[true]),
         Median(single[false]), "ms", "the same unconfined", 1.05},
    };
}

}  // namespace bench
