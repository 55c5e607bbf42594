/*
 * Wires the context's own port provider, operator and pacer into one CoreWiring. Terminal and
 * session are read from that core, and the main window is built on its session at the first
 * request.
 */
#include "ScreenshotContext.h"

#include "link/NullBackend.h"
#include "link/PortKind.h"
#include "session/CoreWiring.h"
#include "ui/terminal/frmTerminal.h"

// The pacer fills both the Pacer and the IdleTimer slot; the three members are declared before
// m_core, so they exist when it is built.
ScreenshotContext::ScreenshotContext()
    : m_core(std::make_unique<CoreWiring>(m_ports, m_operator, m_pacer, m_pacer))
{
}

ScreenshotContext::~ScreenshotContext()
{
    // The window was built on the core's session, so it goes first.
    m_mainWindow.reset();
    m_core.reset();
}

Terminal &ScreenshotContext::terminal()
{
    return m_core->terminal;
}

Session &ScreenshotContext::session()
{
    return m_core->session;
}

frmTerminal &ScreenshotContext::mainWindow()
{
    // Form_Load runs once, on the first call.
    if (!m_mainWindow) {
        m_mainWindow = std::make_unique<frmTerminal>(m_core->session);
        m_mainWindow->Form_Load();
    }
    return *m_mainWindow;
}

// Every port name gets the same kind of backend.
std::unique_ptr<PortBackend> ScreenshotContext::SamplePorts::create(const QString &)
{
    return std::make_unique<NullBackend>(QStringLiteral("screenshots reach no printer"));
}

QStringList ScreenshotContext::SamplePorts::ports()
{
    return {QStringLiteral("ttyS0\tBuilt-in serial port"),
            QStringLiteral("ttyUSB0\tUSB-to-serial adapter"),
            PortKinds::listEntry(PortKind::Sim, PortKinds::SimName)};
}

Operator::Answer ScreenshotContext::SilentOperator::message(const QString &, Buttons buttons, Icon,
                                                            const QString &)
{
    // Cancel wherever it is offered, so that no retry loop runs forever.
    return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
}

QDateTime ScreenshotContext::InstantPacer::now()
{
    // A fixed moment, so that dates and times in screenshots do not change between runs.
    return QDateTime(QDate(2026, 3, 14), QTime(17, 45, 12));
}
