/*
 * Hands a run's jobs to one EngineClient and, while no engine is held, runs the converter once per
 * job instead. send either gives a job to the engine and records it in m_inFlight under its output
 * key, or runs the converter to its end and queues the result at once. waitForNews pumps the
 * engine, turns its answers into Finished entries and reacts when the engine has ended. A job
 * leaves m_inFlight only through jobEnded, so the in-flight set and m_finished change together.
 * Callers start, then alternate maySend/send with waitForNews/takeFinished, and end with finish;
 * stop may come at any point.
 */
#include "convert/jobdispatcher.h"

#include "convert/jobplan.h"
#include "convert/runner.h"

namespace {

// After this many deaths the engine is not trusted with the rest of the run.
constexpr int kEngineDeathsBeforeSingleProcesses = 2;
// An engine with no job left ends within milliseconds; this bounds a stuck one.
constexpr int kEngineEndLimitMs = 10 * 1000;

}  // namespace

// m_inFlight is declared after m_jobsAtOnce, so it is built from the value already raised to at
// least 1.
JobDispatcher::JobDispatcher(QString converterPath, int jobsAtOnce)
    : m_converterPath(std::move(converterPath)),
      m_jobsAtOnce(jobsAtOnce < 1 ? 1 : jobsAtOnce),
      m_inFlight(m_jobsAtOnce) {}

JobDispatcher::~JobDispatcher() = default;

void JobDispatcher::start() {
    startEngine();
}

void JobDispatcher::startEngine() {
    m_engine = std::make_unique<EngineClient>();
    m_engine->start(m_converterPath, m_jobsAtOnce);
    // An engine that cannot even start ends here; it never greeted, so engineEnded drops it
    // without counting a death, and single processes take over.
    if (m_engine->state() == EngineClient::State::Ended) {
        engineEnded();
    }
}

bool JobDispatcher::maySend(const QString& output) const {
    // Without an engine nothing limits jobs, since each single process runs to its end inside
    // send.
    if (!m_engine) {
        return true;
    }
    // While the engine is still Starting this is false, so jobs wait for its greeting.
    return m_engine->state() == EngineClient::State::Ready &&
           m_inFlight.mayStart(m_outputKeys.keyOf(output));
}

void JobDispatcher::send(int position, const QString& output, const QString& input,
                         const BarWait& wait) {
    if (!m_engine) {
        // The variable set for the process asks the converter to write its outcome on standard
        // output, which SingleProcessResult then decodes; the stop check lets the user end the
        // wait.
        runner::ProcessOutput printed;
        const int exitCode = runner::RunAndWait(
            m_converterPath, jobplan::ConverterArguments(output, input), 0, wait.bar, wait.caption,
            wait.startValue, wait.jobCount, &printed,
            {QString::fromLatin1(nconvert::kResultOnStdoutVariable) + QStringLiteral("=1")},
            m_stopWanted);
        m_finished << Finished{
            position, SingleProcessResult(exitCode, printed.standardOutput, printed.errorLine)};
        return;
    }
    // The job's id is its list position as decimal text, which takeAnswers turns back with toInt.
    // A job refused here never enters m_inFlight and is failed at once.
    if (!m_engine->send(QString::number(position), output, input)) {
        m_finished << Finished{position,
                               RunFailure(QStringLiteral("the path holds a NUL character"))};
        return;
    }
    // Keyed by output key, so mayStart refuses a second job writing the same file until this one
    // ends.
    m_inFlight.started(position, m_outputKeys.keyOf(output));
}

void JobDispatcher::stop() {
    m_stopping = true;
    // endStoppedEngine measures the grace time from this moment on each waitForNews.
    m_sinceStop.start();
    if (m_engine) {
        m_engine->stopJobs();
    }
}

void JobDispatcher::endStoppedEngine() {
    // Acts only when jobs are still in flight after runner::kStopGraceMs; once the engine has
    // Ended, engineEnded fails those jobs as stopped because m_stopping is set.
    if (m_stopping && m_engine && !m_inFlight.isEmpty() &&
        m_sinceStop.hasExpired(runner::kStopGraceMs)) {
        m_engine->abandon(QStringLiteral("converting was stopped"));
    }
}

void JobDispatcher::waitForNews(int milliseconds) {
    if (!m_engine) {
        return;
    }
    endStoppedEngine();
    m_engine->waitForNews(milliseconds);
    takeAnswers();
    // Repeated on every call; lowerLimit only lowers, so an engine offered 8 that said 4 keeps the
    // limit at 4.
    if (m_engine->state() == EngineClient::State::Ready) {
        m_inFlight.lowerLimit(m_engine->jobsAtOnce());
    } else if (m_engine->state() == EngineClient::State::Ended) {
        engineEnded();
    }
}

QList<JobDispatcher::Finished> JobDispatcher::takeFinished() {
    QList<Finished> finished;
    // Swapping empties m_finished, so each Finished is handed out once.
    finished.swap(m_finished);
    return finished;
}

void JobDispatcher::finish() {
    // Without an engine there is nothing to wait for; single processes ended inside send.
    if (m_engine) {
        m_engine->finish(kEngineEndLimitMs);
    }
}

void JobDispatcher::takeAnswers() {
    for (const EngineClient::Answer& answer : m_engine->takeAnswers()) {
        const int position = answer.id.toInt();
        jobEnded(position, {position, ConverterResult(answer.outcome)});
    }
}

void JobDispatcher::engineEnded() {
    // Only an engine that greeted can have had jobs; one that never did is no batch engine
    // (an older converter left in the temporary folder, say), and single processes take over.
    const bool hadStarted = m_engine->jobsAtOnce() > 0;
    // When stopping, jobs in flight fail as stopped and the engine is dropped without a restart.
    if (m_stopping) {
        for (const int position : m_inFlight.positions()) {
            jobEnded(position, {position, RunFailure(QStringLiteral("converting was stopped"))});
        }
    } else if (hadStarted) {
        const QString reason = QStringLiteral("the conversion engine stopped unexpectedly (") +
                               m_engine->endReason() + u')';
        for (const int position : m_inFlight.positions()) {
            jobEnded(position, {position, RunFailure(reason)});
        }
        // First death: m_engineDeaths becomes 1, below 2, so a fresh engine starts with an empty
        // in-flight set; second death: 2, so the engine is dropped for the rest of the run.
        if (++m_engineDeaths < kEngineDeathsBeforeSingleProcesses) {
            startEngine();
            return;
        }
    }
    // A null m_engine switches maySend, hasRoom and send to single processes from here on.
    m_engine.reset();
}

void JobDispatcher::jobEnded(int position, const Finished& finished) {
    m_inFlight.ended(position);
    m_finished << finished;
}
