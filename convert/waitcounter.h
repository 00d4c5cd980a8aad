#pragma once

#include <QString>

class ProgressDisplay;

// The bar's "Please wait.." counter for a run with several jobs in flight. Polls are counted
// from the start of the most recent job for as long as any job is still converting; from the
// 50th on the bar shows the counter and its value is nudged, as while the runner waits for a
// single converter process.
class WaitCounter {
public:
    // The bar's text and value as the job started; the count starts again.
    void jobStarted(const QString& caption, int startValue);
    // One poll has passed with jobs still converting.
    void poll(ProgressDisplay& bar, int jobCount);
    // No job is converting any more: the bar shows the caption again.
    void jobsEnded(ProgressDisplay& bar);

private:
    QString m_caption;
    int m_startValue = 0;
    int m_polls = 0;
};
