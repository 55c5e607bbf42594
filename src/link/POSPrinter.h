#pragma once

#include "link/LineSettings.h"
#include "link/PortBackend.h"
#include "link/PortProvider.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// The printer-port control: the operations the terminal calls to reach the printer.
// It never raises errors; a port that did not open refuses writes and reads nothing.
class POSPrinter
{
public:
    explicit POSPrinter(PortProvider &ports)
        : m_ports(ports)
    {
    }

    // Opens Port with the mode text; on an open port, reopens it with the new settings.
    qint16 OpenPort(QString &Port, const QString &Settings);
    qint16 SetFlowControl(qint16 Mode);
    qint16 SetFlowControl(Line::Flow Mode) { return SetFlowControl(qint16(Mode)); }
    qint16 ClosePort();
    // The close between a command and the reading of its answer: ClosePort, except that a
    // port whose far end would lose a later answer (a network connection) stays open, so
    // that the answer is read whenever it comes within the read's wait.
    qint16 ClosePortBeforeAnswer();
    // Writes the first Count bytes of Data; nonzero when the call was accepted.
    qint16 WriteData(const QByteArray &Data, qint64 Count);
    // Bytes the last WriteData handed to the line.
    qint64 BytesWritten() const { return m_bytesWritten; }
    QByteArray ReadData(qint32 Count);
    void SetTimeouts(qint32 WaitMs, qint32 GapMs);
    // The Index-th port as "name<TAB>description"; "" after the last.
    QString PortName(qint32 Index);
    // Action 1 holds the line in break, 2 releases it.
    qint16 SetBreak(qint32 Action, const QString &Pad);

    bool isOpen() const { return m_backend && m_backend->isOpen(); }
    // Opened by OpenPort and not closed by ClosePort, yet no longer open: the device went
    // away (a pulled adapter, a hung-up pseudo-terminal).
    bool isLost() const { return m_held && !isOpen(); }
    // Whether any OpenPort has succeeded since the program started.
    bool everOpened() const { return m_everOpened; }
    // Why the line was lost, as the backend tells it.
    QString lineError() const { return m_backend ? m_backend->errorText() : QString(); }
    // Runs between the slices of a long wait for an answer; true ends the wait at once
    // (the operation is being stopped).
    void setStopCheck(std::function<bool()> check) { m_stopCheck = std::move(check); }
    // Runs with a notice the port gives in passing: a device found again on another path,
    // a Break refused, the printer's reason for taking nothing.
    void setNoticeHandler(std::function<void(const QString &)> handler)
    {
        m_notice = std::move(handler);
    }
    // What the open device says it is (maker and model), when it says.
    QString deviceIdentity() const { return m_backend ? m_backend->identity() : QString(); }
    // Runs whenever the port opens, closes or is lost.
    void setStateObserver(std::function<void()> observer) { m_observer = std::move(observer); }
    // The port name and reason of the last failed OpenPort; empty after a good one.
    QString lastOpenError() const { return m_openError; }
    // True when the open port went away (the device was disconnected or failed).
    bool portLost() const { return m_backend && !m_backend->isOpen() && m_backend->lost(); }
    // Forgets a lost port, so that the next OpenPort opens it afresh whatever Auto Reconnect
    // says (the operator has opened the settings).
    void forgetLostPort()
    {
        if (portLost())
            m_backend.reset();
    }
    // The name of the port the last OpenPort was for.
    const QString &currentPort() const { return m_backendPort; }
    // True when a device cannot be used now: it failed to open, or went away while open.
    // A name that opens nothing by design ("None") is not a fault.
    bool deviceUnavailable() const;
    // "Port NAME: the cause" for an unavailable device; empty otherwise.
    QString faultText() const;

private:
    void noteState();
    void notice(const QString &text);

    PortProvider &m_ports;
    std::unique_ptr<PortBackend> m_backend;
    QString m_backendPort;
    QString m_openError;
    qint64 m_bytesWritten = 0;
    qint32 m_waitMs = 1000;
    qint32 m_gapMs = 100;
    QStringList m_portList;
    bool m_held = false;
    bool m_everOpened = false;
    std::function<void()> m_observer;
    std::function<bool()> m_stopCheck;
    std::function<void(const QString &)> m_notice;
    // The state last reported to the observer: open, lost, open error.
    bool m_shownOpen = false;
    bool m_shownLost = false;
    QString m_shownError;
};
