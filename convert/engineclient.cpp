#include "convert/engineclient.h"

#include <QDeadlineTimer>
#include <QFile>
#include <cstring>

#include "convert/runner.h"
#include "converter/engineprotocol.h"
#include "ground/yield.h"

namespace {

// Starting the interpreter takes well under a second; an engine silent for this long is
// stuck, or is a converter that has no batch mode and waits for something else.
constexpr int kGreetingLimitMs = 30 * 1000;
// Answers are a few short lines; more than this unanswered means the stream is not answers.
constexpr qsizetype kMaxPendingBytes = 1024 * 1024;
// Enough of the engine's error output to name why it ended.
constexpr qsizetype kKeptErrorBytes = 4096;

}  // namespace

EngineClient::~EngineClient() {
    stopProcess();
}

void EngineClient::stopProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        // A stopped engine ends its jobs and removes what they made; one that does not stop
        // is ended outright, and its jobs then clean up by themselves.
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(1000);
        }
    }
}

void EngineClient::start(const QString& program, int jobs) {
    m_state = State::Starting;
    m_sinceStart.start();
    m_process.start(program,
                    {QStringLiteral("--batch"), QStringLiteral("--jobs"), QString::number(jobs)});
    if (!m_process.waitForStarted(-1)) {
        endWith(QStringLiteral("it could not be started: ") + m_process.errorString());
    }
}

bool EngineClient::send(const QString& id, const QString& output, const QString& input) {
    const QByteArray fields[] = {id.toUtf8(), QFile::encodeName(output), QFile::encodeName(input)};
    QByteArray request;
    for (const QByteArray& field : fields) {
        if (field.contains('\0')) {
            return false;
        }
        request += field + '\0';
    }
    m_process.write(request);
    // Hands the bytes to the pipe now rather than at the next wait, so the job starts at once.
    m_process.waitForBytesWritten(0);
    m_unanswered.insert(id);
    return true;
}

void EngineClient::waitForNews(int milliseconds) {
    if (m_state != State::Starting && m_state != State::Ready) {
        return;
    }
    if (m_state == State::Starting) {
        milliseconds =
            qMin(milliseconds, int(qMax<qint64>(0, kGreetingLimitMs - m_sinceStart.elapsed())));
    }
    // Window events handled since the last call may have read the pipe already.
    if (m_process.bytesAvailable() == 0 && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(milliseconds);
    }
    takeOutput();
    if (m_state == State::Starting && m_sinceStart.hasExpired(kGreetingLimitMs)) {
        endWith(QStringLiteral("it did not start within %1 s").arg(kGreetingLimitMs / 1000));
    }
}

QList<EngineClient::Answer> EngineClient::takeAnswers() {
    QList<Answer> answers;
    answers.swap(m_answers);
    return answers;
}

void EngineClient::finish(int milliseconds) {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel();
        const QDeadlineTimer deadline(milliseconds);
        while (!deadline.hasExpired() && !m_process.waitForFinished(100)) {
            YieldToWindow();
        }
    }
    m_state = State::Ended;
    stopProcess();
}

void EngineClient::stopJobs() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
    }
}

void EngineClient::takeOutput() {
    m_received += m_process.readAllStandardOutput();
    m_errorOutput += m_process.readAllStandardError();
    if (m_errorOutput.size() > kKeptErrorBytes) {
        m_errorOutput = m_errorOutput.right(kKeptErrorBytes);
    }
    if (m_state == State::Starting && readGreeting()) {
        m_state = State::Ready;
    }
    if (m_state == State::Ready) {
        Answer answer;
        while (readAnswer(answer)) {
            m_answers << answer;
        }
    }
    if (!m_malformed && m_received.size() > kMaxPendingBytes) {
        m_malformed = true;
    }
    if (m_malformed) {
        endWith(QStringLiteral("it answered in a form the program does not understand"));
    } else if (m_process.state() == QProcess::NotRunning && m_state != State::Ended) {
        noteEnd();
    }
}

std::string_view EngineClient::received() const {
    return std::string_view(m_received.constData(), size_t(m_received.size()));
}

bool EngineClient::readGreeting() {
    size_t used = 0;
    int jobs = 0;
    const nconvert::Decoded decoded = nconvert::DecodeGreeting(received(), used, jobs);
    m_malformed = decoded == nconvert::Decoded::Malformed;
    if (decoded != nconvert::Decoded::Whole) {
        return false;
    }
    m_jobsAtOnce = jobs;
    m_received.remove(0, qsizetype(used));
    return true;
}

bool EngineClient::readAnswer(Answer& answer) {
    size_t used = 0;
    std::string id;
    const nconvert::Decoded decoded = nconvert::DecodeResult(received(), used, id, answer.outcome);
    if (decoded == nconvert::Decoded::Whole) {
        answer.id = QString::fromStdString(id);
        m_malformed = !m_unanswered.remove(answer.id);
    } else {
        m_malformed = decoded == nconvert::Decoded::Malformed;
    }
    if (decoded != nconvert::Decoded::Whole || m_malformed) {
        return false;
    }
    m_received.remove(0, qsizetype(used));
    return true;
}

void EngineClient::noteEnd() {
    QString how;
    if (m_process.error() == QProcess::FailedToStart) {
        how = QStringLiteral("it could not be started: ") + m_process.errorString();
    } else if (m_process.exitStatus() == QProcess::CrashExit) {
        const int signal = m_process.exitCode();
        how = QStringLiteral("ended by signal %1 (%2)")
                  .arg(signal)
                  .arg(QString::fromLocal8Bit(::strsignal(signal)));
    } else {
        how = QStringLiteral("ended with code %1").arg(m_process.exitCode());
        if (const QString line = runner::LastLine(QString::fromLocal8Bit(m_errorOutput));
            !line.isEmpty()) {
            how += QStringLiteral(": ") + line;
        }
    }
    endWith(how);
}

void EngineClient::endWith(const QString& reason) {
    m_state = State::Ended;
    m_endReason = reason;
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}
