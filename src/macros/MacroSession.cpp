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
    PortLease &lease = t.lease();
    lease.openForMacros();
    t.discardPending();
    QByteArray answer;
    for (;;) {
        lease.writeHeld(MacroProtocol::productQuery(), PortLease::HeldWrite::SendInfo);
        if (!t.operationCancelled()) {
            t.pacer().sleep(200);
            answer = t.Get_Answer();
        }
        // A device that went away is asked about once, not taken for a wrong product: OK
        // asks the reopened port again (the query changes nothing in the printer).
        if (t.operationCancelled() || !answer.isEmpty() || !t.printer().deviceUnavailable() ||
            !lease.askOutputAgain())
            break;
    }
    if (t.operationCancelled()) {
        lease.closeHeld();
        return;
    }
    m_manager.setHasExtStore(false);
    const QByteArray name = MacroProtocol::productName(answer);
    if (!MacroProtocol::isCompatible(name)) {
        t.printer().ClosePort();
        t.op().message(
            QStringLiteral("This product or emulation is not compatable with Qlix Macros"));
        return;
    }
    m_manager.setHasExtStore(MacroProtocol::hasExtendedStore(name));
    // Set before the controls change, so that the window shows the port held by macro mode.
    lease.enterMacroMode();
    t.changeControls([](TerminalControls &c) { c.getrespEnabled = false; });
    m_manager.Show();
}

void MacroSession::DoneMacro()
{
    Terminal &t = m_terminal;
    t.lease().leaveMacroMode();
    t.changeControls([](TerminalControls &c) { c.getrespEnabled = true; });
}
