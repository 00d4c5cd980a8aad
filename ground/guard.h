#pragma once

#include <QString>
#include <exception>
#include <utility>

#include "ground/failure.h"

// Shows the "Application Error" box; the window's implementation goes through the dialogs.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    virtual void showErrorReport(const QString& text) = 0;
};

// The report's exact text: description, the location line, a blank line and the request.
QString ErrorReportText(const QString& description, const QString& tag, int line);

// Runs the numbered statements of one command. A statement that fails is reported with the
// command's tag and the statement's line, and the command goes on with its next statement;
// nothing ever leaves the command. Each command run owns its own guard, so a guarded
// procedure called from another reports under its own tag.
class Guard {
public:
    Guard(QString tag, ErrorReporter& reporter) : m_tag(std::move(tag)), m_reporter(reporter) {}

    // Returns true when the statement completed, false when it failed and was reported.
    template <class Statement>
    bool run(int line, Statement&& statement) {
        m_currentLine = line;
        try {
            std::forward<Statement>(statement)();
            return true;
        } catch (const Failure& failure) {
            report(failure.description());
        } catch (const std::exception& failure) {
            report(QString::fromLocal8Bit(failure.what()));
        }
        return false;
    }

    // A numbered test. When the test itself fails, execution resumes with the statement that
    // follows it, which is the first one the test governs: so a failed test counts as true.
    template <class Condition>
    bool test(int line, Condition&& condition) {
        bool result = true;
        run(line, [&] { result = std::forward<Condition>(condition)(); });
        return result;
    }

    int currentLine() const { return m_currentLine; }
    const QString& tag() const { return m_tag; }
    ErrorReporter& reporter() const { return m_reporter; }

private:
    void report(const QString& description);

    QString m_tag;
    ErrorReporter& m_reporter;
    int m_currentLine = 0;
};
