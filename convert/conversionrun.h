#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "convert/jobdispatcher.h"
#include "convert/provisioning.h"
#include "convert/runreport.h"
#include "convert/waitcounter.h"

class BusyState;
class Desktop;
class Guard;
class JobListModel;
class OutputLocation;
class ProgressDisplay;

// "Start Converting To PDF": converts every row of the job list, while the window stays
// responsive. Jobs start in list order, each as a place for it frees up (as many jobs convert
// at once as the converter's batch engine takes); the bar shows the share of jobs ended, the
// one converting counted (so 100 only while the last one runs), and names a file converting, and
// the final message tells the jobs in list order. Two jobs that write one PDF convert one after the
// other, in list order.
//
// Around the jobs the run tells the rest of the program how it goes (runStarted, runProgress,
// runEnded), and it takes a request to stop: no further job starts, the jobs under way are
// ended (within seconds, whatever they wait for), and all of them are listed as not converted.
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
    // No further job is started in this run, and the ones under way are ended.
    void requestStop() { m_stopRequested = true; }
    bool stopRequested() const { return m_stopRequested; }
    // The command line of the latest job, as it would be typed.
    const QString& lastCommandLine() const { return m_lastCommandLine; }
    // Asked once a run: whether this system can wall conversions off from the user's files.
    // The kernel is asked unless a test answers instead.
    void setWallsCheck(std::function<bool()> check) { m_wallsCheck = std::move(check); }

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
        int position = 0;
        QString input;
        QString output;
        bool nextToOriginal = false;
        QString commandLine;
        // Why the job cannot be handed to the converter at all; empty when it can.
        QString refusal;
        // The bar's text and value as the job started, before any wait counter.
        QString caption;
        int startValue = 0;
    };
    // How a job ended.
    struct JobOutcome {
        QString input;
        QString output;
        bool nextToOriginal = false;
        JobResult result;
    };
    // The jobs of one run between their start and their end.
    struct JobsUnderWay {
        int count = 0;
        // The list position of the next job to start.
        int next = 1;
        // A job that has started (the bar names it) but waits for its place: the engine is
        // not ready yet, or a job in flight writes the same PDF.
        std::optional<Job> waiting;
        // Handed to the converter, by position.
        QHash<int, Job> inFlight;
        // Ended, by position.
        QMap<int, JobOutcome> outcomes;
        // Not converted because the user stopped the run: input by position.
        QMap<int, QString> stopped;
        bool stopping = false;
        // The job the bar names.
        int shownPosition = 0;
        WaitCounter counter;
        QDeadlineTimer poll;

        bool allStarted() const { return next > count; }
        int ended() const { return int(outcomes.size() + stopped.size()); }
    };
    void convertAll(Guard& guard, RunReport& report);
    void convertJobs(Guard& guard, JobDispatcher& dispatcher, int jobCount, RunReport& report);
    // The steps of a job up to its command line, done as it starts; the job then waits.
    void startNextJob(Guard& guard, JobsUnderWay& jobs);
    Job startJob(Guard& guard, int position, int endedJobs);
    // The bar's share: the files ended and the one converting now, of all the list's rows.
    double barValue(int endedJobs) const;
    QString refusal(const Job& job) const;
    // Whether the waiting job can be handed over now (or be refused without the converter).
    bool mayHandOver(const JobDispatcher& dispatcher, const JobsUnderWay& jobs) const;
    void handOverWaitingJob(Guard& guard, JobDispatcher& dispatcher, JobsUnderWay& jobs);
    // One poll while jobs convert: waits for news up to the end of the poll's 100 ms and, once
    // those have passed, moves the bar's wait counter on.
    void awaitJobs(JobDispatcher& dispatcher, JobsUnderWay& jobs);
    void collectFinishedJobs(JobDispatcher& dispatcher, JobsUnderWay& jobs);
    // Leaves every job not started yet, and the waiting one, unconverted and ends the ones in
    // flight.
    void stopJobs(JobDispatcher& dispatcher, JobsUnderWay& jobs);
    // When the job the bar names has ended while others still convert, the bar names the
    // earliest of those.
    void showJobStillConverting(JobsUnderWay& jobs);
    void jobEnded(int position, const JobOutcome& outcome, JobsUnderWay& jobs);
    // Shows in the job list how the file at position fared.
    void markOutcome(int position, const JobResult& result);
    JobOutcome judge(const Job& job, const JobResult& result) const;
    // The outcomes in list order, so that a later job for the same PDF is the one named. PDFs
    // are told apart as the dispatcher tells them apart.
    void addToReport(const QMap<int, JobOutcome>& outcomes, const JobDispatcher& dispatcher,
                     RunReport& report);
    void finish(Guard& guard, const RunReport& report);

    JobListModel& m_jobs;
    const OutputLocation& m_output;
    ProgressDisplay& m_bar;
    BusyState& m_busy;
    Desktop& m_desktop;
    std::function<void()> m_showBusyPointer;
    std::function<bool()> m_wallsCheck;

    bool m_converting = false;
    bool m_jobsRunning = false;
    bool m_stopRequested = false;
    QString m_converterPath;
    // Keeps the converter file from being deleted by another window's run while this one runs.
    provisioning::ConverterHold m_converterHold;
    // The converter's bytes in memory, when TEMP does not let programs run.
    provisioning::MemoryCopy m_converterCopy;
    // Where the converter is run from: its path, or its memory copy's.
    QString m_converterToRun;
    // Why the converter cannot be run in this run; empty when it can.
    QString m_converterProblem;
    QString m_lastCommandLine;
    // The key of an output (JobDispatcher::outputKey) -> the input whose PDF is there now, for
    // this run.
    QHash<QString, QString> m_writtenBy;
};
