#pragma once

#include "session/Session.h"
#include "terminal/Terminal.h"

class IdleTimer;
class Operator;
class Pacer;
class PortProvider;

// The terminal core and the session over it, wired to a port provider, an operator, a pacer
// and an idle timer: what the programs, the tests and the benchmarks all start from.
struct CoreWiring
{
    CoreWiring(PortProvider &ports, Operator &op, Pacer &pacer, IdleTimer &timer)
        : terminal(ports, op, pacer, timer)
        , session(terminal)
    {
    }

    Terminal terminal;
    Session session;
};
