#pragma once

#include <QHash>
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
class ConversionRun {
public:
    ConversionRun(JobListModel& jobs, const OutputLocation& output, ProgressDisplay& bar,
                  BusyState& busy, Desktop& desktop, std::function<void()> showBusyPointer);

    void PushButton2_Click();

    bool converting() const { return m_converting; }
    // The command line of the latest job, as it would be typed.
    const QString& lastCommandLine() const { return m_lastCommandLine; }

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
    void finish(Guard& guard, const RunReport& report);

    JobListModel& m_jobs;
    const OutputLocation& m_output;
    ProgressDisplay& m_bar;
    BusyState& m_busy;
    Desktop& m_desktop;
    std::function<void()> m_showBusyPointer;

    bool m_converting = false;
    QString m_converterPath;
    // Keeps the converter file from being deleted by another window's run while this one runs.
    provisioning::ConverterHold m_converterHold;
    // Why the converter cannot be run in this run; empty when it can.
    QString m_converterProblem;
    QString m_lastCommandLine;
    // Output path -> the input whose PDF is there now, for this run.
    QHash<QString, QString> m_writtenBy;
};
