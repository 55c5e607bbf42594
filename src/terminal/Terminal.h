#pragma once

#include "link/POSPrinter.h"
#include "link/PortSettings.h"
#include "terminal/LogFile.h"
#include "terminal/Transcript.h"
#include "terminal/WaitHookOperator.h"
#include "terminal/WaitHookPacer.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class Operator;
class Pacer;
class IdleTimer;
class CommandSender;
class ResponseReader;
class LogControl;

// The connection as the operator sees it: open for an operation (or held by macro mode),
// released after use so that other programs may have it, never opened, or lost.
enum class PortState { Closed, Open, IdleReleased, Lost };

// How received bytes are shown: the main window's Hex, Dec and Normal option buttons.
enum class DisplayMode { Hex, Dec, Normal };

// What the main window shows and what the operator has set in it. The core changes the
// shown values and announces it with controlsChanged(); the window pushes the set values
// whenever the operator changes them, so that the core always reads them current.
struct TerminalControls
{
    // Shown.
    QString caption = QStringLiteral("Terminal");
    QString curPort;
    bool breakEnabled = false;
    QString breakCaption = QStringLiteral("Break");
    bool sendCommandEnabled = true;
    bool getrespEnabled = true;
    bool logOpen = false; // MOpenLog disabled and MCloseLog enabled while set
    QStringList commandHistory;
    QStringList scriptHistory;
    // Set by the operator (and by the core where an operation rewrites them).
    QString commandLine;
    QString fileName;
    QString packSize = QStringLiteral("20");
    bool autoQuery = true;
    bool echo = true;
    DisplayMode displayMode = DisplayMode::Normal;
};

// The terminal's state and its shared procedures: the line settings and port flags, the
// port preparation and idle timer, the port display, Break, Send_Info and Get_Info, and the
// transcript writer Show_Info with its log. The operations that wait are started through
// the session above it, which the main window, the command-line tool and the tests share.
class Terminal : public QObject
{
    Q_OBJECT
public:
    Terminal(PortProvider &ports, Operator &op, Pacer &pacer, IdleTimer &timer);
    ~Terminal() override;

    // Program-wide and window state, under the names the whole program uses.
    PortSettings Settings;
    bool PortOpen = false;
    bool HasExtStore = false;
    bool PortIdle = false;
    bool MacroMode = false;
    bool LoopActive = false;
    // Set when the operator closes the pause window: the running PAUSE ends.
    bool PauseEnded = false;
    // Port > Auto Reconnect: the next operation or keystroke reopens a port that was lost.
    bool AutoReconnect = true;
    qint16 CounterA = 0;
    qint16 CounterB = 0;
    QString StartDir;
    LogFile Log; // "LogFile" of the window: open or not
    QString LogName;
    Transcript Term;

    POSPrinter &printer() { return m_printer; }
    Operator &op() { return m_operator; }
    Pacer &pacer() { return m_pacer; }

    const TerminalControls &controls() const { return m_controls; }
    // Changes shown values; emits controlsChanged().
    template<typename Change> void changeControls(Change change)
    {
        change(m_controls);
        Q_EMIT controlsChanged();
    }
    // The operator's settings, pushed by the window without a notification back.
    TerminalControls &input() { return m_controls; }

    CommandSender &commands() { return *m_commands; }
    ResponseReader &responses() { return *m_responses; }
    LogControl &logControl() { return *m_logControl; }

    // Opens the port for an operation: PortIdle cleared, the idle timer restarted, OpenPort
    // with the current settings, then SetFlowControl.
    void preparePort();
    // Outside macro mode, lets the idle timer close the port.
    void releasePort();
    // Opens the port again after it was lost or failed to open; true when it is open.
    bool reconnect();

    // Each operation starts afresh: not cancelled, its faults not yet told.
    void beginOperation();
    // Ends the running operation at its next event pass or wait: the window closes, a
    // signal came, or the operator gave up on a device that is gone.
    void cancelOperation() { m_cancelled = true; }
    bool operationCancelled() const { return m_cancelled; }
    // The operator's Stop: ends the running operation as a cancel does, and is remembered
    // so that the transcript can say the run was stopped.
    void requestStop()
    {
        m_stopRequested = true;
        m_cancelled = true;
    }
    bool stopRequested() const { return m_stopRequested; }
    // Ends a Get Response that is reading, keeping what it has shown.
    void stopReading() { m_stopReading = true; }
    bool readingStopped() const { return m_stopReading || m_cancelled; }
    // True while Get Response reads an answer that goes on past its first piece: only then
    // do Escape and Break stop it (Escape is otherwise the ESC key, Break the line break).
    bool reading() const { return m_reading; }
    void setReading(bool on);
    // Tells the device's fault (its name and cause) on a line of the transcript, once per
    // operation, and announces it with portFault().
    void reportPortFault();
    // Tells a notice of the port (a device found again, a Break refused) once per operation.
    void reportNotice(const QString &text);
    // Tells that an answer was cut off by a lost device.
    void reportAnswerCut();

    void Timer1_Timer();
    void DispPort();
    void DoBreak_Click();
    void Send_Info(const QByteArray &Info, qint64 Lng);
    // The output question, "Unable to output data. Press OK to continue.", with the cause
    // on the transcript's line above it when the device is gone. True on OK, the port
    // reopened if the device was gone: the caller goes on with what was not taken. False on
    // Cancel (or a close meanwhile); for a device that is gone, Cancel ends the operation.
    bool askOutputAgain();
    // True while the port box names no port ("None" or nothing).
    bool noPortChosen() const;
    // What the transcript and the status bar say then.
    static QString noPortText();
    // How the macro manager's commands reach the port macro mode holds.
    enum class HeldWrite { SendInfo, Direct };
    // Writes all of bytes through Send_Info (or straight to the control). A device that is
    // gone gets the output question: OK goes on with the bytes not yet taken once it is
    // back, Cancel ends the operation. False when bytes were left unsent.
    bool writeHeld(const QByteArray &bytes, HeldWrite route);
    QByteArray Get_Info();
    // An answer to a query just written: waits up to the initial read time for its first
    // byte, then reads until the line has been quiet for AnswerGapMs. Leaves the short read
    // times of Get Response in force.
    QByteArray Get_Answer();
    // Reads and drops whatever is pending, without waiting for more.
    void discardPending();
    static constexpr int InitialReadMs = 1000;
    static constexpr int AnswerGapMs = 20;

    PortState portState() const;
    // The state in a word or two: "open", "open (macro mode)", "idle - released",
    // "closed", or "lost: " and the reason.
    QString portStateText() const;
    // One line for a status bar: the port, its line settings and its state.
    QString statusLine() const;
    // Writes to the log what the transcript shows and the log does not have yet (a text
    // whose event pass is under way), so that closing the log loses nothing.
    void flushLog();
    // Hands the buffered log texts to the file now; a failed write asks Retry or Cancel.
    // Done before every wait (a sleep, a box, an answer's first byte), at the end of every
    // operation and keystroke, and before the log closes, so the file never lags the pane
    // while the program waits.
    void writeBufferedLog();
    // Appends to the transcript, lets events run once, then copies the text to the log's
    // buffer, which is written once it holds LogBufferBytes or its oldest text is
    // LogFlushMs old.
    void Show_Info(const QString &text);
    // Show_Info for a text given as Latin-1 bytes, one byte a character: the bytes go to the
    // log and to transcriptBytesAppended() as they are, and become characters only for the
    // pane (and a view of transcriptAppended()).
    void showLatin1(const QByteArray &text);
    static constexpr qsizetype LogBufferBytes = 64 * 1024;
    static constexpr qint64 LogFlushMs = 50;

    // Moves text to the top of a history list, removing the first equal entry.
    static void useHistoryEntry(QStringList &history, const QString &text);

Q_SIGNALS:
    void controlsChanged();
    // The port opened, closed or was lost.
    void portStateChanged();
    // Every text Show_Info appends, as it is appended.
    void transcriptAppended(const QString &text);
    // The same texts as Latin-1 bytes, one byte a character, as the log gets them.
    void transcriptBytesAppended(const QByteArray &text);
    void focusInteractive();
    void interactiveCleared();
    void focusScriptFile();
    // The pause window: shown with the seconds left (each second anew), then hidden.
    void pauseShown(int secondsLeft);
    void pauseHidden();
    // A port fault shown in the transcript: "Port NAME: the cause".
    void portFault(const QString &text);
    // An answer cut off by a lost device, with the cause.
    void answerCut(const QString &text);

private:
    // What Show_Info and showLatin1 share once the pane has the text.
    void passAppended(const QByteArray &latin1);
    void bufferPendingLog();

    POSPrinter m_printer;
    // The operator and the pacer as the core sees them: the log is written before each wait.
    WaitHookOperator m_operator;
    WaitHookPacer m_pacer;
    IdleTimer &m_timer;
    TerminalControls m_controls;
    std::unique_ptr<CommandSender> m_commands;
    std::unique_ptr<ResponseReader> m_responses;
    std::unique_ptr<LogControl> m_logControl;
    // Texts appended to the transcript but not yet in the log's buffer, as Latin-1 bytes.
    QByteArray m_logPending;
    // When the oldest text in the log's buffer came, on the pacer's monotonic clock.
    qint64 m_logBufferedSince = 0;
    bool m_writingLog = false;
    bool m_cancelled = false;
    bool m_stopRequested = false;
    bool m_stopReading = false;
    bool m_reading = false;
    QString m_reportedFault;
    QStringList m_reportedNotices;
};
