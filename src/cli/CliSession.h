#pragma once

#include "cli/CliOperator.h"
#include "cli/CliOptions.h"
#include "cli/ReportingPorts.h"
#include "link/SystemPorts.h"
#include "session/CoreWiring.h"
#include "terminal/IdleTimer.h"
#include "terminal/Pacer.h"

#include <QDeadlineTimer>

#include <csignal>
#include <cstdio>

// One run of the command-line tool: a terminal core set up from the options, its transcript
// on standard output, and the actions run in order.
class CliSession
{
public:
    // A signal that stops the job gives 128 plus its number.
    enum ExitStatus { Success = 0, Failed = 1, UsageError = 2, PortFailed = 3, TimedOut = 4 };

    CliSession(const CliOptions &options, std::FILE *transcriptOut);
    ~CliSession();

    int run();

    // Ends the job at the next event pass or wait: a signal came (its number), the log
    // and the port are closed as after a whole run.
    void stop(int signalNumber);

    // Set by a signal handler; seen by the waits even where no event runs.
    static volatile std::sig_atomic_t pendingSignal;

private:
    void stopAfterMaxTime();

    bool m_portFailed = false;
    int m_signal = 0;
    bool m_timedOut = false;
    QDeadlineTimer m_deadline = QDeadlineTimer::Forever;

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
