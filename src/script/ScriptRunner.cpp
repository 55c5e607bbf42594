/*
 * Starts, nests and ends script runs, and runs the Loop button's cycle. The Send Script button,
 * Run_Script and the DO command all go through startRun, which checks the packet size and opens
 * the file, and then execute, which keeps the file's canonical path on m_chain for as long as the
 * run lasts. doScript uses that chain to refuse a file already running further up and nesting
 * deeper than MaxDepth. fileUnreadable and fileCut count the files that fail, and fileCut also
 * cancels the operation.
 */
#include "script/ScriptRunner.h"

#include "script/ScriptFile.h"
#include "script/ScriptRun.h"
#include "script/ScriptState.h"
#include "script/ScriptValues.h"
#include "terminal/CommandEncoding.h"
#include "terminal/CommandSender.h"
#include "terminal/FileNames.h"
#include "terminal/Operator.h"
#include "terminal/Pacer.h"
#include "terminal/ResponseReader.h"
#include "terminal/Terminal.h"

ScriptRunner::ScriptRunner(Terminal &terminal)
    : m_terminal(terminal)
    , m_state(std::make_unique<ScriptState>())
{
}

ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::GetFileName_Click()
{
    Operator::FileRequest request;
    request.title = QStringLiteral("Open Demo File");
    request.filter = QStringLiteral("(*.dmo;*.prn)|*.dmo;*.prn|(*.prn)|*.prn|(*.*)|*.*");
    request.fileName = m_dialogFileName;
    // On a cancel no name comes back, so m_dialogFileName keeps its earlier value, and the box
    // below is still set to it.
    if (const auto chosen = m_terminal.op().openFile(request))
        m_dialogFileName = *chosen;
    m_terminal.changeControls([this](TerminalControls &c) { c.fileName = m_dialogFileName; });
    m_terminal.requestInteractiveFocus();
}

void ScriptRunner::SendScript_Click()
{
    Terminal &t = m_terminal;
    // A run started while Send_Data waits between tries would empty its OutBuf.
    if (t.commands().sending())
        return;
    const QString name = t.controls().fileName;
    if (name.isEmpty()) {
        t.op().message(QStringLiteral("You must select a Script File."));
        t.requestScriptFileFocus();
        return;
    }
    // The name enters the script history before startRun, so it is kept even when the packet size
    // or the file refuses the run.
    t.changeControls([&name](TerminalControls &c) {
        Terminal::useHistoryEntry(c.scriptHistory, name);
        c.fileName = name;
    });
    const std::unique_ptr<ScriptRun> run = startRun(name);
    if (!run)
        return;
    // The port is prepared here only outside macro mode, but it is released after the run in
    // either mode.
    if (!t.lease().macroMode())
        t.lease().preparePort();
    t.Show_Info(QStringLiteral("\r\n"));
    execute(*run);
    t.lease().releasePort();
}

void ScriptRunner::LoopButton_Click()
{
    Terminal &t = m_terminal;
    if (t.commands().sending())
        return;
    m_state->beginLoop();
    // Break ends the cycle on any port; afterwards it is what the port allows again.
    const bool breakWas = t.controls().breakEnabled;
    t.changeControls([](TerminalControls &c) { c.breakEnabled = true; });
    // Break ends the cycle by calling endLoop, and the pacer's event pass gives it the chance to
    // run between the steps.
    while (m_state->loopActive() && !t.operationCancelled()) {
        t.commands().SendCommand_Click();
        if (t.operationCancelled())
            break;
        // Each pass waits 200 ms between sending the command and reading the response.
        t.pacer().sleep(200);
        t.pacer().doEvents();
        if (t.operationCancelled())
            break;
        t.responses().Getresp_Click();
    }
    // A stopped pass leaves its answer unread (or read in part) in the device.
    if (t.operationCancelled())
        t.lease().dropUnreadAnswer();
    m_state->endLoop();
    t.changeControls([breakWas](TerminalControls &c) { c.breakEnabled = breakWas; });
}

void ScriptRunner::Run_Script(const QString &FileName)
{
    // Unlike doScript, this does no recursion or depth check; a null result from startRun means
    // the operator has already been told.
    if (const std::unique_ptr<ScriptRun> run = startRun(FileName))
        execute(*run);
}

void ScriptRunner::doScript(const QString &FileName)
{
    if (m_terminal.operationCancelled())
        return;
    // Canonical paths catch the same file under another spelling: a.dmo running DO a.dmo is
    // refused, and the outer run goes on.
    if (m_chain.contains(FileNames::canonical(FileName))) {
        m_terminal.op().message(QStringLiteral("Recursive DO Press OK to continue"));
        return;
    }
    // With 32 runs in the chain, a 33rd is refused.
    if (m_chain.size() >= MaxDepth) {
        m_terminal.op().message(QStringLiteral("DO nesting deeper than %1").arg(MaxDepth));
        return;
    }
    Run_Script(FileName);
}

void ScriptRunner::fileUnreadable(const QString &what, const QString &path, const QString &reason)
{
    // Every failed file is counted here, cut ones included; m_cut counts only the cut ones.
    ++m_unreadable;
    m_terminal.op().message(
        QStringLiteral("Cannot read %1 %2: %3. Press OK to continue").arg(what, path, reason));
}

void ScriptRunner::fileCut(const QString &what, const QString &path, const QString &reason)
{
    ++m_unreadable;
    ++m_cut;
    // Cancelling the whole operation stops every run in the chain, not only the file that failed.
    m_terminal.cancelOperation();
    m_terminal.op().message(QStringLiteral("Cannot read %1 %2 to its end: %3. The run was "
                                           "stopped. Press OK to continue")
                                .arg(what, path, reason));
}

std::unique_ptr<ScriptRun> ScriptRunner::startRun(const QString &FileName)
{
    Terminal &t = m_terminal;
    const QString packText = t.controls().packSize;
    // Blanks around the number are allowed, but any other text refuses it. Zero or a negative size
    // passes: each token then reaches the threshold at once and goes out as its own packet.
    const auto packetSize = ScriptValues::integerValue(toLatin1Bytes(packText));
    if (!packetSize) {
        t.op().message(QStringLiteral("Packet Size \"%1\" is not a number from -32768 to "
                                      "32767. Press OK to continue")
                           .arg(packText));
        return nullptr;
    }
    auto file = std::make_unique<ScriptFile>();
    // open returns a reason only on failure.
    if (const auto reason = file->open(FileName)) {
        fileUnreadable(QStringLiteral("script file"), FileName, *reason);
        return nullptr;
    }
    return std::make_unique<ScriptRun>(t, *this, FileName, *packetSize, std::move(file));
}

void ScriptRunner::execute(ScriptRun &run)
{
    // Nested runs push and pop in stack order, so removeLast always takes off this run's own
    // entry.
    m_chain.append(FileNames::canonical(run.FileName));
    run.execute();
    m_chain.removeLast();
}
