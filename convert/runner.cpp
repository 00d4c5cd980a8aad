#include "convert/runner.h"

#include <QElapsedTimer>
#include <QProcess>
#include <cstdint>
#include <memory>

#include "convert/progressdisplay.h"
#include "convert/waitcounter.h"
#include "ground/failure.h"
#include "ground/yield.h"

namespace runner {

QString LastLine(const QString& output) {
    const QStringList lines = output.trimmed().split(u'\n');
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

namespace {

// Ends a program the user no longer waits for: asked first, then killed, then left behind.
class StopSequence {
public:
    // False once the program is to be left behind.
    bool step(QProcess& process) {
        if (!m_asked.isValid()) {
            m_asked.start();
            process.terminate();
        } else if (!m_killed.isValid() && m_asked.hasExpired(kStopGraceMs)) {
            m_killed.start();
            process.kill();
        }
        return !(m_killed.isValid() && m_killed.hasExpired(kKilledWaitMs));
    }

private:
    QElapsedTimer m_asked;
    QElapsedTimer m_killed;
};

// The value returned when the program could not be started: always negative.
int StartFailureCode(int errorNumber) {
    return static_cast<std::int32_t>(0x80040000u + static_cast<std::uint32_t>(errorNumber));
}

void StartProcess(QProcess& process, const QString& program, const QStringList& arguments,
                  bool keepStandardOutput, const QStringList& environment) {
    if (!keepStandardOutput) {
        process.setStandardOutputFile(QProcess::nullDevice());
    }
    process.setStandardInputFile(QProcess::nullDevice());
    if (!environment.isEmpty()) {
        process.setEnvironment(QProcess::systemEnvironment() + environment);
    }
    process.start(program, arguments, QIODevice::ReadOnly);
}

}  // namespace

int RunAndWait(const QString& program, const QStringList& arguments, std::optional<int> windowStyle,
               ProgressDisplay* bar, const QString& caption, int startValue, int jobCount,
               ProcessOutput* output, const QStringList& environment,
               const std::function<bool()>& stopWanted) {
    Q_UNUSED(windowStyle);

    // Held by pointer: a process that outlives its kill is let go of, never waited for.
    auto owned = std::make_unique<QProcess>();
    QProcess& process = *owned;
    StartProcess(process, program, arguments, output != nullptr, environment);
    if (!process.waitForStarted(-1)) {
        if (output) {
            output->errorLine =
                QStringLiteral("cannot start %1: %2").arg(program, process.errorString());
        }
        return StartFailureCode(Failure::FileNotFound);
    }

    WaitCounter counter;
    counter.jobStarted(caption, startValue);
    StopSequence stop;
    bool ended = false;
    while (!ended) {
        if (stopWanted && stopWanted() && !stop.step(process)) {
            owned.release()->setParent(nullptr);
            return kCrashExitCode;
        }
        YieldToWindow();
        // Waits up to one poll interval but returns as soon as the child ends. The output is
        // taken as it comes, so that a program writing much never waits on a full pipe.
        ended = process.state() == QProcess::NotRunning ||
                process.waitForFinished(waitcounter::kPollMilliseconds);
        if (output) {
            output->standardOutput += process.readAllStandardOutput();
        }
        if (bar) {
            counter.poll(*bar, jobCount);
        }
        YieldToWindow();
    }

    if (bar) {
        waitcounter::ShowCaption(*bar, caption);
    }
    const QString lastErrorLine = LastLine(QString::fromLocal8Bit(process.readAllStandardError()));
    const bool crashed = process.exitStatus() == QProcess::CrashExit;
    if (output) {
        output->errorLine = crashed && lastErrorLine.isEmpty()
                                ? QStringLiteral("the converter stopped unexpectedly")
                                : lastErrorLine;
    }
    return crashed ? kCrashExitCode : process.exitCode();
}

}  // namespace runner
