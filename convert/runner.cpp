#include "convert/runner.h"

#include <QCoreApplication>
#include <QProcess>
#include <cmath>
#include <cstdint>

#include "convert/progressdisplay.h"
#include "ground/failure.h"

namespace runner {

int NormalizeWindowStyle(std::optional<int> style) {
    if (!style || *style < 0 || *style > 6) {
        return 6;
    }
    return *style;
}

std::optional<double> NudgedValue(int pollCount, int startValue, int jobCount) {
    const int sinceCounter = pollCount - kPollsBeforeCounter;
    // A run whose list was emptied meanwhile has no share per job to nudge by.
    if (sinceCounter < 0 || sinceCounter % kPollsBetweenNudges != 0 || jobCount == 0) {
        return std::nullopt;
    }
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    const double share = 100.0 / jobCount;
    const double step = std::nearbyint(share / 10.0);
    const double limit = std::nearbyint(share + startValue - step);
    const double candidate = double(sinceCounter) / kPollsBetweenNudges * step + startValue;
    return candidate >= limit ? limit : candidate;
}

QString WaitingText(const QString& caption, int pollCount) {
    QString text = caption;
    if (!caption.isEmpty()) {
        text += QStringLiteral(", ");
    }
    return text + QStringLiteral("Please wait.. ") +
           QString::number(pollCount - kPollsBeforeCounter);
}

int StartFailureCode(int errorNumber) {
    return static_cast<std::int32_t>(0x80040000u + static_cast<std::uint32_t>(errorNumber));
}

namespace {

void Yield() {
    QCoreApplication::processEvents();
}

}  // namespace

void ShowCaption(ProgressDisplay& bar, const QString& caption) {
    bar.setText(caption.isEmpty() ? QStringLiteral("Progress Bar") : caption);
}

QString LastLine(const QString& output) {
    const QStringList lines = output.trimmed().split(u'\n');
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

void AnimateBar(ProgressDisplay& bar, const QString& caption, int pollCount, int startValue,
                int jobCount) {
    Yield();
    if (pollCount >= kPollsBeforeCounter) {
        Yield();
        bar.setText(WaitingText(caption, pollCount));
        if (const auto value = NudgedValue(pollCount, startValue, jobCount)) {
            bar.setValue(*value);
        }
        Yield();
    }
    Yield();
}

int RunAndWait(const QString& program, const QStringList& arguments, std::optional<int> windowStyle,
               ProgressDisplay* bar, const QString& caption, int startValue, int jobCount,
               QString* errorLine, QString* errorOutput) {
    // The style is kept for callers' sake; a console converter has no window to show.
    (void)NormalizeWindowStyle(windowStyle);

    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        if (errorLine) {
            *errorLine = QStringLiteral("cannot start %1: %2").arg(program, process.errorString());
        }
        return StartFailureCode(Failure::FileNotFound);
    }

    int pollCount = 0;
    bool ended = false;
    while (!ended) {
        Yield();
        // Waits up to one poll interval but returns as soon as the child ends.
        ended =
            process.state() == QProcess::NotRunning || process.waitForFinished(kPollMilliseconds);
        if (bar) {
            ++pollCount;
            AnimateBar(*bar, caption, pollCount, startValue, jobCount);
        }
        Yield();
    }

    if (bar) {
        ShowCaption(*bar, caption);
    }
    const QString allErrors = QString::fromLocal8Bit(process.readAllStandardError());
    if (errorOutput) {
        *errorOutput = allErrors;
    }
    const QString lastErrorLine = LastLine(allErrors);
    if (process.exitStatus() == QProcess::CrashExit) {
        if (errorLine) {
            *errorLine = lastErrorLine.isEmpty()
                             ? QStringLiteral("the converter stopped unexpectedly")
                             : lastErrorLine;
        }
        return kCrashExitCode;
    }
    if (errorLine) {
        *errorLine = lastErrorLine;
    }
    return process.exitCode();
}

}  // namespace runner
