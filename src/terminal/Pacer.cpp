#include "terminal/Pacer.h"

#include "terminal/InputHold.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <memory>

namespace {
qint64 monotonicNs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed();
}

bool inApplicationThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}
} // namespace

qint64 RealPacer::elapsedMs()
{
    return monotonicNs() / 1'000'000;
}

void RealPacer::doEvents()
{
    // Callers ask for an event pass per byte; more than one pass every 0.2 ms only costs
    // time, since a person cannot click or see faster than that.
    const qint64 now = monotonicNs();
    if (now - m_lastPass < 200000)
        return;
    m_lastPass = now;
    QCoreApplication::processEvents();
}

void RealPacer::sleep(int ms)
{
    if (ms <= 0)
        return;
    if (!interrupted) {
        QThread::msleep(static_cast<unsigned long>(ms));
        return;
    }
    // A short sleep stays a plain one: the answer that arrives during Auto Query's wait
    // must stay in the device until the port is closed and opened again to read it.
    const bool withEvents = ms >= EventfulSleepMs;
    // The window system sends its close request as input: it is let through with the
    // events the hold accepts, the rest of the input comes after the sleep.
    // Input reaches windows only in the application's thread; a session in a thread of its
    // own (each port of corvane-cli) has none to hold, and may not filter that thread's
    // events.
    std::unique_ptr<InputHold> hold;
    if (withEvents && inApplicationThread())
        hold = std::make_unique<InputHold>(reachableDuringSleep);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (withEvents)
            QCoreApplication::processEvents();
        if (interrupted())
            return;
        const qint64 left = ms - clock.elapsed();
        if (left <= 0)
            return;
        QThread::msleep(static_cast<unsigned long>(qMin<qint64>(left, SliceMs)));
    }
}
