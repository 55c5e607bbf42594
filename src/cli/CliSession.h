#pragma once

#include "cli/CliOperator.h"
#include "cli/CliOptions.h"
#include "cli/ReportingPorts.h"
#include "link/SystemPorts.h"
#include "session/CoreWiring.h"
#include "terminal/IdleTimer.h"
#include "terminal/Pacer.h"

#include <QDeadlineTimer>
#include <QStringList>

#include <atomic>
#include <cstdio>

// How one port's job ended, for the summary of a job on several ports.
struct CliOutcome
{
    int status = 0;
    // The first thing that went wrong, in words; empty when nothing did.
    QString cause;
    // The different status answers the job's reads showed, in order ("**Cover is Open**"),
    // and whether its last read found no answer.
    QStringList statuses;
    bool lastUnanswered = false;
};

// One run of the command-line tool: a terminal core set up from the options, its transcript
// on standard output, and the actions run in order.
class CliSession
{
public:
    // A signal that stops the job gives 128 plus its number.
    enum ExitStatus { Success = 0, Failed = 1, UsageError = 2, PortFailed = 3, TimedOut = 4 };

    // The transcript goes to transcriptOut, or nowhere when it is null. Each line on standard
    // error starts with linePrefix.
    CliSession(const CliOptions &options, std::FILE *transcriptOut, const QString &linePrefix = {});
    ~CliSession();

    int run();
    // Whether the network port of the job joins the list of those used before (it does by
    // default); the sessions of a job on many ports leave the list alone.
    void rememberNetworkPorts(bool on) { m_systemPorts.setRemembersNetworkPorts(on); }
    // With --max-time, the job ends at deadline rather than --max-time after run() starts
    // (a port of a fleet that waited its turn has only what is left).
    void setJobDeadline(QDeadlineTimer deadline) { m_deadline = deadline; }
    // After run().
    CliOutcome outcome() const;
    // Names the transcript's destination in a write failure's message; "the transcript to
    // standard output" unless told otherwise.
    void setTranscriptName(const QString &what) { m_transcriptName = what; }

    // Ends the job at the next event pass or wait: a signal came (its number), the log
    // and the port are closed as after a whole run.
    void stop(int signalNumber);

    // The words of a stop: "stopped by signal 15" for 128 + 15, the --max-time of the job for
    // TimedOut.
    static QString stopText(int status, qint64 maxTimeMs);

    // How often a session looks for a signal during a long operation.
    static constexpr int StopPollMs = 50;

    // Set by a signal handler; seen by the waits of every session, in any thread, even where
    // no event runs.
    static std::atomic<int> pendingSignal;

private:
    void stopAfterMaxTime();
    int finish();
    // Keeps the first cause of failure.
    void noteFailure(const QString &cause);
    void writeTranscript(const QByteArray &text);
    // Hands the transcript's buffered bytes to the system; false once a write has failed.
    bool flushTranscript();
    // A transcript write failed with that errno: the job ends, told on standard error
    // unless the reader of a pipe went away (| head), which ends it quietly.
    void transcriptFailed(int error);
    // What the action sends, for the words of an output given up on.
    static QString sendingOf(const CliAction &action);

    bool m_portFailed = false;
    int m_signal = 0;
    bool m_timedOut = false;
    QDeadlineTimer m_deadline = QDeadlineTimer::Forever;
    int m_status = Success;
    QString m_cause;
    int m_unreadableSeen = 0;
    bool m_transcriptFailed = false;
    QString m_transcriptName = QStringLiteral("the transcript to standard output");
    int m_notSilentSeen = 0;

    CliOptions m_options;
    std::FILE *m_out;
    SystemPorts m_systemPorts;
    CliOperator m_operator;
    ReportingPorts m_ports;
    RealPacer m_pacer;
    QtIdleTimer m_timer;
    CoreWiring m_core;
    Terminal &m_terminal;
    Session &m_session;
};
