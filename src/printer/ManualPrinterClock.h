#pragma once

#include "printer/PrinterClock.h"

#include <utility>

// A printer clock that stands still until it is moved on, for tests and fuzzing.
class ManualPrinterClock : public PrinterClock
{
public:
    qint64 now() const override { return m_now; }
    void wakeAt(qint64 ms, std::function<void()> wake) override
    {
        m_wakeAt = ms;
        m_wake = std::move(wake);
    }
    // Moves the time on by ms and calls what was due by then.
    void advance(qint64 ms)
    {
        m_now += ms;
        if (m_wake && m_wakeAt <= m_now)
            std::exchange(m_wake, {})();
    }

private:
    qint64 m_now = 0;
    qint64 m_wakeAt = 0;
    std::function<void()> m_wake;
};
