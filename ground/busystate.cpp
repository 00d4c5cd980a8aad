/*
 * Signals busyChanged only when the running count leaves or reaches zero.
 */
#include "ground/busystate.h"

void BusyState::enter() {
    if (++m_running == 1) {
        emit busyChanged(true);
    }
}

void BusyState::leave() {
    if (m_running > 0 && --m_running == 0) {
        emit busyChanged(false);
    }
}
