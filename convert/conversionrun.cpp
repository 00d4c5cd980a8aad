#include "convert/conversionrun.h"

#include <QCoreApplication>
#include <cmath>
#include <optional>

#include "app/apptitle.h"
#include "app/busystate.h"
#include "app/desktop.h"
#include "app/failure.h"
#include "app/guard.h"
#include "convert/jobplan.h"
#include "convert/outputlocation.h"
#include "convert/progressdisplay.h"
#include "convert/provisioning.h"
#include "convert/runner.h"
#include "joblist/joblistmodel.h"
#include "shell/fileinfo.h"
#include "shell/pathhelpers.h"

namespace {

void Yield() {
    QCoreApplication::processEvents();
}

// What nconvert said about input, one entry per line "nconvert: INPUT: text", without that
// prefix. The whole input is matched, so a path holding a line break or the word "warning"
// cannot cut a line short or pass for another.
QStringList ConverterLines(const QString& errorOutput, const QString& input) {
    const QString marker = QStringLiteral("nconvert: ") + input + QStringLiteral(": ");
    QStringList lines;
    for (qsizetype at = errorOutput.indexOf(marker); at >= 0;
         at = errorOutput.indexOf(marker, at + 1)) {
        if (at > 0 && errorOutput[at - 1] != u'\n') {
            continue;
        }
        const qsizetype start = at + marker.size();
        const qsizetype end = errorOutput.indexOf(u'\n', start);
        lines << errorOutput.mid(start, end < 0 ? -1 : end - start).trimmed();
    }
    return lines;
}

const QString kWarningPrefix = QStringLiteral("warning: ");

QStringList ConverterWarnings(const QStringList& lines) {
    QStringList warnings;
    for (const QString& line : lines) {
        if (line.startsWith(kWarningPrefix)) {
            warnings << line.mid(kWarningPrefix.size());
        }
    }
    return warnings;
}

// The converter's reason for a failure: its last line about the input that is no warning.
// Without one, the last line it wrote at all (or why it could not run), else what its exit
// code says.
QString FailureReason(const QStringList& lines, const QString& errorLine, int exitCode) {
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->startsWith(kWarningPrefix)) {
            return *line;
        }
    }
    if (!errorLine.isEmpty()) {
        return errorLine;
    }
    return exitCode != 0 ? QStringLiteral("the converter ended with code %1").arg(exitCode)
                         : QStringLiteral("the converter wrote no PDF");
}

}  // namespace

ConversionRun::ConversionRun(JobListModel& jobs, const OutputLocation& output, ProgressDisplay& bar,
                             BusyState& busy, Desktop& desktop,
                             std::function<void()> showBusyPointer)
    : m_jobs(jobs),
      m_output(output),
      m_bar(bar),
      m_busy(busy),
      m_desktop(desktop),
      m_showBusyPointer(std::move(showBusyPointer)) {}

void ConversionRun::PushButton2_Click() {
    Guard guard(QStringLiteral("Marrowgate2021/08/31.Form1.PushButton2_Click"), m_desktop);
    if (guard.test(100, [&] { return m_converting; })) {
        return;
    }
    guard.run(102, [&] { m_converting = true; });

    if (guard.test(104, [&] { return m_jobs.count() == 0; })) {
        guard.run(164, [&] {
            m_desktop.showMessage(ApplicationTitle(), QStringLiteral("No files added."));
        });
    } else if (!guard.test(106, [&] {
                   return files::IsFolder(m_output.folderText()) || m_output.option2Selected();
               })) {
        guard.run(162, [&] {
            m_desktop.showMessage(
                ApplicationTitle(),
                QStringLiteral("Folder does not exist. Please select another folder."));
        });
    } else {
        RunReport report;
        convertAll(guard, report);
        finish(guard, report);
    }
    guard.run(166, [&] { m_converting = false; });
}

void ConversionRun::convertAll(Guard& guard, RunReport& report) {
    // The window stays busy for the whole run, so rows cannot be removed under it.
    std::optional<BusyState::Scope> busy;
    guard.run(108, [&] {
        busy.emplace(m_busy);
        m_showBusyPointer();
    });
    m_stopRequested = false;
    m_jobsRunning = true;
    emit runStarted(m_jobs.count());
    QByteArray converter;
    guard.run(114, [&] { converter = provisioning::ConverterBytes(); });
    // A converter that could not be put in place (or was refused) is never run or removed.
    m_converterProblem = QStringLiteral("the converter could not be prepared");
    guard.run(116, [&] {
        m_converterPath = provisioning::ConverterPath();
        try {
            m_converterHold = provisioning::WriteFileIfMissing(converter, m_converterPath);
        } catch (const Failure& failure) {
            m_converterProblem += QStringLiteral(": ") + failure.description();
            throw;
        }
        m_converterProblem.clear();
    });

    m_writtenBy.clear();
    int jobCount = 0;
    guard.run(118, [&] { jobCount = m_jobs.count(); });
    report.jobCount = jobCount;
    Job job;
    for (int position = 1; position <= jobCount; ++position) {
        if (m_stopRequested) {
            report.notConverted = rowsFrom(position, jobCount);
            break;
        }
        convertOne(guard, position, job, report);
        emit runProgress(position, jobCount);
    }
    // Another window's run may still be using the converter; then it stays for that run.
    guard.run(152, [&] { m_converterHold.DeleteIfUnused(); });
    guard.run(154, [&] { busy.reset(); });
}

void ConversionRun::convertOne(Guard& guard, int position, Job& job, RunReport& report) {
    guard.run(120, [&] { job.input = m_jobs.textOfRow(position); });
    guard.run(122, [&] { m_bar.setValue(double(position) / m_jobs.count() * 100.0); });
    guard.run(
        124, [&] { m_bar.setText(QStringLiteral("Processing: ") + paths::FileNameOf(job.input)); });
    guard.run(126, [&] { Yield(); });
    guard.run(128, [&] { m_showBusyPointer(); });
    // The option is read afresh for every job: a change during the run applies to the rest.
    const auto planOutput = [&](jobplan::Destination destination) {
        job.output = jobplan::OutputPath(job.input, destination, m_output.folderText());
        job.nextToOriginal = destination == jobplan::Destination::SourceFolder;
    };
    if (guard.test(130, [&] { return m_output.option1Selected(); })) {
        guard.run(132, [&] { planOutput(jobplan::Destination::OutputFolder); });
    } else if (guard.test(134, [&] { return m_output.option2Selected(); })) {
        guard.run(136, [&] { planOutput(jobplan::Destination::SourceFolder); });
    }
    // The earlier PDF is not deleted here: the converter replaces it only with a complete one.
    guard.run(140, [&] { Yield(); });
    guard.run(144, [&] {
        job.commandLine = jobplan::CommandLineText(m_converterPath, job.output, job.input);
        m_lastCommandLine = job.commandLine;
    });
    guard.run(146, [&] { runConverter(job, report); });
    guard.run(148, [&] { Yield(); });
}

void ConversionRun::runConverter(const Job& job, RunReport& report) {
    if (files::IsSameFile(job.input, job.output)) {
        report.failures.append(
            {job.input, QStringLiteral("its PDF would replace the file itself")});
        return;
    }
    if (!m_converterProblem.isEmpty()) {
        report.failures.append({job.input, m_converterProblem});
        return;
    }
    // A process argument ends at its first NUL, so such a path would name another file.
    if (job.input.contains(QChar(0)) || job.output.contains(QChar(0))) {
        report.failures.append({job.input, QStringLiteral("the path holds a NUL character")});
        return;
    }
    QString errorLine;
    QString errorOutput;
    const int exitCode = runner::RunAndWait(
        m_converterPath, jobplan::ConverterArguments(job.output, job.input), 0, &m_bar,
        m_bar.text(), int(std::lround(m_bar.value())), m_jobs.count(), &errorLine, &errorOutput);
    const QStringList lines = ConverterLines(errorOutput, job.input);
    if (exitCode != 0 || !files::FileExists(job.output)) {
        report.failures.append({job.input, FailureReason(lines, errorLine, exitCode)});
        return;
    }
    if (const QStringList warnings = ConverterWarnings(lines); !warnings.isEmpty()) {
        report.warned.append({job.input, warnings});
    }
    const auto earlier = m_writtenBy.constFind(job.output);
    if (earlier == m_writtenBy.constEnd()) {
        report.written.append({job.output, job.nextToOriginal});
    } else if (earlier.value() != job.input) {
        report.replacements.append({job.output, earlier.value(), job.input});
    }
    m_writtenBy.insert(job.output, job.input);
}

QStringList ConversionRun::rowsFrom(int position, int jobCount) const {
    QStringList rows;
    for (int row = position; row <= jobCount && row <= m_jobs.count(); ++row) {
        rows << m_jobs.textOfRow(row);
    }
    return rows;
}

void ConversionRun::finish(Guard& guard, const RunReport& report) {
    guard.run(156, [&] { m_bar.setValue(0); });
    guard.run(158, [&] { m_bar.setText(QStringLiteral("Progress Bar")); });
    m_jobsRunning = false;
    emit runEnded(report);
    guard.run(160, [&] { ShowRunReport(m_desktop, ApplicationTitle(), report); });
}
