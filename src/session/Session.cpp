/*
 * Routes each waiting operation through run(), which refuses while another runs, starts the
 * operation on the terminal and signals that it is busy. After the operation it notes a stop in
 * the transcript and writes the buffered log. Kind::Run marks the script and Loop runs, the only
 * ones Stop may end. Break is the one click that can act inside another operation: while the Loop
 * cycle is active it ends that cycle.
 */
#include "session/Session.h"

#include "about/HelpDocuments.h"
#include "macros/MacroSession.h"
#include "script/ScriptRunner.h"
#include "script/ScriptState.h"
#include "terminal/CommandSender.h"
#include "terminal/Operator.h"
#include "terminal/ResponseReader.h"
#include "terminal/Terminal.h"

Session::Session(Terminal &terminal)
    : m_terminal(terminal)
    , m_help(std::make_unique<HelpDocuments>())
    , m_scripts(std::make_unique<ScriptRunner>(terminal))
    , m_macros(std::make_unique<MacroSession>(terminal, *m_help))
{
}

Session::~Session() = default;

template<typename Operation> bool Session::run(Operation operation, Kind kind)
{
    // A refused click returns before any state or signal changes.
    if (m_busy)
        return false;
    m_busy = true;
    m_running = kind;
    m_terminal.beginOperation();
    Q_EMIT busyChanged(true);
    operation();
    // The stopped note follows everything the operation showed, and it reaches the log in the same
    // write.
    if (m_terminal.stopRequested())
        m_terminal.Show_Info(stoppedText());
    // The program now waits for the operator: the log holds everything shown.
    m_terminal.log().writeBufferedLog();
    m_busy = false;
    m_running = Kind::Other;
    Q_EMIT busyChanged(false);
    return true;
}

bool Session::breakAccepted() const
{
    // Break is accepted when idle, during the Loop cycle, or while an answer is being read.
    return !m_busy || m_scripts->state().loopActive() || m_terminal.reading();
}

bool Session::stoppable() const
{
    // Once the operation is stopped or cancelled it is no longer stoppable, so a second stop()
    // returns false.
    return m_busy && m_running == Kind::Run && !m_terminal.operationCancelled();
}

bool Session::stop()
{
    if (!stoppable())
        return false;
    m_terminal.requestStop();
    // The Stop control greys until the run has ended.
    m_terminal.changeControls([](TerminalControls &) {});
    return true;
}

QString Session::stoppedText()
{
    return QStringLiteral("\r\n** Stopped by the operator **\r\n");
}

void Session::cancel()
{
    m_terminal.cancelOperation();
}

bool Session::cancelled() const
{
    return m_terminal.operationCancelled();
}

bool Session::stopReading()
{
    if (!m_busy || !m_terminal.reading())
        return false;
    m_terminal.stopReading();
    return true;
}

bool Session::SendCommand_Click()
{
    return run([this] { m_terminal.commands().SendCommand_Click(); });
}

bool Session::Getresp_Click()
{
    return run([this] { m_terminal.responses().Getresp_Click(); });
}

bool Session::SendScript_Click()
{
    return run([this] { m_scripts->SendScript_Click(); }, Kind::Run);
}

bool Session::LoopButton_Click()
{
    return run([this] { m_scripts->LoopButton_Click(); }, Kind::Run);
}

bool Session::DoBreak_Click()
{
    // Inside Loop, Break runs within the Loop's operation and ends its cycle.
    if (m_busy && m_scripts->state().loopActive()) {
        m_scripts->state().endLoop();
        m_terminal.DoBreak_Click();
        return true;
    }
    // Outside the Loop, endLoop only clears a flag that is already false.
    return run([this] {
        m_scripts->state().endLoop();
        m_terminal.DoBreak_Click();
    });
}

bool Session::DoMacros_Click()
{
    return run([this] { m_macros->DoMacros_Click(); });
}

bool Session::macroOperation(void (MacroManager::*operation)())
{
    return run([this, operation] { (m_macros->manager().*operation)(); });
}

bool Session::GetFileName_Click()
{
    if (m_busy)
        return false;
    m_scripts->GetFileName_Click();
    return true;
}

bool Session::MSettings_Click()
{
    if (m_busy)
        return false;
    Terminal &t = m_terminal;
    // Only a port held by macro mode is closed here.
    if (t.lease().held()) {
        t.op().message(QStringLiteral("Closing Communication Port"));
        t.lease().closeHeld();
    }
    t.printer().forgetLostPort();
    return true;
}

void Session::Indata_KeyPress(quint8 KeyAscii)
{
    m_terminal.commands().Indata_KeyPress(KeyAscii);
    // Each keystroke's output is written to the log at once, since no operation will write it
    // later.
    m_terminal.log().writeBufferedLog();
}

void Session::MOpenLog_Click()
{
    m_terminal.log().MOpenLog_Click();
}

void Session::MCloseLog_Click()
{
    m_terminal.log().MCloseLog_Click();
}

bool Session::shutDown()
{
    m_terminal.printer().ClosePort();
    m_terminal.log().flushLog();
    // The log is closed only when one is open; false tells the caller that none was.
    if (!m_terminal.log().isOpen())
        return false;
    MCloseLog_Click();
    return true;
}
