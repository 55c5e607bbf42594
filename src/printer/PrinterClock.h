#pragma once

#include <QtGlobal>

#include <functional>

// The time the virtual printer keeps for what it does by itself, such as a drawer that falls
// shut again after its pulse. The program's clock runs on the event loop; a test's clock is
// moved on by hand, so that nothing waits for real time.
class PrinterClock
{
public:
    virtual ~PrinterClock() = default;
    // Milliseconds since the clock started.
    virtual qint64 now() const = 0;
    // Calls wake once at the given time, never from inside this call: at the next chance
    // when the time has passed. A later call replaces an earlier one.
    virtual void wakeAt(qint64 ms, std::function<void()> wake) = 0;
};
