#pragma once

// Where the running operation stands: cancelled, stopped by the operator, or reading an
// answer that the operator may cut short. Each operation starts afresh with begin().
class OperationState
{
public:
    void begin()
    {
        m_cancelled = false;
        m_stopRequested = false;
        m_stopReading = false;
    }
    // Ends the running operation at its next event pass or wait.
    void cancel() { m_cancelled = true; }
    bool cancelled() const { return m_cancelled; }
    // The operator's Stop: a cancel that the transcript can tell apart.
    void requestStop()
    {
        m_stopRequested = true;
        m_cancelled = true;
    }
    bool stopRequested() const { return m_stopRequested; }
    void stopReading() { m_stopReading = true; }
    bool readingStopped() const { return m_stopReading || m_cancelled; }
    bool reading() const { return m_reading; }
    void setReading(bool on)
    {
        m_reading = on;
        m_stopReading = false;
    }

private:
    bool m_cancelled = false;
    bool m_stopRequested = false;
    bool m_stopReading = false;
    bool m_reading = false;
};
