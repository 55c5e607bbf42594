#include "terminal/Terminal.h"

#include "link/PortKind.h"
#include "link/SystemPorts.h"
#include "link/TcpAddress.h"
#include "terminal/CommandSender.h"
#include "terminal/IdleTimer.h"
#include "terminal/LogControl.h"
#include "terminal/Operator.h"
#include "terminal/Pacer.h"
#include "terminal/ResponseReader.h"

Terminal::Terminal(PortProvider &ports, Operator &op, Pacer &pacer, IdleTimer &timer)
    : m_printer(ports)
    , m_operator(op, [this] { writeBufferedLog(); })
    , m_pacer(pacer, [this] { writeBufferedLog(); })
    , m_timer(timer)
    , m_commands(std::make_unique<CommandSender>(*this))
    , m_responses(std::make_unique<ResponseReader>(*this))
    , m_logControl(std::make_unique<LogControl>(*this))
{
    m_timer.setHandler([this] { Timer1_Timer(); });
    m_printer.setStateObserver([this] { Q_EMIT portStateChanged(); });
    m_printer.setNoticeHandler([this](const QString &text) { reportNotice(text); });
    // A close or a signal comes as an event: it gets its pass between the slices of a wait.
    m_printer.setStopCheck([this] {
        m_pacer.doEvents();
        return m_cancelled;
    });
}

Terminal::~Terminal()
{
    m_timer.setHandler({});
    m_printer.setStateObserver({});
    m_printer.setNoticeHandler({});
    m_printer.setStopCheck({});
}

void Terminal::preparePort()
{
    PortIdle = false;
    m_timer.restart();
    // Without Auto Reconnect a lost port stays closed until the operator opens it again
    // (OK on the output question); a port newly chosen in the settings opens as usual.
    if (m_printer.portLost() && !AutoReconnect && m_printer.currentPort() == Settings.IOPort) {
        reportPortFault();
        return;
    }
    m_printer.OpenPort(Settings.IOPort, Settings.ModeString());
    m_printer.SetFlowControl(Settings.Flow);
    if (m_printer.deviceUnavailable())
        reportPortFault();
    else if (m_printer.isOpen())
        m_reportedFault.clear(); // the device is back: its next loss is news again
}

bool Terminal::reconnect()
{
    m_printer.OpenPort(Settings.IOPort, Settings.ModeString());
    m_printer.SetFlowControl(Settings.Flow);
    // A new cause (the device still missing) is told again, and so is a new loss once the
    // device is back.
    m_reportedFault.clear();
    if (!m_printer.isOpen())
        reportPortFault();
    return m_printer.isOpen();
}

void Terminal::beginOperation()
{
    m_cancelled = false;
    m_stopRequested = false;
    m_stopReading = false;
    m_reportedFault.clear();
    m_reportedNotices.clear();
}

void Terminal::setReading(bool on)
{
    m_reading = on;
    m_stopReading = false;
    // The Break button ends a reading Get Response: the window enables it meanwhile.
    changeControls([](TerminalControls &) {});
}

void Terminal::reportPortFault()
{
    const QString text = m_printer.faultText();
    if (text.isEmpty() || text == m_reportedFault)
        return;
    m_reportedFault = text;
    Show_Info(QStringLiteral("\r\n** ") + text + QStringLiteral(" **\r\n"));
    Q_EMIT portFault(text);
}

void Terminal::reportNotice(const QString &text)
{
    // Told once an operation: a script's BREAK asks twice, a stalled write many times.
    if (text.isEmpty() || m_reportedNotices.contains(text))
        return;
    m_reportedNotices.append(text);
    QString shown = text;
    shown[0] = shown.at(0).toUpper();
    Show_Info(QStringLiteral("\r\n** %1 (port %2) **\r\n")
                  .arg(shown, PortKinds::portName(m_printer.currentPort())));
}

void Terminal::reportAnswerCut()
{
    const QString text = QStringLiteral("The answer was cut off: ") + m_printer.faultText();
    m_reportedFault = m_printer.faultText();
    Show_Info(QStringLiteral("\r\n** ") + text + QStringLiteral(" **\r\n"));
    Q_EMIT answerCut(text);
}

void Terminal::releasePort()
{
    if (!MacroMode)
        PortIdle = true;
}

void Terminal::Timer1_Timer()
{
    if (PortIdle && !MacroMode)
        m_printer.ClosePort();
    PortIdle = false;
}

void Terminal::DispPort()
{
    changeControls([this](TerminalControls &c) {
        c.curPort = Settings.IOPort;
        const bool serial = PortKinds::isSerialName(Settings.IOPort);
        if (serial)
            c.curPort += QLatin1Char(' ') + QString::number(Settings.BaudRate);
        c.breakEnabled = serial;
    });
}

void Terminal::DoBreak_Click()
{
    LoopActive = false;
    preparePort();
    changeControls([](TerminalControls &c) { c.breakCaption = QStringLiteral("Wait"); });
    m_printer.SetBreak(1, QStringLiteral(" "));
    m_pacer.sleep(1000);
    m_printer.SetBreak(2, QStringLiteral(" "));
    changeControls([](TerminalControls &c) { c.breakCaption = QStringLiteral("Break"); });
    m_pacer.doEvents();
    PortIdle = true;
}

void Terminal::Send_Info(const QByteArray &Info, qint64 Lng)
{
    if (PortOpen)
        m_printer.WriteData(Info, Lng);
}

bool Terminal::noPortChosen() const
{
    const QString device = SystemPorts::deviceFor(Settings.IOPort);
    return device.isEmpty() || device == QLatin1String("None");
}

bool Terminal::askOutputAgain()
{
    // Without a port chosen nothing can go out either: the transcript says why, and Cancel
    // ends the operation as for a device that is gone.
    const bool noPort = noPortChosen() && !m_printer.isOpen();
    const bool gone = m_printer.deviceUnavailable() || noPort;
    if (noPort && m_reportedFault != noPortText()) {
        m_reportedFault = noPortText();
        Show_Info(QStringLiteral("\r\n** ") + noPortText() + QStringLiteral(" **\r\n"));
        Q_EMIT portFault(noPortText());
    } else if (gone) {
        reportPortFault();
    }
    const auto answer =
        m_operator.message(QStringLiteral("Unable to output data. Press OK to continue."),
                           Operator::Buttons::OkCancel);
    if (m_cancelled)
        return false;
    if (answer != Operator::Answer::Ok) {
        // Without the device the rest of the operation cannot reach the printer either: one
        // Cancel ends the whole operation rather than one packet.
        if (gone)
            cancelOperation();
        return false;
    }
    // OK: the device may be back; what was not taken goes out on the reopened port.
    if (m_printer.deviceUnavailable())
        reconnect();
    return true;
}

bool Terminal::writeHeld(const QByteArray &bytes, HeldWrite route)
{
    QByteArray left = bytes;
    for (;;) {
        // Without PortOpen, Send_Info drops the bytes: Port > Settings released the port.
        if (route == HeldWrite::SendInfo && !PortOpen) {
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
        if (m_cancelled || !m_printer.deviceUnavailable() || !askOutputAgain())
            return false;
    }
}

QByteArray Terminal::Get_Info()
{
    QByteArray all;
    for (;;) {
        const QByteArray part = m_printer.ReadData(1);
        if (part.isEmpty())
            return all;
        all += part;
    }
}

QByteArray Terminal::Get_Answer()
{
    writeBufferedLog();
    m_printer.SetTimeouts(InitialReadMs, AnswerGapMs);
    QByteArray all = m_printer.ReadData(1);
    if (!all.isEmpty()) {
        m_printer.SetTimeouts(AnswerGapMs, AnswerGapMs);
        all += Get_Info();
    }
    m_printer.SetTimeouts(10, 10);
    return all;
}

void Terminal::discardPending()
{
    m_printer.SetTimeouts(0, 0);
    Get_Info();
    m_printer.SetTimeouts(10, 10);
}

QString Terminal::noPortText()
{
    return QStringLiteral("No port chosen: choose one in Port > Settings");
}

PortState Terminal::portState() const
{
    if (m_printer.isOpen())
        return PortState::Open;
    // A port chosen since the last open has not been tried yet: what the old one did is
    // no longer its state.
    if (m_printer.currentPort() != Settings.IOPort)
        return PortState::Closed;
    if (m_printer.isLost() || !m_printer.lastOpenError().isEmpty())
        return PortState::Lost;
    return m_printer.everOpened() ? PortState::IdleReleased : PortState::Closed;
}

QString Terminal::portStateText() const
{
    if (noPortChosen() && !m_printer.isOpen())
        return QStringLiteral("no port chosen");
    switch (portState()) {
    case PortState::Open:
        return MacroMode ? QStringLiteral("open (macro mode)") : QStringLiteral("open");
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

QString Terminal::statusLine() const
{
    if (noPortChosen() && !m_printer.isOpen())
        return noPortText() + QStringLiteral(" (SIM is the built-in virtual printer)");
    // A network printer or a printer-class device has no line to shape: the serial settings
    // are not in use, the kind of port is shown instead.
    const PortKindTraits &kind = PortKinds::traitsOf(Settings.IOPort);
    if (const auto address = TcpAddress::parse(Settings.IOPort);
        address && address->error.isEmpty())
        return QStringLiteral("Port: %1    Line: %2 to %3    State: %4")
            .arg(Settings.IOPort, QLatin1String(kind.lineText), address->text(), portStateText());
    if (kind.kind == PortKind::PrinterClass) {
        const QString identity = m_printer.deviceIdentity();
        return QStringLiteral("Port: %1    Line: %2%3    State: %4")
            .arg(Settings.IOPort, QLatin1String(kind.lineText),
                 identity.isEmpty() ? QString() : QStringLiteral(", ") + identity, portStateText());
    }
    static const char *const flows[] = {"no flow control", "Xon/Xoff", "hardware flow"};
    using Line::Setting;
    return QStringLiteral("Port: %1    Line: %2 %3-%4-%5, %6    State: %7")
        .arg(Settings.IOPort, Settings.text(Setting::BaudRate), Settings.text(Setting::Bits),
             Settings.text(Setting::Parity), Settings.text(Setting::StopBits),
             QLatin1String(flows[int(Settings.Flow)]), portStateText());
}

void Terminal::Show_Info(const QString &text)
{
    Term.append(text);
    Q_EMIT transcriptAppended(text);
    // Callers pass one character per byte; a character above 255 becomes "?".
    m_logPending += text.toLatin1();
    m_pacer.doEvents();
    // Tested after the event pass: the log may have been closed (or opened) meanwhile.
    if (Log.isOpen())
        bufferPendingLog();
    else if (!m_writingLog)
        m_logPending.resize(0);
}

void Terminal::flushLog()
{
    if (!Log.isOpen())
        return;
    Log.append(m_logPending);
    m_logPending.resize(0);
    writeBufferedLog();
}

// A text that arrives during the event pass of an earlier one (a keystroke in the middle of
// a send) reaches the pane after it; moving the pending texts together, oldest first, keeps
// the log in the pane's order.
void Terminal::bufferPendingLog()
{
    const qint64 now = m_pacer.elapsedMs();
    if (Log.buffered() == 0)
        m_logBufferedSince = now;
    Log.append(m_logPending);
    m_logPending.resize(0);
    if (Log.buffered() >= LogBufferBytes || now - m_logBufferedSince >= LogFlushMs)
        writeBufferedLog();
}

void Terminal::writeBufferedLog()
{
    // The retry question lets events run: a text shown meanwhile joins the buffer and is
    // written by this loop, after the older ones.
    if (m_writingLog)
        return;
    m_writingLog = true;
    while (Log.isOpen() && Log.buffered() > 0) {
        // Retry writes only what did not reach the file, so nothing is written twice.
        const LogFile::Written written = Log.flush();
        if (!written.error)
            continue;
        const auto answer = m_operator.message(*written.error, Operator::Buttons::RetryCancel,
                                               Operator::Icon::Critical);
        if (answer != Operator::Answer::Retry) {
            Log.discard();
            m_logControl->MCloseLog_Click();
        }
    }
    m_writingLog = false;
}

void Terminal::useHistoryEntry(QStringList &history, const QString &text)
{
    const qsizetype found = history.indexOf(text);
    if (found >= 0)
        history.removeAt(found);
    history.prepend(text);
}
