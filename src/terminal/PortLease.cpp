#include "terminal/PortLease.h"

#include "link/PortKind.h"
#include "link/SystemPorts.h"
#include "link/TcpAddress.h"
#include "terminal/IdleTimer.h"
#include "terminal/OperationState.h"
#include "terminal/Operator.h"

namespace {
constexpr int DropChunkBytes = 64 * 1024;
constexpr int DropChunks = 16;
} // namespace

PortLease::PortLease(POSPrinter &printer, IdleTimer &timer, Operator &op, OperationState &operation)
    : m_printer(printer)
    , m_timer(timer)
    , m_operator(op)
    , m_operation(operation)
{
    m_timer.setHandler([this] { Timer1_Timer(); });
    m_printer.setStateObserver([this] { Q_EMIT portStateChanged(); });
    m_printer.setNoticeHandler([this](const QString &text) { reportNotice(text); });
}

PortLease::~PortLease()
{
    m_timer.setHandler({});
    m_printer.setStateObserver({});
    m_printer.setNoticeHandler({});
}

void PortLease::show(const QString &text)
{
    if (m_show)
        m_show(text);
}

void PortLease::preparePort()
{
    m_idle = false;
    m_timer.restart();
    // Without Auto Reconnect a lost port stays closed until the operator opens it again
    // (OK on the output question); a port newly chosen in the settings opens as usual.
    if (m_printer.portLost() && !m_autoReconnect && m_printer.currentPort() == m_settings.IOPort) {
        reportPortFault();
        return;
    }
    m_printer.OpenPort(m_settings.IOPort, m_settings.ModeString());
    m_printer.SetFlowControl(m_settings.Flow);
    if (m_printer.deviceUnavailable())
        reportPortFault();
    else if (m_printer.isOpen())
        m_reportedFault.clear(); // the device is back: its next loss is news again
    if (m_dropInput && m_printer.isOpen()) {
        m_dropInput = false;
        dropPendingInput();
    }
}

void PortLease::dropUnreadAnswer()
{
    if (m_held && m_printer.isOpen()) {
        dropPendingInput();
        return;
    }
    m_dropInput = true;
}

void PortLease::dropPendingInput()
{
    // Every reader sets its own waits before it reads.
    m_printer.SetTimeouts(0, 0);
    // A device that never stops sending is not read for ever.
    for (int chunk = 0; chunk < DropChunks; ++chunk) {
        if (m_printer.ReadData(DropChunkBytes).isEmpty())
            break;
    }
}

bool PortLease::reconnect()
{
    m_printer.OpenPort(m_settings.IOPort, m_settings.ModeString());
    m_printer.SetFlowControl(m_settings.Flow);
    // A new cause (the device still missing) is told again, and so is a new loss once the
    // device is back.
    m_reportedFault.clear();
    if (!m_printer.isOpen())
        reportPortFault();
    return m_printer.isOpen();
}

void PortLease::releasePort()
{
    if (!m_macroMode)
        m_idle = true;
}

void PortLease::openForMacros()
{
    // The idle timer must not close the port during the check, nor afterwards while macro
    // mode holds it; the timer is not restarted.
    m_idle = false;
    m_printer.OpenPort(m_settings.IOPort, m_settings.ModeString());
    m_printer.SetFlowControl(m_settings.Flow);
    m_held = true;
}

void PortLease::closeHeld()
{
    m_printer.ClosePort();
    m_held = false;
}

void PortLease::leaveMacroMode()
{
    m_idle = true;
    if (m_held)
        closeHeld();
    m_macroMode = false;
}

void PortLease::resetModes()
{
    m_macroMode = false;
    m_idle = false;
}

void PortLease::Timer1_Timer()
{
    if (m_idle && !m_macroMode)
        m_printer.ClosePort();
    m_idle = false;
}

void PortLease::Send_Info(const QByteArray &Info, qint64 Lng)
{
    if (m_held)
        m_printer.WriteData(Info, Lng);
}

bool PortLease::noPortChosen() const
{
    const QString device = SystemPorts::deviceFor(m_settings.IOPort);
    return device.isEmpty() || device == QLatin1String("None");
}

QString PortLease::noPortText()
{
    return QStringLiteral("No port chosen: choose one in Port > Settings");
}

bool PortLease::askOutputAgain()
{
    // Without a port chosen nothing can go out either: the transcript says why, and Cancel
    // ends the operation as for a device that is gone.
    const bool noPort = noPortChosen() && !m_printer.isOpen();
    const bool gone = m_printer.deviceUnavailable() || noPort;
    if (noPort && m_reportedFault != noPortText()) {
        m_reportedFault = noPortText();
        show(QStringLiteral("\r\n** ") + noPortText() + QStringLiteral(" **\r\n"));
        Q_EMIT portFault(noPortText());
    } else if (gone) {
        reportPortFault();
    }
    const auto answer =
        m_operator.message(QStringLiteral("Unable to output data. Press OK to continue."),
                           Operator::Buttons::OkCancel);
    m_outputCancelled = false;
    if (m_operation.cancelled())
        return false;
    if (answer != Operator::Answer::Ok) {
        m_outputCancelled = true;
        // Without the device the rest of the operation cannot reach the printer either: one
        // Cancel ends the whole operation rather than one packet.
        if (gone)
            m_operation.cancel();
        return false;
    }
    // OK: the device may be back; what was not taken goes out on the reopened port.
    if (m_printer.deviceUnavailable())
        reconnect();
    return true;
}

bool PortLease::writeHeld(const QByteArray &bytes, HeldWrite route)
{
    QByteArray left = bytes;
    for (;;) {
        // Without the hold, Send_Info drops the bytes: Port > Settings released the port.
        if (route == HeldWrite::SendInfo && !m_held) {
            Send_Info(left, left.size());
            return false;
        }
        if (m_printer.isOpen()) {
            if (route == HeldWrite::SendInfo)
                Send_Info(left, left.size());
            else
                m_printer.WriteData(left, left.size());
            left.remove(0, m_printer.BytesWritten());
            if (left.isEmpty())
                return true;
        }
        // A line that is there but took only part keeps the single write it always had.
        if (m_operation.cancelled() || !m_printer.deviceUnavailable() || !askOutputAgain())
            return false;
    }
}

PortState PortLease::portState() const
{
    if (m_printer.isOpen())
        return PortState::Open;
    // A port chosen since the last open has not been tried yet: what the old one did is
    // no longer its state.
    if (m_printer.currentPort() != m_settings.IOPort)
        return PortState::Closed;
    if (m_printer.isLost() || !m_printer.lastOpenError().isEmpty())
        return PortState::Lost;
    return m_printer.everOpened() ? PortState::IdleReleased : PortState::Closed;
}

QString PortLease::portStateText() const
{
    if (noPortChosen() && !m_printer.isOpen())
        return QStringLiteral("no port chosen");
    switch (portState()) {
    case PortState::Open:
        return m_macroMode ? QStringLiteral("open (macro mode)") : QStringLiteral("open");
    case PortState::IdleReleased:
        return QStringLiteral("idle - released");
    case PortState::Lost: {
        QString reason = m_printer.lastOpenError();
        if (reason.isEmpty())
            reason = m_printer.lineError();
        return reason.isEmpty() ? QStringLiteral("lost") : QStringLiteral("lost: ") + reason;
    }
    case PortState::Closed:
        break;
    }
    return QStringLiteral("closed");
}

QString PortLease::statusLine() const
{
    const PortSettings &s = m_settings;
    if (noPortChosen() && !m_printer.isOpen())
        return noPortText() + QStringLiteral(" (SIM is the built-in virtual printer)");
    // A network printer or a printer-class device has no line to shape: the serial settings
    // are not in use, the kind of port is shown instead.
    const PortKindTraits &kind = PortKinds::traitsOf(s.IOPort);
    if (kind.kind == PortKind::Network) {
        // An address that cannot be used is shown without one: opening it names the fault.
        const auto address = TcpAddress::parse(s.IOPort);
        if (address && address->error.isEmpty())
            return QStringLiteral("Port: %1    Line: %2 to %3    State: %4")
                .arg(s.IOPort, QLatin1String(kind.lineText), address->text(), portStateText());
        return QStringLiteral("Port: %1    Line: %2    State: %3")
            .arg(s.IOPort, QLatin1String(kind.lineText), portStateText());
    }
    if (kind.kind == PortKind::PrinterClass) {
        const QString identity = m_printer.deviceIdentity();
        return QStringLiteral("Port: %1    Line: %2%3    State: %4")
            .arg(s.IOPort, QLatin1String(kind.lineText),
                 identity.isEmpty() ? QString() : QStringLiteral(", ") + identity, portStateText());
    }
    static const char *const flows[] = {"no flow control", "Xon/Xoff", "hardware flow"};
    using Line::Setting;
    return QStringLiteral("Port: %1    Line: %2 %3-%4-%5, %6    State: %7")
        .arg(s.IOPort, s.text(Setting::BaudRate), s.text(Setting::Bits), s.text(Setting::Parity),
             s.text(Setting::StopBits), QLatin1String(flows[int(s.Flow)]), portStateText());
}

void PortLease::beginOperation()
{
    m_reportedFault.clear();
    m_reportedNotices.clear();
}

void PortLease::reportPortFault()
{
    const QString text = m_printer.faultText();
    if (text.isEmpty() || text == m_reportedFault)
        return;
    m_reportedFault = text;
    show(QStringLiteral("\r\n** ") + text + QStringLiteral(" **\r\n"));
    Q_EMIT portFault(text);
}

void PortLease::reportNotice(const QString &text)
{
    // Told once an operation: a script's BREAK asks twice, a stalled write many times.
    if (text.isEmpty() || m_reportedNotices.contains(text))
        return;
    m_reportedNotices.append(text);
    QString shown = text;
    shown[0] = shown.at(0).toUpper();
    show(QStringLiteral("\r\n** %1 (port %2) **\r\n")
             .arg(shown, PortKinds::portName(m_printer.currentPort())));
}

void PortLease::reportAnswerCut()
{
    const QString text = QStringLiteral("The answer was cut off: ") + m_printer.faultText();
    m_reportedFault = m_printer.faultText();
    show(QStringLiteral("\r\n** ") + text + QStringLiteral(" **\r\n"));
    Q_EMIT answerCut(text);
}
