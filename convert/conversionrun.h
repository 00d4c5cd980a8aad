#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

#include "convert/provisioning.h"
#include "convert/runreport.h"

class BusyState;
class Desktop;
class Guard;
class JobListModel;
class OutputLocation;
class ProgressDisplay;

// "Start Converting To PDF": converts every row of the job list in order, one converter
// process at a time, while the window stays responsive.
//
// Around the jobs the run tells the rest of the program how it goes (runStarted, runProgress,
// runEnded), and it takes a request to stop: the request is looked at before each job is
// started, so the jobs already under way end as usual and the rest are listed as not converted.
class ConversionRun : public QObject {
    Q_OBJECT
public:
    ConversionRun(JobListModel& jobs, const OutputLocation& output, ProgressDisplay& bar,
                  BusyState& busy, Desktop& desktop, std::function<void()> showBusyPointer);

    void PushButton2_Click();

    bool converting() const { return m_converting; }
    // From runStarted to runEnded: jobs are being converted (the checks and the final message
    // are not part of it).
    bool jobsRunning() const { return m_jobsRunning; }
    // No further job is started in this run; the one under way is finished.
    void requestStop() { m_stopRequested = true; }
    bool stopRequested() const { return m_stopRequested; }
    // The command line of the latest job, as it would be typed.
    const QString& lastCommandLine() const { return m_lastCommandLine; }

signals:
    // The checks passed; jobCount files are about to be converted.
    void runStarted(int jobCount);
    // finishedJobs of jobCount have ended, converted or not.
    void runProgress(int finishedJobs, int jobCount);
    // The last job has ended (or the run was stopped) and the converter is put away; sent
    // before the final message is shown.
    void runEnded(const RunReport& report);

private:
    struct Job {
        QString input;
        QString output;
        bool nextToOriginal = false;
        QString commandLine;
    };
    void convertAll(Guard& guard, RunReport& report);
    void convertOne(Guard& guard, int position, Job& job, RunReport& report);
    void runConverter(const Job& job, RunReport& report);
    // The rows from position to the last job of the run, as far as the list still has them.
    QStringList rowsFrom(int position, int jobCount) const;
    void finish(Guard& guard, const RunReport& report);

    JobListModel& m_jobs;
    const OutputLocation& m_output;
    ProgressDisplay& m_bar;
    BusyState& m_busy;
    Desktop& m_desktop;
    std::function<void()> m_showBusyPointer;

    bool m_converting = false;
    bool m_jobsRunning = false;
    bool m_stopRequested = false;
    QString m_converterPath;
    // Keeps the converter file from being deleted by another window's run while this one runs.
    provisioning::ConverterHold m_converterHold;
    // Why the converter cannot be run in this run; empty when it can.
    QString m_converterProblem;
    QString m_lastCommandLine;
    // Output path -> the input whose PDF is there now, for this run.
    QHash<QString, QString> m_writtenBy;
};
