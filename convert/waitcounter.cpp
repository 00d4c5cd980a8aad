#include "convert/waitcounter.h"

#include "convert/progressdisplay.h"
#include "convert/runner.h"

void WaitCounter::jobStarted(const QString& caption, int startValue) {
    m_caption = caption;
    m_startValue = startValue;
    m_polls = 0;
}

void WaitCounter::poll(ProgressDisplay& bar, int jobCount) {
    ++m_polls;
    runner::AnimateBar(bar, m_caption, m_polls, m_startValue, jobCount);
}

void WaitCounter::jobsEnded(ProgressDisplay& bar) {
    if (m_polls >= runner::kPollsBeforeCounter) {
        runner::ShowCaption(bar, m_caption);
    }
    m_polls = 0;
}
