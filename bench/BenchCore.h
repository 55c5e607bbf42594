#pragma once

#include "BenchOperator.h"
#include "link/SystemPorts.h"
#include "session/CoreWiring.h"
#include "terminal/IdleTimer.h"
#include "terminal/Pacer.h"

// The terminal core and its session on the system's ports, with the real pacer and idle timer
// and the benchmarks' operator: what every benchmark on a pseudo-terminal starts from.
struct BenchCore
{
    SystemPorts ports;
    BenchOperator op;
    RealPacer pacer;
    QtIdleTimer timer;
    CoreWiring core{ports, op, pacer, timer};
    Terminal &terminal = core.terminal;
    Session &session = core.session;
};
