#include "cli/CliSession.h"

#include "script/ScriptRunner.h"
#include "session/Session.h"
#include "terminal/CommandSender.h"
#include "terminal/ResponseReader.h"

#include <QTimer>

#include <limits>

volatile std::sig_atomic_t CliSession::pendingSignal = 0;

CliSession::CliSession(const CliOptions &options, std::FILE *transcriptOut)
    : m_options(options)
    , m_out(transcriptOut)
    , m_ports(m_systemPorts, [this](const QString &line) { m_operator.writeLine(line); })
    , m_core(m_ports, m_operator, m_pacer, m_timer)
    , m_terminal(m_core.terminal)
    , m_session(m_core.session)
{
    m_operator.beforeLine = [this] { std::fflush(m_out); };
    QObject::connect(&m_terminal, &Terminal::transcriptAppended, &m_terminal,
                     [this](const QString &text) {
                         // One character per byte, as in the log.
                         const QByteArray bytes = text.toLatin1();
                         std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_out);
                     });
    // A script's PAUSE counts down where the window would show it.
    QObject::connect(&m_terminal, &Terminal::pauseShown, &m_terminal, [this](int secondsLeft) {
        m_operator.writeLine(QStringLiteral("Demo Paused %1").arg(secondsLeft));
    });
    // Open failures are told by the port provider; a device lost in the middle of the job
    // and an answer it cut off are told here.
    QObject::connect(&m_terminal, &Terminal::portFault, &m_terminal, [this](const QString &text) {
        m_portFailed = true;
        if (m_terminal.printer().portLost())
            m_operator.writeLine(QStringLiteral("corvane-cli: ") + text);
    });
    QObject::connect(&m_terminal, &Terminal::answerCut, &m_terminal, [this](const QString &text) {
        m_portFailed = true;
        m_operator.writeLine(QStringLiteral("corvane-cli: ") + text);
    });
    m_pacer.interrupted = [this] {
        if (pendingSignal != 0 && m_signal == 0)
            stop(pendingSignal);
        if (m_deadline.hasExpired() && !m_timedOut)
            stopAfterMaxTime();
        return m_signal != 0 || m_timedOut;
    };
    m_terminal.Settings = m_options.settings;
    TerminalControls &input = m_terminal.input();
    input.displayMode = m_options.displayMode;
    input.autoQuery = m_options.autoQuery;
    input.echo = m_options.transcript;
    input.packSize = m_options.packetSize;
}

CliSession::~CliSession()
{
    std::fflush(m_out);
}

void CliSession::stop(int signalNumber)
{
    if (m_signal == 0)
        m_signal = signalNumber;
    m_session.cancel();
}

void CliSession::stopAfterMaxTime()
{
    m_timedOut = true;
    m_session.cancel();
}

int CliSession::run()
{
    Terminal &t = m_terminal;
    QTimer maxTime;
    if (m_options.maxTimeMs > 0) {
        maxTime.setSingleShot(true);
        QObject::connect(&maxTime, &QTimer::timeout, &maxTime, [this] { stopAfterMaxTime(); });
        maxTime.start(int(qMin<qint64>(m_options.maxTimeMs, std::numeric_limits<int>::max())));
        m_deadline.setRemainingTime(m_options.maxTimeMs);
    }
    if (!m_options.logFile.isEmpty()) {
        if (const auto error = t.Log.open(m_options.logFile)) {
            m_operator.writeLine(QStringLiteral("corvane-cli: cannot open log file \"%1\": %2")
                                     .arg(m_options.logFile, *error));
            return Failed;
        }
        t.LogName = m_options.logFile;
    }
    for (const CliAction &action : std::as_const(m_options.actions)) {
        // A stop request, or a device gone, ends the job: the rest could not reach it.
        if (m_signal != 0 || m_timedOut || (m_portFailed && t.printer().portLost()))
            break;
        switch (action.kind) {
        case CliAction::Kind::Send:
            t.input().commandLine = action.argument;
            m_session.SendCommand_Click();
            break;
        case CliAction::Kind::GetResponse:
            m_session.Getresp_Click();
            break;
        case CliAction::Kind::Break:
            m_session.DoBreak_Click();
            break;
        case CliAction::Kind::Script:
            // The script runner reports unreadable files itself (the script, and those
            // that DO and GRAPHIC name), as in the window, and counts them.
            t.input().fileName = action.argument;
            m_session.SendScript_Click();
            break;
        }
    }
    t.printer().ClosePort();
    t.flushLog();
    // A log write given up on leaves the log closed: the record asked for is incomplete.
    const bool logLost = !m_options.logFile.isEmpty() && !t.Log.isOpen();
    t.Log.close();
    std::fflush(m_out);
    if (m_signal != 0) {
        m_operator.writeLine(QStringLiteral("corvane-cli: stopped by signal %1").arg(m_signal));
        return 128 + m_signal;
    }
    if (m_timedOut) {
        m_operator.writeLine(QStringLiteral("corvane-cli: stopped after --max-time %1 seconds")
                                 .arg(double(m_options.maxTimeMs) / 1000.0));
        return TimedOut;
    }
    if (m_portFailed || m_ports.deviceFailed())
        return PortFailed;
    const bool fileFailed = m_session.scripts().unreadableFiles() > 0;
    if (fileFailed || logLost || t.commands().cancelledOutputs() > 0)
        return Failed;
    return Success;
}
