#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include "converter/engineprotocol.h"

// How many jobs a conversion run keeps in flight, and which job may start next.
namespace inflight {

// The environment variable that lowers the number of jobs in flight (never raises it).
inline constexpr char kJobsVariable[] = "BRINDLEWICK_JOBS";

// The most jobs the converter's batch mode takes at once ("--jobs" from 1 to this).
inline constexpr int kMaxJobsAtOnce = nconvert::kMaxEngineJobs;

// processors, lowered to buildLimit when that is positive and to the environment's value when
// that is a positive whole number; at least 1 and at most kMaxJobsAtOnce.
int JobsAtOnce(int processors, int buildLimit, const QByteArray& environmentValue);

// The same for this process: the processors it may run on, the build's BRINDLEWICK_MAX_JOBS and
// the environment's BRINDLEWICK_JOBS.
int JobsAtOnce();

}  // namespace inflight

// The jobs of a run that are being converted, by list position, each with the PDF it writes.
// Two jobs writing one PDF never convert at once, so that the later in the list is the one
// whose PDF remains.
class InFlightJobs {
public:
    explicit InFlightJobs(int limit) : m_limit(limit < 1 ? 1 : limit) {}

    int limit() const { return m_limit; }
    // Lowers the limit (an engine may take fewer jobs at once than it was offered).
    void lowerLimit(int limit);
    int count() const { return int(m_outputs.size()); }
    bool isEmpty() const { return m_outputs.isEmpty(); }
    QList<int> positions() const { return m_outputs.keys(); }

    // Whether fewer jobs than the limit are in flight.
    bool hasRoom() const { return count() < m_limit; }
    // Whether a job writing to outputKey may start now: there is room and none of the jobs in
    // flight writes the same PDF.
    bool mayStart(const QString& outputKey) const;
    void started(int position, const QString& outputKey);
    void ended(int position) { m_outputs.remove(position); }

private:
    int m_limit;
    QHash<int, QString> m_outputs;
};
