#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "convert/engineclient.h"
#include "convert/inflightjobs.h"
#include "convert/jobresult.h"
#include "convert/outputkeys.h"

class ProgressDisplay;

// Hands a run's jobs to the converter's batch mode, several at once, and keeps the run going
// when that mode cannot be used. An engine that dies fails the jobs it had with the reason and
// is started again; after its second death, or when it cannot start at all, every remaining
// job runs the converter once for itself, as a single process that is waited for.
//
// Each job ends as one Finished, holding its result made where the converter's answer was
// read, so that the run judges both ways alike.
class JobDispatcher {
public:
    struct Finished {
        int position = 0;
        JobResult result;
    };
    // What a job run as a single process shows on the bar while it is waited for.
    struct BarWait {
        ProgressDisplay* bar = nullptr;
        QString caption;
        int startValue = 0;
        int jobCount = 0;
    };

    JobDispatcher(QString converterPath, int jobsAtOnce);
    ~JobDispatcher();
    JobDispatcher(const JobDispatcher&) = delete;
    JobDispatcher& operator=(const JobDispatcher&) = delete;

    // Starts the engine; jobs can be sent once it has started its interpreter.
    void start();
    // Whether another job may start: fewer jobs are in flight than the engine takes at once.
    // Always true once single processes are used.
    bool hasRoom() const { return !m_engine || m_inFlight.hasRoom(); }
    // Whether a job writing output can be sent now: the engine is ready, fewer jobs than it
    // takes are in flight and none of them writes the same PDF. Always true once single
    // processes are used.
    bool maySend(const QString& output) const;
    // Sends the job at this list position. With single processes it runs now, and has ended
    // when this returns.
    void send(int position, const QString& output, const QString& input, const BarWait& wait);
    // Waits up to the time given for jobs to end (or for the engine to be ready).
    void waitForNews(int milliseconds);
    // The jobs that ended since the last call, in the order they ended.
    QList<Finished> takeFinished();
    bool idle() const { return m_inFlight.isEmpty(); }
    // Ends the engine, once every job is answered; waits for it to be gone.
    void finish();
    // Tells a job run as a single process that the user wants the run stopped.
    void setStopCheck(std::function<bool()> stopWanted) { m_stopWanted = std::move(stopWanted); }
    // Ends the jobs in flight: the engine is asked to stop them, and ended outright when it
    // has not within seconds; each then ends as not converted. No job is sent after this.
    void stop();

    // The key of the file a PDF path leads to, as this dispatcher tells PDFs apart.
    QString outputKey(const QString& output) const { return m_outputKeys.keyOf(output); }

    bool usesEngine() const { return m_engine != nullptr; }
    qint64 engineProcessId() const { return m_engine ? m_engine->processId() : 0; }

private:
    void startEngine();
    void takeAnswers();
    void engineEnded();
    void jobEnded(int position, const Finished& finished);

    // Once stopping: ends the engine that is still converting after the grace time.
    void endStoppedEngine();

    const QString m_converterPath;
    std::function<bool()> m_stopWanted;
    bool m_stopping = false;
    QElapsedTimer m_sinceStop;
    const int m_jobsAtOnce;
    std::unique_ptr<EngineClient> m_engine;
    InFlightJobs m_inFlight;
    mutable OutputKeys m_outputKeys;
    int m_engineDeaths = 0;
    QList<Finished> m_finished;
};
