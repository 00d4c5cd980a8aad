/*
 * Checks the progress arithmetic of a running conversion and RunAndWait against real child
 * processes. NudgedValue and WaitingText are pure functions of the poll count, tested with worked
 * tables. The RunAndWait tests start real programs and read the exit code, the last stderr line,
 * and every text and value the RecordingBar was given, so both the order of captions and their
 * absence are checked.
 */
#include <QElapsedTimer>
#include <QtTest>

#include "convert/progressdisplay.h"
#include "convert/runner.h"
#include "convert/waitcounter.h"

using namespace runner;
using namespace waitcounter;

namespace {

// Keeps the current text and value as a display would, and appends every set to a list so that a
// test can check the whole sequence. The starting text "Progress Bar" lets a test see it restored.
class RecordingBar : public ProgressDisplay {
public:
    QString text() const override { return m_text; }
    void setText(const QString& text) override {
        m_text = text;
        texts << text;
    }
    double value() const override { return m_value; }
    void setValue(double value) override {
        m_value = value;
        values << value;
    }
    QStringList texts;
    QList<double> values;

private:
    QString m_text = QStringLiteral("Progress Bar");
    double m_value = 0;
};

}  // namespace

class RunnerTest : public QObject {
    Q_OBJECT
private slots:

    // The worked nudge values: step and limit per job count, halves rounded to even.
    void nudges_data() {
        // Going by these rows, the step is 10, 5, 2, 1 and 0 for 1, 2, 4, 10 and 20 jobs. That is
        // 10 divided by the job count with halves rounded to even, so 2.5 gives 2 and 0.5 gives 0.
        // A repeated last value shows the limit holding.
        QTest::addColumn<int>("jobCount");
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<double>>("valuesAtNudgePolls");
        QTest::newRow("one job") << 1 << 0
                                 << QList<double>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 90};
        QTest::newRow("one job from 100") << 1 << 100 << QList<double>{100, 110};
        QTest::newRow("two jobs") << 2 << 50
                                  << QList<double>{50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 95};
        QTest::newRow("four jobs: 2.5 rounds to 2")
            << 4 << 25 << QList<double>{25, 27, 29, 31, 33, 35, 37, 39, 41, 43, 45, 47, 48, 48};
        QTest::newRow("ten jobs") << 10 << 10
                                  << QList<double>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 19};
        QTest::newRow("twenty jobs") << 20 << 5 << QList<double>{5, 5, 5};
    }
    void nudges() {
        QFETCH(int, jobCount);
        QFETCH(int, start);
        QFETCH(QList<double>, valuesAtNudgePolls);
        for (int i = 0; i < valuesAtNudgePolls.size(); ++i) {
            // Nudges fall on the first counter poll and then every kPollsBetweenNudges polls after
            // it, and row entry i is checked at that poll.
            const int poll = kPollsBeforeCounter + i * kPollsBetweenNudges;
            QCOMPARE(NudgedValue(poll, start, jobCount),
                     std::optional<double>(valuesAtNudgePolls[i]));
        }
        // The polls between nudges, a poll before the counter starts, and a run of zero jobs all
        // give no value, so the bar stays unchanged.
        QCOMPARE(NudgedValue(kPollsBeforeCounter + 1, start, jobCount), std::nullopt);
        QCOMPARE(NudgedValue(49, start, jobCount), std::nullopt);
        QCOMPARE(NudgedValue(kPollsBeforeCounter, start, 0), std::nullopt);
    }

    void waitingTexts() {
        // The counter is the poll minus 50, so 50 gives 0 and 62 gives 12. An empty caption drops
        // the caption and the comma.
        QCOMPARE(WaitingText("Processing: a.ps", 50), QString("Processing: a.ps, Please wait.. 0"));
        QCOMPARE(WaitingText("Processing: a.ps", 51), QString("Processing: a.ps, Please wait.. 1"));
        QCOMPARE(WaitingText("", 62), QString("Please wait.. 12"));
    }

    void returnsExitCodeAndErrorLine() {
        ProcessOutput output;
        const int code =
            RunAndWait("/bin/sh", {"-c", "echo first >&2; echo 'last line' >&2; exit 7"}, 0,
                       nullptr, {}, 0, 1, &output);
        QCOMPARE(code, 7);
        // errorLine holds the last line written to stderr, not the first.
        QCOMPARE(output.errorLine, QString("last line"));
    }

    void shortRunKeepsTheCaption() {
        RecordingBar bar;
        QCOMPARE(RunAndWait("/bin/true", {}, 0, &bar, "Processing: a.ps", 100, 1), 0);
        // A child that exits at once leaves the caption set once and no value recorded.
        QCOMPARE(bar.texts, QStringList({"Processing: a.ps"}));
        QVERIFY(bar.values.isEmpty());
    }

    void emptyCaptionEndsWithProgressBar() {
        RecordingBar bar;
        RunAndWait("/bin/true", {}, 0, &bar, "", 0, 1);
        QCOMPARE(bar.texts, QStringList({"Progress Bar"}));
    }

    // The 5.8 second sleep passes the point where the counter appears, so counts 0 and 1 are
    // shown, then the caption comes back and a single value of 100 is recorded.
    void longRunShowsTheCounterAfterFiveSeconds() {
        RecordingBar bar;
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(RunAndWait("/bin/sleep", {"5.8"}, 0, &bar, "Processing: a.ps", 100, 1), 0);
        QVERIFY(bar.texts.size() >= 2);
        QCOMPARE(bar.texts.first(), QString("Processing: a.ps, Please wait.. 0"));
        QVERIFY(bar.texts.contains("Processing: a.ps, Please wait.. 1"));
        QCOMPARE(bar.texts.last(), QString("Processing: a.ps"));
        QCOMPARE(bar.values, QList<double>({100}));
        // The wait ends with the child, not a whole poll later.
        QVERIFY2(timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));
    }

    void missingProgramFailsAtOnce() {
        RecordingBar bar;
        ProcessOutput output;
        const int code = RunAndWait("/nonexistent/nconvert.exe", {"-multi"}, 0, &bar,
                                    "Processing: a.ps", 50, 2, &output);
        // A program that cannot start returns a negative code without touching the display, and
        // errorLine names the path.
        QVERIFY(code < 0);
        QVERIFY(bar.texts.isEmpty());
        QVERIFY(bar.values.isEmpty());
        QVERIFY(output.errorLine.contains("/nonexistent/nconvert.exe"));
    }
};

// No widgets are used, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(RunnerTest)
#include "test_runner.moc"
