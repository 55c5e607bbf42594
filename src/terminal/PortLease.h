#pragma once

#include "link/POSPrinter.h"
#include "link/PortSettings.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class IdleTimer;
class Operator;
class OperationState;

// The connection as the operator sees it: open for an operation (or held by macro mode),
// released after use so that other programs may have it, never opened, or lost.
enum class PortState { Closed, Open, IdleReleased, Lost };

// The terminal's hold on the port. An operation prepares the port (opening it with the line
// settings) and releases it afterwards, and the idle timer closes it once it has been idle a
// while, so that other programs may have it; macro mode holds it open instead. Writes that
// the device refuses ask the operator again, and each fault of the device is told once per
// operation, on the transcript and by a signal.
class PortLease : public QObject
{
    Q_OBJECT
public:
    PortLease(POSPrinter &printer, IdleTimer &timer, Operator &op, OperationState &operation);
    ~PortLease() override;

    // Where the fault and notice lines go: the transcript writer.
    void setTranscript(std::function<void(const QString &)> show) { m_show = std::move(show); }

    const PortSettings &settings() const { return m_settings; }
    void setSettings(const PortSettings &settings) { m_settings = settings; }
    // Names the port the next preparation opens: a short name, a path or a list entry.
    void choosePort(const QString &name) { m_settings.IOPort = name; }
    // The settings as the Communication Settings dialog and the settings store change them,
    // in place.
    PortSettings &editedSettings() { return m_settings; }

    // Port > Auto Reconnect: the next operation or keystroke reopens a port that was lost.
    bool autoReconnect() const { return m_autoReconnect; }
    void setAutoReconnect(bool on) { m_autoReconnect = on; }

    // True once an operation has released the port: the idle timer's next tick closes it.
    bool idle() const { return m_idle; }
    // True while the macro manager is shown: the port stays open between its operations.
    bool macroMode() const { return m_macroMode; }
    // True while macro mode holds the port open: Send_Info writes only then.
    bool held() const { return m_held; }

    // Opens the port for an operation: no longer idle, the idle timer restarted, OpenPort
    // with the current settings, then SetFlowControl.
    void preparePort();
    // Outside macro mode, lets the idle timer close the port.
    void releasePort();
    // What the device holds now or sends before the next operation is an answer nobody will
    // read (the last pass of a stopped Loop): it is dropped when the next operation prepares
    // the port, or at once from the port macro mode holds, so that it is never shown as part
    // of a later answer.
    void dropUnreadAnswer();
    // Lets the idle timer close the port, whatever the mode (the end of a Break).
    void markIdle() { m_idle = true; }
    // Opens the port again after it was lost or failed to open; true when it is open.
    bool reconnect();

    // Macro mode's check opens the port and holds it: not idle (the timer is not restarted),
    // OpenPort with the current settings, SetFlowControl.
    void openForMacros();
    // Holds the port that is open for macro mode.
    void hold() { m_held = true; }
    // Closes the port macro mode held.
    void closeHeld();
    void enterMacroMode() { m_macroMode = true; }
    // The macro manager closed: the held port is closed and the next tick finds it idle.
    void leaveMacroMode();
    // The main window's start: not in macro mode, nothing left for the idle timer.
    void resetModes();

    // The idle timer's tick: closes a port released outside macro mode.
    void Timer1_Timer();
    // Writes through the control while macro mode holds the port; drops the bytes otherwise.
    void Send_Info(const QByteArray &Info, qint64 Lng);
    // The output question, "Unable to output data. Press OK to continue.", with the cause
    // on the transcript's line above it when the device is gone. True on OK, the port
    // reopened if the device was gone: the caller goes on with what was not taken. False on
    // Cancel (or a cancel meanwhile); for a device that is gone, Cancel ends the operation.
    bool askOutputAgain();
    // True when the last askOutputAgain() was answered with Cancel, rather than ended by a
    // close or a stop that came while it asked.
    bool outputCancelled() const { return m_outputCancelled; }
    // How the macro manager's commands reach the port macro mode holds.
    enum class HeldWrite { SendInfo, Direct };
    // Writes all of bytes through Send_Info (or straight to the control). A device that is
    // gone gets the output question: OK goes on with the bytes not yet taken once it is
    // back, Cancel ends the operation. False when bytes were left unsent.
    bool writeHeld(const QByteArray &bytes, HeldWrite route);

    // True while the port box names no port ("None" or nothing).
    bool noPortChosen() const;
    // What the transcript and the status bar say then.
    static QString noPortText();
    PortState portState() const;
    // The state in a word or two: "open", "open (macro mode)", "idle - released",
    // "closed", or "lost: " and the reason.
    QString portStateText() const;
    // One line for a status bar: the port, its line settings and its state.
    QString statusLine() const;

    // A new operation: its faults and notices are news again.
    void beginOperation();
    // Tells the device's fault (its name and cause) on a line of the transcript, once per
    // operation, and announces it with portFault().
    void reportPortFault();
    // Tells a notice of the port (a device found again, a Break refused) once per operation.
    void reportNotice(const QString &text);
    // Tells that an answer was cut off by a lost device.
    void reportAnswerCut();

Q_SIGNALS:
    // The port opened, closed or was lost.
    void portStateChanged();
    // A port fault shown in the transcript: "Port NAME: the cause".
    void portFault(const QString &text);
    // An answer cut off by a lost device, with the cause.
    void answerCut(const QString &text);

private:
    void show(const QString &text);
    // Reads and throws away what the open port holds, without waiting for more.
    void dropPendingInput();

    POSPrinter &m_printer;
    IdleTimer &m_timer;
    Operator &m_operator;
    OperationState &m_operation;
    std::function<void(const QString &)> m_show;
    PortSettings m_settings;
    bool m_autoReconnect = true;
    bool m_idle = false;
    bool m_macroMode = false;
    bool m_held = false;
    bool m_dropInput = false;
    QString m_reportedFault;
    QStringList m_reportedNotices;
    bool m_outputCancelled = false;
};
