#pragma once

#include <QDateTime>

#include <functional>

class QEvent;
class QObject;

// Time as the terminal sees it: event passes, blocking sleeps and the clock. The real one
// runs the event loop and sleeps; tests record the calls and advance a virtual clock.
class Pacer
{
public:
    virtual ~Pacer() = default;
    // Lets pending window events run once.
    virtual void doEvents() = 0;
    // A blocking sleep: no events run meanwhile.
    virtual void sleep(int ms) = 0;
    virtual QDateTime now() = 0;
    // Milliseconds on a clock that only moves forward, for measuring waits; the date and time
    // of now() by default. Read once per write, so it must be cheap.
    virtual qint64 elapsedMs() { return now().toMSecsSinceEpoch(); }
};

// Runs the application's event loop and really sleeps.
class RealPacer : public Pacer
{
public:
    // A sleep is cut into slices this long when a stop can be asked for.
    static constexpr int SliceMs = 50;
    // Sleeps at least this long let events run between their slices.
    static constexpr int EventfulSleepMs = 250;

    void doEvents() override;
    // With interrupted set, sleeps in slices and ends early once interrupted() is true;
    // between the slices of a long sleep the events run (a close request, a timer), but of
    // the operator's input only what reachableDuringSleep accepts (Stop, the menus): other
    // clicks and keys wait for the sleep to end.
    void sleep(int ms) override;
    QDateTime now() override { return QDateTime::currentDateTime(); }
    qint64 elapsedMs() override;

    std::function<bool()> interrupted;
    std::function<bool(QObject *receiver, QEvent *event)> reachableDuringSleep;

private:
    // Far enough in the past that the first call always runs its pass.
    qint64 m_lastPass = -1'000'000'000;
};
