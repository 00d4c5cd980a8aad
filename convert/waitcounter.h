#pragma once

#include <QString>
#include <optional>

class ProgressDisplay;

// The bar's "Please wait.." counter while converters run: polls about every 100 ms are counted
// from the start of the most recent job; from the 50th on the bar shows its caption with the
// counter, and its value is nudged every 150 polls, never past the job's share of the bar.
namespace waitcounter {

inline constexpr int kPollMilliseconds = 100;
inline constexpr int kPollsBeforeCounter = 50;
inline constexpr int kPollsBetweenNudges = 150;

// The bar value set at a nudge poll, or nothing when this poll does not nudge.
std::optional<double> NudgedValue(int pollCount, int startValue, int jobCount);

// The bar text while waiting: the caption, ", " when it has one, and the counter.
QString WaitingText(const QString& caption, int pollCount);

// The bar after the wait: its caption again, or "Progress Bar" without one.
void ShowCaption(ProgressDisplay& bar, const QString& caption);

}  // namespace waitcounter

// The counter for one wait: a single converter process, or a run with several jobs in flight,
// counted for as long as any job is still converting.
class WaitCounter {
public:
    // The bar's text and value as the job started; the count starts again.
    void jobStarted(const QString& caption, int startValue);
    // Another file is named on the bar (the one named ended, this one still converts); the
    // count goes on.
    void showFile(ProgressDisplay& bar, const QString& caption);
    // One poll has passed with jobs still converting; yields to the window around its work.
    void poll(ProgressDisplay& bar, int jobCount);
    // No job is converting any more: the bar shows the caption again, if the counter showed.
    void jobsEnded(ProgressDisplay& bar);

private:
    QString m_caption;
    int m_startValue = 0;
    int m_polls = 0;
};
