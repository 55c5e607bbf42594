#pragma once

#include "link/POSPrinter.h"
#include "terminal/OperationState.h"
#include "terminal/PortLease.h"
#include "terminal/ReadLimit.h"
#include "terminal/TerminalControls.h"
#include "terminal/TerminalLog.h"
#include "terminal/Transcript.h"
#include "terminal/WaitHookOperator.h"
#include "terminal/WaitHookPacer.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class BoundedRead;
class Operator;
class Pacer;
class IdleTimer;
class CommandSender;
class ResponseReader;

// The terminal core: owns the port control, the hold on the port, the transcript and its
// log, and the operation's state, and holds the shared procedures: the port display, Break,
// Get_Info and Show_Info. The operations that wait are started through the session above
// it, which the main window, the command-line tool and the tests share.
class Terminal : public QObject
{
    Q_OBJECT
public:
    Terminal(PortProvider &ports, Operator &op, Pacer &pacer, IdleTimer &timer);
    ~Terminal() override;

    POSPrinter &printer() { return m_printer; }
    Operator &op() { return m_operator; }
    Pacer &pacer() { return m_pacer; }
    // The port as operations hold it, with its line settings and faults.
    PortLease &lease() { return m_lease; }
    const PortLease &lease() const { return m_lease; }
    // The communications log and the File menu's log items.
    TerminalLog &log() { return m_log; }
    // The transcript pane's text.
    const Transcript &transcript() const { return m_transcript; }
    // Edit > Clear Transcript.
    void clearTranscript() { m_transcript.clear(); }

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

    // Each operation starts afresh: not cancelled, its faults not yet told.
    void beginOperation();
    // Ends the running operation at its next event pass or wait: the window closes, a
    // signal came, or the operator gave up on a device that is gone.
    void cancelOperation() { m_operation.cancel(); }
    bool operationCancelled() const { return m_operation.cancelled(); }
    // The operator's Stop: ends the running operation as a cancel does, and is remembered
    // so that the transcript can say the run was stopped.
    void requestStop() { m_operation.requestStop(); }
    bool stopRequested() const { return m_operation.stopRequested(); }
    // Ends a Get Response that is reading, keeping what it has shown.
    void stopReading() { m_operation.stopReading(); }
    bool readingStopped() const { return m_operation.readingStopped(); }
    // True while Get Response reads an answer that goes on past its first piece: only then
    // do Escape and Break stop it (Escape is otherwise the ESC key, Break the line break).
    bool reading() const { return m_operation.reading(); }
    void setReading(bool on);

    // What the window is asked to do: focus the Interactive box or the script file box,
    // clear the Interactive box.
    void requestInteractiveFocus() { Q_EMIT focusInteractive(); }
    void requestScriptFileFocus() { Q_EMIT focusScriptFile(); }
    void clearInteractive() { Q_EMIT interactiveCleared(); }

    void DispPort();
    void DoBreak_Click();
    // Reads what is pending until the line is quiet, or until the read limit is reached
    // (which is then reported).
    QByteArray Get_Info();
    // An answer to a query just written: waits up to the initial read time for its first
    // byte, then reads until the line has been quiet for AnswerGapMs, within the read limit.
    // Leaves the short read times of Get Response in force.
    QByteArray Get_Answer();
    // Reads and drops whatever is pending, without waiting for more; a line that keeps
    // sending is left after the read limit (the read that follows reports it).
    void discardPending();
    static constexpr int InitialReadMs = 1000;
    static constexpr int AnswerGapMs = 20;

    // How long and how much one read of an answer may take (Get Response, a macro listing).
    const ReadLimit &readLimit() const { return m_readLimit; }
    void setReadLimit(const ReadLimit &limit) { m_readLimit = limit; }
    // Tells, on the transcript and in a message, that a read ended at its limit because the
    // printer did not fall silent; limitText names the limit ("30 seconds").
    void reportNotSilent(const QString &limitText);
    // How many reads ended so; the answer each showed may be incomplete.
    int notSilentReads() const { return m_notSilentReads; }
    // Appends to the transcript, lets events run once, then hands the text to the log,
    // which writes it once its buffer is large or old enough.
    void Show_Info(const QString &text);
    // Show_Info for a text given as Latin-1 bytes, one byte a character: the bytes go to the
    // log and to transcriptBytesAppended() as they are, and become characters only for the
    // pane (and a view of transcriptAppended()).
    void showLatin1(const QByteArray &text);

    // Moves text to the top of a history list, removing the first equal entry.
    static void useHistoryEntry(QStringList &history, const QString &text);

Q_SIGNALS:
    void controlsChanged();
    // Every text Show_Info appends, as it is appended.
    void transcriptAppended(const QString &text);
    // The same texts as Latin-1 bytes, one byte a character, as the log gets them.
    void transcriptBytesAppended(const QByteArray &text);
    void focusInteractive();
    void interactiveCleared();
    void focusScriptFile();

private:
    void showLogState();
    // What Show_Info and showLatin1 share once the pane has the text.
    void passAppended(const QByteArray &latin1);
    // Reads byte by byte until a read finds nothing or the bound is reached.
    QByteArray readPending(BoundedRead &bound);

    POSPrinter m_printer;
    // The operator and the pacer as the core sees them: the log is written before each wait.
    WaitHookOperator m_operator;
    WaitHookPacer m_pacer;
    OperationState m_operation;
    PortLease m_lease;
    TerminalLog m_log;
    Transcript m_transcript;
    TerminalControls m_controls;
    ReadLimit m_readLimit;
    int m_notSilentReads = 0;
    std::unique_ptr<CommandSender> m_commands;
    std::unique_ptr<ResponseReader> m_responses;
};
