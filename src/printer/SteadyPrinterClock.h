#pragma once

#include "printer/PrinterClock.h"

#include <QElapsedTimer>
#include <QTimer>

// The printer's clock in a program: a monotonic clock, and a timer on the event loop.
class SteadyPrinterClock : public PrinterClock
{
public:
    SteadyPrinterClock();

    qint64 now() const override { return m_elapsed.elapsed(); }
    void wakeAt(qint64 ms, std::function<void()> wake) override;

private:
    QElapsedTimer m_elapsed;
    QTimer m_timer;
    std::function<void()> m_wake;
};
