#pragma once

#include <QObject>
#include <QtGlobal>

#include <memory>

class HelpDocuments;
class MacroManager;
class MacroSession;
class ScriptRunner;
class Terminal;

// Starts every operation that waits on the printer, one at a time. While one runs (each lets
// events run while it waits), the entry point of every other one refuses at once and does
// nothing, so that a click can never run inside another operation and split its answer.
// Keystrokes, the log items and the help documents are always accepted; Break also during
// Loop, which it ends.
class Session : public QObject
{
    Q_OBJECT
public:
    explicit Session(Terminal &terminal);
    ~Session() override;

    Terminal &terminal() { return m_terminal; }
    ScriptRunner &scripts() { return *m_scripts; }
    MacroSession &macros() { return *m_macros; }
    HelpDocuments &help() { return *m_help; }

    // True while an operation runs.
    bool busy() const { return m_busy; }
    // True while the Loop button's cycle runs: Break is then still accepted.
    bool breakAccepted() const;
    // True while a script, a print file or the Loop cycle runs: Stop can end it.
    bool stoppable() const;

    // The operations that wait; each returns false, having done nothing, while another runs.
    bool SendCommand_Click();
    bool Getresp_Click();
    bool SendScript_Click();
    bool LoopButton_Click();
    bool DoBreak_Click();
    bool DoMacros_Click();
    // A button of the macro manager, or its closing.
    bool macroOperation(void (MacroManager::*operation)());
    // The script file chooser; refused while busy, so that a run keeps the name it started
    // with.
    bool GetFileName_Click();
    // Port > Settings: closes the port macro mode holds (after telling the operator; macro
    // mode itself stays). False while busy: the dialog is then not to open.
    bool MSettings_Click();

    // Ends the running operation at its next event pass or wait, whatever it is waiting
    // for (the window closes, the command-line tool gets a signal or runs out of time).
    void cancel();
    // True after cancel(), until the next operation starts.
    bool cancelled() const;
    // Escape and the Break button: end a Get Response whose answer keeps coming, keeping
    // what it showed. False, having done nothing, when no answer is streaming in.
    bool stopReading();
    // The Stop button, Escape and the pause window's Stop: ends the running script, print
    // file or Loop at its next packet, wait or pause second, keeping what it showed; the
    // transcript then says it was stopped. False, having done nothing, when none runs.
    bool stop();
    // What the transcript says after a run that was stopped.
    static QString stoppedText();

    // Always accepted.
    void Indata_KeyPress(quint8 KeyAscii);
    void MOpenLog_Click();
    void MCloseLog_Click();

    // The end of the program, in the window and the command-line tool alike: the port
    // closes, and the log gets what the pane showed and closes. False when no log was open
    // by then (none was, or a write given up on closed it).
    bool shutDown();

Q_SIGNALS:
    // An operation has started (true) or ended (false).
    void busyChanged(bool busy);

private:
    enum class Kind { Other, Run };
    template<typename Operation> bool run(Operation operation, Kind kind = Kind::Other);

    Terminal &m_terminal;
    std::unique_ptr<HelpDocuments> m_help;
    std::unique_ptr<ScriptRunner> m_scripts;
    std::unique_ptr<MacroSession> m_macros;
    bool m_busy = false;
    Kind m_running = Kind::Other;
};
