#include "macros/MacroSession.h"

#include "macros/MacroProtocol.h"
#include "terminal/Operator.h"
#include "terminal/Pacer.h"
#include "terminal/Terminal.h"

MacroSession::MacroSession(Terminal &terminal, HelpDocuments &help)
    : m_terminal(terminal)
    , m_manager(terminal, help)
{
    QObject::connect(&m_manager, &MacroManager::finished, &m_manager, [this] { DoneMacro(); });
}

void MacroSession::DoMacros_Click()
{
    Terminal &t = m_terminal;
    POSPrinter &printer = t.printer();
    // The idle timer must not close the port during the check, nor afterwards while macro
    // mode holds it; the timer is not restarted.
    t.PortIdle = false;
    printer.OpenPort(t.Settings.IOPort, t.Settings.ModeString());
    printer.SetFlowControl(t.Settings.Flow);
    t.PortOpen = true;
    t.discardPending();
    QByteArray answer;
    for (;;) {
        t.writeHeld(MacroProtocol::productQuery(), Terminal::HeldWrite::SendInfo);
        if (!t.operationCancelled()) {
            t.pacer().sleep(200);
            answer = t.Get_Answer();
        }
        // A device that went away is asked about once, not taken for a wrong product: OK
        // asks the reopened port again (the query changes nothing in the printer).
        if (t.operationCancelled() || !answer.isEmpty() || !t.printer().deviceUnavailable() ||
            !t.askOutputAgain())
            break;
    }
    if (t.operationCancelled()) {
        printer.ClosePort();
        t.PortOpen = false;
        return;
    }
    t.HasExtStore = false;
    const QByteArray name = MacroProtocol::productName(answer);
    if (!MacroProtocol::isCompatible(name)) {
        printer.ClosePort();
        t.op().message(
            QStringLiteral("This product or emulation is not compatable with Qlix Macros"));
        return;
    }
    t.HasExtStore = MacroProtocol::hasExtendedStore(name);
    // Set before the controls change, so that the window shows the port held by macro mode.
    t.MacroMode = true;
    t.changeControls([](TerminalControls &c) { c.getrespEnabled = false; });
    m_manager.Show();
}

void MacroSession::DoneMacro()
{
    Terminal &t = m_terminal;
    t.PortIdle = true;
    if (t.PortOpen) {
        t.printer().ClosePort();
        t.PortOpen = false;
    }
    t.MacroMode = false;
    t.changeControls([](TerminalControls &c) { c.getrespEnabled = true; });
}
