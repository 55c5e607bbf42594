/*
 * Keeps time with a monotonic QElapsedTimer and wakes through one single-shot QTimer, so each
 * wakeAt restarts the timer and replaces the callback.
 */
#include "printer/SteadyPrinterClock.h"

#include <limits>

SteadyPrinterClock::SteadyPrinterClock()
{
    m_elapsed.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.callOnTimeout([this] {
        if (m_wake)
            m_wake();
    });
}

void SteadyPrinterClock::wakeAt(qint64 ms, std::function<void()> wake)
{
    m_wake = std::move(wake);
    // A time already passed gives 0, firing at the next event loop pass; a far one is clamped to
    // int.
    m_timer.start(int(qBound<qint64>(0, ms - now(), qint64(std::numeric_limits<int>::max()))));
}
