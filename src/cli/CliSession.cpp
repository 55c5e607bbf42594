#include "cli/CliSession.h"

#include "script/ScriptRun.h"
#include "script/ScriptRunner.h"
#include "script/ScriptState.h"
#include "session/Session.h"
#include "terminal/CommandSender.h"
#include "terminal/ResponseReader.h"

#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

std::atomic<int> CliSession::pendingSignal = 0;

namespace {
const QLatin1String ProgramPrefix("corvane-cli: ");
}

CliSession::CliSession(const CliOptions &options, std::FILE *transcriptOut,
                       const QString &linePrefix)
    : m_options(options)
    , m_out(transcriptOut)
    , m_ports(m_systemPorts,
              [this](const QString &line) {
                  const QString told =
                      CliOperator::toolText(line, Operator::Buttons::Ok, m_operator.sending);
                  noteFailure(told.mid(ProgramPrefix.size()));
                  m_operator.writeLine(told);
              })
    , m_core(m_ports, m_operator, m_pacer, m_timer)
    , m_terminal(m_core.terminal)
    , m_session(m_core.session)
{
    m_operator.linePrefix = linePrefix;
    m_operator.beforeLine = [this] { flushTranscript(); };
    // A question given up on (an output, a log write) and a file that cannot be read are
    // what make a job fail without its port failing.
    // So does an answer read only up to the read limit.
    m_operator.answered = [this](const QString &text, Operator::Answer answer) {
        const int unreadable = m_session.scripts().unreadableFiles();
        const int notSilent = m_terminal.notSilentReads();
        if (answer == Operator::Answer::Cancel || unreadable > m_unreadableSeen ||
            notSilent > m_notSilentSeen)
            noteFailure(text);
        m_unreadableSeen = unreadable;
        m_notSilentSeen = notSilent;
    };
    if (m_out)
        QObject::connect(&m_terminal, &Terminal::transcriptBytesAppended, &m_terminal,
                         [this](const QByteArray &text) { writeTranscript(text); });
    // A script's PAUSE counts down where the window would show it.
    QObject::connect(&m_session.scripts().state(), &ScriptState::pauseShown, &m_terminal,
                     [this](int secondsLeft) {
                         m_operator.writeLine(QStringLiteral("Demo Paused %1").arg(secondsLeft));
                     });
    // Open failures are told by the port provider; a device lost in the middle of the job
    // and an answer it cut off are told here.
    QObject::connect(&m_terminal.lease(), &PortLease::portFault, &m_terminal,
                     [this](const QString &text) {
                         m_portFailed = true;
                         if (m_terminal.printer().portLost()) {
                             noteFailure(text);
                             m_operator.writeLine(ProgramPrefix + text);
                         }
                     });
    QObject::connect(&m_terminal.lease(), &PortLease::answerCut, &m_terminal,
                     [this](const QString &text) {
                         m_portFailed = true;
                         noteFailure(text);
                         m_operator.writeLine(ProgramPrefix + text);
                     });
    m_pacer.interrupted = [this] {
        if (pendingSignal != 0 && m_signal == 0)
            stop(pendingSignal);
        if (m_deadline.hasExpired() && !m_timedOut)
            stopAfterMaxTime();
        return m_signal != 0 || m_timedOut;
    };
    m_terminal.lease().setSettings(m_options.settings);
    m_terminal.setReadLimit(m_options.readLimit);
    TerminalControls &input = m_terminal.input();
    input.displayMode = m_options.displayMode;
    input.autoQuery = m_options.autoQuery;
    input.echo = m_options.transcript;
    input.packSize = m_options.packetSize;
}

CliSession::~CliSession()
{
    if (m_out)
        std::fflush(m_out);
}

void CliSession::writeTranscript(const QByteArray &text)
{
    if (m_transcriptFailed)
        return;
    // One character per byte, as in the log. The stream buffers: a failure may only show
    // when it is flushed.
    const size_t written = std::fwrite(text.constData(), 1, size_t(text.size()), m_out);
    if (written != size_t(text.size()) || std::ferror(m_out))
        transcriptFailed(errno);
}

bool CliSession::flushTranscript()
{
    if (!m_out || m_transcriptFailed)
        return !m_transcriptFailed;
    if (std::fflush(m_out) != 0 || std::ferror(m_out))
        transcriptFailed(errno);
    return !m_transcriptFailed;
}

void CliSession::transcriptFailed(int error)
{
    m_transcriptFailed = true;
    m_session.cancel();
    if (error == EPIPE) {
        noteFailure(QStringLiteral("the reader of %1 went away").arg(m_transcriptName));
        return;
    }
    const QString text = QStringLiteral("cannot write %1: %2")
                             .arg(m_transcriptName, QString::fromLocal8Bit(std::strerror(error)));
    noteFailure(text);
    m_operator.writeLine(ProgramPrefix + text);
}

QString CliSession::sendingOf(const CliAction &action)
{
    if (action.kind != CliAction::Kind::Script)
        return QStringLiteral("command");
    return ScriptRun::isScriptName(action.argument) ? QStringLiteral("script")
                                                    : QStringLiteral("print file");
}

void CliSession::noteFailure(const QString &cause)
{
    if (m_cause.isEmpty())
        m_cause = cause;
}

CliOutcome CliSession::outcome() const
{
    const ResponseReader &reads = m_terminal.responses();
    return CliOutcome{m_status, m_cause, reads.statuses(), reads.lastUnanswered()};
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

QString CliSession::stopText(int status, qint64 maxTimeMs)
{
    if (status >= 128)
        return QStringLiteral("stopped by signal %1").arg(status - 128);
    return QStringLiteral("stopped after --max-time %1 seconds").arg(double(maxTimeMs) / 1000.0);
}

int CliSession::run()
{
    m_status = finish();
    return m_status;
}

int CliSession::finish()
{
    Terminal &t = m_terminal;
    // A signal reaches a session in a thread of a fleet only through pendingSignal: looked at
    // in every event pass of a long operation (an answer that never ends, a flood), not only
    // in its waits.
    QTimer stopPoll;
    QObject::connect(&stopPoll, &QTimer::timeout, &stopPoll, [this] { m_pacer.interrupted(); });
    stopPoll.start(StopPollMs);
    QTimer maxTime;
    if (m_options.maxTimeMs > 0) {
        if (m_deadline.isForever())
            m_deadline.setRemainingTime(m_options.maxTimeMs);
        maxTime.setSingleShot(true);
        QObject::connect(&maxTime, &QTimer::timeout, &maxTime, [this] { stopAfterMaxTime(); });
        maxTime.start(int(std::clamp<qint64>(m_deadline.remainingTime(), 0,
                                             std::numeric_limits<int>::max())));
    }
    if (!m_options.logFile.isEmpty()) {
        if (const auto error = t.log().open(m_options.logFile)) {
            const QString text =
                QStringLiteral("cannot open log file \"%1\": %2").arg(m_options.logFile, *error);
            noteFailure(text);
            m_operator.writeLine(ProgramPrefix + text);
            return Failed;
        }
    }
    for (const CliAction &action : std::as_const(m_options.actions)) {
        // A stop request, a device gone, a transcript that cannot be written or a file cut
        // short ends the job: the rest could not reach the printer or be told.
        m_pacer.interrupted();
        if (m_signal != 0 || m_timedOut || (m_portFailed && t.printer().portLost()) ||
            m_transcriptFailed || m_session.scripts().filesCut() > 0)
            break;
        m_operator.sending = sendingOf(action);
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
    // A log write given up on leaves the log closed: the record asked for is incomplete.
    const bool logLost = !m_session.shutDown() && !m_options.logFile.isEmpty();
    flushTranscript();
    if (m_signal != 0 || m_timedOut) {
        const int status = m_signal != 0 ? 128 + m_signal : int(TimedOut);
        const QString text = stopText(status, m_options.maxTimeMs);
        noteFailure(text);
        m_operator.writeLine(ProgramPrefix + text);
        return status;
    }
    if (m_portFailed || m_ports.deviceFailed())
        return PortFailed;
    const bool fileFailed = m_session.scripts().unreadableFiles() > 0;
    if (logLost)
        noteFailure(
            QStringLiteral("the log file \"%1\" could not be written").arg(m_options.logFile));
    if (fileFailed || logLost || m_transcriptFailed || t.commands().cancelledOutputs() > 0 ||
        t.notSilentReads() > 0)
        return Failed;
    return Success;
}
