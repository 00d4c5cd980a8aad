#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class ProgressDisplay;

namespace runner {

inline constexpr int kPollMilliseconds = 100;
inline constexpr int kPollsBeforeCounter = 50;
inline constexpr int kPollsBetweenNudges = 150;
// The exit code RunAndWait gives for a program that crashed.
inline constexpr int kCrashExitCode = 255;

// Styles 0..6 pass through; anything else (or none) means 6, minimised without focus.
int NormalizeWindowStyle(std::optional<int> style);

// The bar value set at a nudge poll, or nothing when this poll does not nudge.
std::optional<double> NudgedValue(int pollCount, int startValue, int jobCount);

// The bar text while waiting: the caption, ", " when it has one, and the counter.
QString WaitingText(const QString& caption, int pollCount);

// One poll's work on the bar while a converter runs: from the 50th poll on, the caption with
// the counter, and the value nudged now and then; yields to the window around it.
void AnimateBar(ProgressDisplay& bar, const QString& caption, int pollCount, int startValue,
                int jobCount);

// The last line of a program's output, without the spaces around it; empty when it wrote none.
QString LastLine(const QString& output);

// The bar after the wait for a program: its caption again, or "Progress Bar" without one.
void ShowCaption(ProgressDisplay& bar, const QString& caption);

// The value returned when the program could not be started: always negative.
int StartFailureCode(int errorNumber);

// Starts the program with its arguments (never through a shell), keeps the window alive while
// it runs, polling about every 100 ms, animates the bar when one is given, and returns the
// program's exit code. When errorLine is given it receives the last line the program wrote to
// its error output, or a description of why it could not be started or stopped abnormally;
// errorOutput, when given, receives all of that output.
int RunAndWait(const QString& program, const QStringList& arguments, std::optional<int> windowStyle,
               ProgressDisplay* bar, const QString& caption, int startValue, int jobCount,
               QString* errorLine = nullptr, QString* errorOutput = nullptr);

}  // namespace runner
