#include "convert/inflightjobs.h"

#include <QThread>

namespace inflight {

#ifndef BRINDLEWICK_MAX_JOBS
#define BRINDLEWICK_MAX_JOBS 0
#endif

int JobsAtOnce(int processors, int buildLimit, const QByteArray& environmentValue) {
    // A machine with more processors than that is given what the engine takes; asked for more,
    // it would refuse to start, and every file would convert in a process of its own.
    int jobs = processors < kMaxJobsAtOnce ? processors : kMaxJobsAtOnce;
    if (buildLimit > 0 && buildLimit < jobs) {
        jobs = buildLimit;
    }
    bool isNumber = false;
    const int wanted = environmentValue.trimmed().toInt(&isNumber);
    if (isNumber && wanted > 0 && wanted < jobs) {
        jobs = wanted;
    }
    return jobs < 1 ? 1 : jobs;
}

int JobsAtOnce() {
    // Qt counts the processors this process may run on, so "taskset -c 0" gives 1.
    return JobsAtOnce(QThread::idealThreadCount(), BRINDLEWICK_MAX_JOBS, qgetenv(kJobsVariable));
}

}  // namespace inflight

void InFlightJobs::lowerLimit(int limit) {
    if (limit >= 1 && limit < m_limit) {
        m_limit = limit;
    }
}

bool InFlightJobs::mayStart(const QString& outputKey) const {
    if (!hasRoom()) {
        return false;
    }
    for (const QString& output : m_outputs) {
        if (output == outputKey) {
            return false;
        }
    }
    return true;
}

void InFlightJobs::started(int position, const QString& outputKey) {
    m_outputs.insert(position, outputKey);
}
