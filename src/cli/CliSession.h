#pragma once

#include "cli/CliOperator.h"
#include "cli/CliOptions.h"
#include "cli/ReportingPorts.h"
#include "link/SystemPorts.h"
#include "session/CoreWiring.h"
#include "terminal/IdleTimer.h"
#include "terminal/Pacer.h"

#include <QDeadlineTimer>

#include <atomic>
#include <cstdio>

// How one port's job ended, for the summary of a job on several ports.
struct CliOutcome
{
    int status = 0;
    // The first thing that went wrong, in words; empty when nothing did.
    QString cause;
    // The reads of the job (Get Response, and the read after each command), those that
    // found no answer, and the last status answer shown.
    int reads = 0;
    int unanswered = 0;
    QString lastStatus;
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
    // After run().
    CliOutcome outcome() const;

    // Ends the job at the next event pass or wait: a signal came (its number), the log
    // and the port are closed as after a whole run.
    void stop(int signalNumber);

    // Set by a signal handler; seen by the waits of every session, in any thread, even where
    // no event runs.
    static std::atomic<int> pendingSignal;

private:
    void stopAfterMaxTime();
    int finish();
    // Keeps the first cause of failure.
    void noteFailure(const QString &cause);
    void writeTranscript(const QByteArray &text);

    bool m_portFailed = false;
    int m_signal = 0;
    bool m_timedOut = false;
    QDeadlineTimer m_deadline = QDeadlineTimer::Forever;
    int m_status = Success;
    QString m_cause;
    int m_unreadableSeen = 0;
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
