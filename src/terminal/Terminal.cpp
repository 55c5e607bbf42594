/*
 * Holds the terminal core's shared procedures: the port's status line and Break, bounded reads of
 * pending bytes and answers, and the path each shown text takes. The constructor makes the wrapped
 * operator and pacer write the buffered log before each wait. It also gives the port a stop check
 * that runs events and reports a cancel. Every read goes through readPending under a BoundedRead,
 * so the read timeouts set just before it decide how long a quiet line is waited on.
 */
#include "terminal/Terminal.h"

#include "link/PortKind.h"
#include "terminal/BoundedRead.h"
#include "terminal/CommandSender.h"
#include "terminal/IdleTimer.h"
#include "terminal/Operator.h"
#include "terminal/Pacer.h"
#include "terminal/ResponseReader.h"

#include <QFileInfo>
#include <QMetaMethod>

Terminal::Terminal(PortProvider &ports, Operator &op, Pacer &pacer, IdleTimer &timer)
    : m_printer(ports)
    , m_operator(op, [this] { m_log.writeBufferedLog(); })
    , m_pacer(pacer, [this] { m_log.writeBufferedLog(); })
    , m_lease(m_printer, timer, m_operator, m_operation)
    , m_log(m_operator, m_pacer)
    , m_commands(std::make_unique<CommandSender>(*this))
    , m_responses(std::make_unique<ResponseReader>(*this))
{
    // Lease faults and notices go through Show_Info, so they reach the log and the views as well.
    m_lease.setTranscript([this](const QString &text) { Show_Info(text); });
    connect(&m_log, &TerminalLog::logOpened, this, &Terminal::showLogState);
    connect(&m_log, &TerminalLog::logClosed, this, &Terminal::showLogState);
    // A close or a signal comes as an event: it gets its pass between the slices of a wait.
    m_printer.setStopCheck([this] {
        m_pacer.doEvents();
        return m_operation.cancelled();
    });
}

Terminal::~Terminal()
{
    // Cleared first: the printer member is destroyed after the pacer and the operation state that
    // this check reaches.
    m_printer.setStopCheck({});
}

void Terminal::beginOperation()
{
    m_operation.begin();
    m_lease.beginOperation();
}

void Terminal::setReading(bool on)
{
    m_operation.setReading(on);
    // The Break button ends a reading Get Response: the window enables it meanwhile.
    changeControls([](TerminalControls &) {});
}

void Terminal::showLogState()
{
    const bool open = m_log.isOpen();
    const QString title = QFileInfo(m_log.name()).fileName();
    changeControls([open, &title](TerminalControls &c) {
        c.logOpen = open;
        c.caption = open ? QStringLiteral("Demo Log - ") + title : QStringLiteral("Corvane 4200");
    });
}

void Terminal::DispPort()
{
    const PortSettings &s = m_lease.settings();
    changeControls([&s](TerminalControls &c) {
        c.curPort = s.IOPort;
        // Only a serial port shows its baud rate and enables Break; a serial name at 9600 baud
        // shows as the name plus " 9600".
        const bool serial = PortKinds::isSerialName(s.IOPort);
        if (serial)
            c.curPort += QLatin1Char(' ') + QString::number(s.BaudRate);
        c.breakEnabled = serial;
    });
}

void Terminal::DoBreak_Click()
{
    m_lease.preparePort();
    changeControls([](TerminalControls &c) { c.breakCaption = QStringLiteral("Wait"); });
    // The two SetBreak calls are one second apart, and the button reads Wait in between.
    m_printer.SetBreak(1, QStringLiteral(" "));
    m_pacer.sleep(1000);
    m_printer.SetBreak(2, QStringLiteral(" "));
    changeControls([](TerminalControls &c) { c.breakCaption = QStringLiteral("Break"); });
    m_pacer.doEvents();
    // Unlike releasePort(), this lets the timer close the port even in macro mode.
    m_lease.markIdle();
}

QByteArray Terminal::readPending(BoundedRead &bound)
{
    QByteArray all;
    // Each ReadData(1) waits as long as the port's current timeouts allow. The loop ends on an
    // empty read or once the bound is reached.
    while (!bound.reached()) {
        const QByteArray part = m_printer.ReadData(1);
        if (part.isEmpty())
            break;
        all += part;
        bound.add(part.size());
    }
    return all;
}

QByteArray Terminal::Get_Info()
{
    BoundedRead bound(m_readLimit, m_pacer);
    const QByteArray all = readPending(bound);
    if (bound.cut())
        reportNotSilent(bound.reachedText());
    return all;
}

QByteArray Terminal::Get_Answer()
{
    m_log.writeBufferedLog();
    BoundedRead bound(m_readLimit, m_pacer);
    // Up to 1000 ms for the first byte. If none comes, the answer is empty and the gap read is
    // skipped; otherwise 20 ms of quiet ends it.
    m_printer.SetTimeouts(InitialReadMs, AnswerGapMs);
    QByteArray all = m_printer.ReadData(1);
    if (!all.isEmpty()) {
        bound.add(all.size());
        m_printer.SetTimeouts(AnswerGapMs, AnswerGapMs);
        all += readPending(bound);
    }
    m_printer.SetTimeouts(10, 10);
    if (bound.cut())
        reportNotSilent(bound.reachedText());
    return all;
}

void Terminal::discardPending()
{
    BoundedRead bound(m_readLimit, m_pacer);
    // Zero timeouts make each read return only what has already arrived.
    m_printer.SetTimeouts(0, 0);
    readPending(bound);
    m_printer.SetTimeouts(10, 10);
}

void Terminal::reportNotSilent(const QString &limitText)
{
    ++m_notSilentReads;
    const QString text =
        QStringLiteral("The printer did not fall silent: reading stopped at the read limit of ") +
        limitText;
    // The same text goes to the transcript, framed by ** like other notices, and to a message that
    // waits for OK.
    Show_Info(QStringLiteral("\r\n** ") + text + QStringLiteral(" **\r\n"));
    m_operator.message(text + QStringLiteral(". Press OK to continue"));
}

void Terminal::Show_Info(const QString &text)
{
    m_transcript.append(text);
    Q_EMIT transcriptAppended(text);
    // Callers pass one character per byte; a character above 255 becomes "?".
    passAppended(text.toLatin1());
}

void Terminal::showLatin1(const QByteArray &text)
{
    m_transcript.appendLatin1(text);
    // Made into characters only for a view that takes them.
    static const QMetaMethod appended = QMetaMethod::fromSignal(&Terminal::transcriptAppended);
    if (isSignalConnected(appended))
        Q_EMIT transcriptAppended(QString::fromLatin1(text));
    passAppended(text);
}

void Terminal::passAppended(const QByteArray &latin1)
{
    // Both paths share this order: the byte signal, the log's addShown, one event pass, then
    // bufferShown.
    Q_EMIT transcriptBytesAppended(latin1);
    m_log.addShown(latin1);
    m_pacer.doEvents();
    m_log.bufferShown();
}

void Terminal::useHistoryEntry(QStringList &history, const QString &text)
{
    // Only the first equal entry is removed, so ["b","a"] with "a" gives ["a","b"]. The list is
    // not trimmed here; saving keeps the first 21 entries.
    const qsizetype found = history.indexOf(text);
    if (found >= 0)
        history.removeAt(found);
    history.prepend(text);
}
