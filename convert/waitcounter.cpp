/*
 * Drives the progress bar while converters run: WaitCounter keeps the latest job's caption, start
 * value and poll count, and each poll uses the waitcounter helpers to build the counter text and,
 * every 150 polls, a nudged bar value. jobStarted resets the count, showFile changes the caption
 * without resetting it, and jobsEnded brings the caption back.
 */
#include "convert/waitcounter.h"

#include <cmath>

#include "convert/progressdisplay.h"
#include "ground/yield.h"

namespace waitcounter {

std::optional<double> NudgedValue(int pollCount, int startValue, int jobCount) {
    const int sinceCounter = pollCount - kPollsBeforeCounter;
    // A run whose list was emptied meanwhile has no share per job to nudge by.
    if (sinceCounter < 0 || sinceCounter % kPollsBetweenNudges != 0 || jobCount == 0) {
        return std::nullopt;
    }
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    const double share = 100.0 / jobCount;
    // Example: with 4 jobs the share is 25 and the step is nearbyint(2.5) = 2; from startValue 10
    // the limit is 33, so poll 50 gives 10, poll 200 gives 12, and so on until 33 caps the value.
    const double step = std::nearbyint(share / 10.0);
    const double limit = std::nearbyint(share + startValue - step);
    const double candidate = double(sinceCounter) / kPollsBetweenNudges * step + startValue;
    return candidate >= limit ? limit : candidate;
}

QString WaitingText(const QString& caption, int pollCount) {
    QString text = caption;
    if (!caption.isEmpty()) {
        text += QStringLiteral(", ");
    }
    // The counter reads 0 at the 50th poll, which is the first poll that shows it.
    return text + QStringLiteral("Please wait.. ") +
           QString::number(pollCount - kPollsBeforeCounter);
}

void ShowCaption(ProgressDisplay& bar, const QString& caption) {
    bar.setText(caption.isEmpty() ? QStringLiteral("Progress Bar") : caption);
}

}  // namespace waitcounter

void WaitCounter::jobStarted(const QString& caption, int startValue) {
    m_caption = caption;
    m_startValue = startValue;
    m_polls = 0;
}

void WaitCounter::showFile(ProgressDisplay& bar, const QString& caption) {
    m_caption = caption;
    bar.setText(m_polls >= waitcounter::kPollsBeforeCounter
                    ? waitcounter::WaitingText(m_caption, m_polls)
                    : m_caption);
}

void WaitCounter::poll(ProgressDisplay& bar, int jobCount) {
    ++m_polls;
    YieldToWindow();
    if (m_polls >= waitcounter::kPollsBeforeCounter) {
        YieldToWindow();
        bar.setText(waitcounter::WaitingText(m_caption, m_polls));
        if (const auto value = waitcounter::NudgedValue(m_polls, m_startValue, jobCount)) {
            bar.setValue(*value);
        }
        YieldToWindow();
    }
    YieldToWindow();
}

void WaitCounter::jobsEnded(ProgressDisplay& bar) {
    if (m_polls >= waitcounter::kPollsBeforeCounter) {
        waitcounter::ShowCaption(bar, m_caption);
    }
    m_polls = 0;
}
