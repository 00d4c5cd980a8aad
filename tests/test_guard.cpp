/*
 * Tests Guard, which runs numbered statements under a tag, catches what they throw and hands the
 * reporter a text naming the message, the tag and the statement's number. run returns whether its
 * statement completed. test returns the statement's value, or true when it throws, so a failing
 * condition takes its then-branch. A guard created inside another guard's statement reports under
 * its own tag.
 */
#include <QtTest>
#include <stdexcept>

#include "ground/guard.h"
#include "tests/recordingreporter.h"

namespace {

const QString kTag = QStringLiteral("Marrowgate2021/08/31.Form1.Form_Load");

}  // namespace

class GuardTest : public QObject {
    Q_OBJECT
private slots:
    // The layout is the message, CRLF, "in <tag> at line <n>", then two bare CRs before the
    // support address that the build defines.
    void reportTextIsExact() {
        QCOMPARE(
            ErrorReportText("Type mismatch", kTag, 138),
            QStringLiteral("Type mismatch\r\nin Marrowgate2021/08/31.Form1.Form_Load at line 138"
                           "\r\rPlease email screenshot of this message to ") +
                QStringLiteral(BRINDLEWICK_SUPPORT_EMAIL));
    }

    void failingStatementIsReportedAndTheNextOneRuns() {
        RecordingReporter reporter;
        Guard guard(kTag, reporter);
        QStringList ran;
        // Statements run in order. A throw ends its own statement at that point, and the next run
        // still goes ahead.
        guard.run(102, [&] { ran << "102"; });
        const bool completed = guard.run(104, [&] {
            ran << "104 started";
            throw Failure(Failure::FileNotFound, "File not found");
            ran << "104 finished";
        });
        // A standard exception is caught like Failure, and its what() text becomes the report's
        // message.
        guard.run(106, [&] { throw std::runtime_error("Invalid picture"); });
        guard.run(108, [&] { ran << "108"; });

        QVERIFY(!completed);
        QCOMPARE(ran, QStringList({"102", "104 started", "108"}));
        QCOMPARE(reporter.reports.size(), 2);
        QVERIFY(
            reporter.reports[0].startsWith("File not found\r\nin " + kTag + " at line 104\r\r"));
        QVERIFY(
            reporter.reports[1].startsWith("Invalid picture\r\nin " + kTag + " at line 106\r\r"));
    }

    void failingTestRunsItsThenBranch() {
        RecordingReporter reporter;
        Guard guard(kTag, reporter);
        // A throwing test yields true, so the caller's then-branch runs after the report is made.
        const bool result = guard.test(
            142, []() -> bool { throw Failure(Failure::TypeMismatch, "Type mismatch"); });
        QVERIFY(result);
        QCOMPARE(reporter.reports.size(), 1);
        QVERIFY(guard.test(144, [] { return true; }));
        QVERIFY(!guard.test(146, [] { return false; }));
        // Tests that return normally add no report.
        QCOMPARE(reporter.reports.size(), 1);
    }

    void nestedGuardReportsUnderItsOwnTag() {
        RecordingReporter reporter;
        Guard outer(kTag, reporter);
        outer.run(118, [&] {
            // The inner guard catches and reports its own failure, so the outer statement
            // completes and reports nothing of its own.
            Guard inner("TundrelTitle2021/08/31.AddFolder.GetSubDirectories2016", reporter);
            inner.run(112, [] { throw Failure(Failure::DeviceError, "Device I/O error"); });
        });
        outer.run(136, [] {
            throw Failure(Failure::InvalidArgument, "Invalid procedure call or argument");
        });
        QCOMPARE(reporter.reports.size(), 2);
        QVERIFY(reporter.reports[0].contains(
            "in TundrelTitle2021/08/31.AddFolder.GetSubDirectories2016 at line 112\r"));
        QVERIFY(reporter.reports[1].contains("in " + kTag + " at line 136\r"));
    }
};

QTEST_GUILESS_MAIN(GuardTest)
#include "test_guard.moc"
