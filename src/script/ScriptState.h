#pragma once

#include <QObject>

// What scripts keep between commands and runs: the two counters A and B, the running
// PAUSE (ended early when the operator closes its window) and the Loop button's cycle
// (ended by Break). The pause window follows the pause through the signals.
class ScriptState : public QObject
{
    Q_OBJECT
public:
    // The counter A or B; any other name reads B, as the command table only passes these.
    qint16 counter(char name) const { return name == 'A' ? m_counterA : m_counterB; }
    void setCounter(char name, qint16 value) { (name == 'A' ? m_counterA : m_counterB) = value; }
    // The main window's start: both counters 0.
    void resetCounters()
    {
        m_counterA = 0;
        m_counterB = 0;
    }

    // A PAUSE starts: shown with its seconds left, until the operator ends it or it runs out.
    void beginPause() { m_pauseEnded = false; }
    void showPause(int secondsLeft);
    void hidePause();
    // The operator closed the pause window: the running PAUSE ends.
    void endPause() { m_pauseEnded = true; }
    bool pauseEnded() const { return m_pauseEnded; }

    // The Loop button's cycle runs until Break (or a cancel) ends it.
    void beginLoop() { m_loopActive = true; }
    void endLoop() { m_loopActive = false; }
    bool loopActive() const { return m_loopActive; }

Q_SIGNALS:
    // The pause window: shown with the seconds left (each second anew), then hidden.
    void pauseShown(int secondsLeft);
    void pauseHidden();

private:
    qint16 m_counterA = 0;
    qint16 m_counterB = 0;
    bool m_pauseEnded = false;
    bool m_loopActive = false;
};
