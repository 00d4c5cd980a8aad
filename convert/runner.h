#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ProgressDisplay;

namespace runner {

// The exit code RunAndWait gives for a program that crashed.
inline constexpr int kCrashExitCode = 255;

// The last line of a program's output, without the spaces around it; empty when it wrote none.
QString LastLine(const QString& output);

// What a caller may want of the program besides its exit code.
struct ProcessOutput {
    // The last line the program wrote to its error output, or a description of why it could
    // not be started or stopped abnormally.
    QString errorLine;
    // Everything it wrote to its standard output (otherwise that goes nowhere).
    QByteArray standardOutput;
};

// How long a program asked to stop (SIGTERM) has to end before it is killed, and how long a
// killed one is waited for before it is left behind (a process the kernel cannot end yet, in
// a read from a disk that stopped answering, say).
inline constexpr int kStopGraceMs = 3000;
inline constexpr int kKilledWaitMs = 1000;

// Starts the program with its arguments (never through a shell), with the environment's
// settings ("NAME=value") added to this process's, keeps the window alive while it runs,
// polling about every 100 ms, shows the bar's wait counter when a bar is given, and returns the
// program's exit code (negative when it could not be started). output, when given, receives
// what ProcessOutput holds. Once stopWanted says so, the program is asked to stop, then killed,
// then left behind, so that the wait ends within seconds. The window style is the caller's wish for
// the program's window; a converter run here is a console program without one, so it changes
// nothing.
int RunAndWait(const QString& program, const QStringList& arguments, std::optional<int> windowStyle,
               ProgressDisplay* bar, const QString& caption, int startValue, int jobCount,
               ProcessOutput* output = nullptr, const QStringList& environment = {},
               const std::function<bool()>& stopWanted = {});

}  // namespace runner
