#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>

#include "converter/engineprotocol.h"

// The window's end of the converter's batch mode ("nconvert --batch"): one process that starts
// the PostScript interpreter once and then converts the jobs it is sent, several at once.
// Requests and answers are NUL-ended fields, written and read by the converter's own protocol
// code (converter/engineprotocol.h).
// Nothing here blocks for long: waitForNews() waits at most the time it is given.
class EngineClient {
public:
    enum class State { NotStarted, Starting, Ready, Ended };

    struct Answer {
        QString id;
        nconvert::JobOutcome outcome;
    };

    EngineClient() = default;
    // An engine still running is asked to stop its jobs (they remove what they made).
    ~EngineClient();
    EngineClient(const EngineClient&) = delete;
    EngineClient& operator=(const EngineClient&) = delete;

    // Starts program --batch --jobs jobs; the engine is Ready once its greeting has arrived.
    void start(const QString& program, int jobs);
    State state() const { return m_state; }
    // How many jobs the engine said it converts at once.
    int jobsAtOnce() const { return m_jobsAtOnce; }
    qint64 processId() const { return m_process.processId(); }

    // Sends a job to a Ready engine. False, sending nothing, when a field holds a NUL (which
    // would end it early and shift every field after it).
    bool send(const QString& id, const QString& output, const QString& input);
    // Waits up to the time given for the greeting, answers or the engine's end, and takes in
    // what arrived. Returns at once when something had already arrived.
    void waitForNews(int milliseconds);
    // The answers received since the last call, in the order they came.
    QList<Answer> takeAnswers();
    // Why the engine Ended without being asked to: it did not start, it died, it said
    // something the protocol does not allow, or it took too long to start.
    const QString& endReason() const { return m_endReason; }

    // Closes the engine's input, which ends it once it has answered every job, and waits for
    // that up to the time given; an engine still running then is stopped.
    void finish(int milliseconds);
    // Asks the engine to stop the jobs it is converting (SIGTERM): each is answered as stopped,
    // and the engine then ends. Returns at once.
    void stopJobs();
    // Ends the engine outright (its jobs stop and clean up by themselves), waiting for it a
    // moment at most.
    void abandon(const QString& reason) { endWith(reason); }

private:
    void takeOutput();
    bool readGreeting();
    // One whole answer from the bytes received; false when more bytes are needed or they do
    // not form an answer from this engine (then m_malformed is set).
    bool readAnswer(Answer& answer);
    std::string_view received() const;
    void noteEnd();
    void endWith(const QString& reason);
    // Asks a running engine to stop, and ends it outright when it does not within seconds.
    void stopProcess();

    QProcess m_process;
    State m_state = State::NotStarted;
    int m_jobsAtOnce = 0;
    QElapsedTimer m_sinceStart;
    QByteArray m_received;
    QByteArray m_errorOutput;
    QList<Answer> m_answers;
    // The ids sent and not yet answered; an answer for any other id is not believed.
    QSet<QString> m_unanswered;
    bool m_malformed = false;
    QString m_endReason;
};
