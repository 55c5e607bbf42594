#pragma once

#include "link/SystemPorts.h"
#include "session/CoreWiring.h"
#include "support/TestOperator.h"
#include "support/TestPacer.h"

#include <QString>

// The terminal core and its session on the system's real ports, with a scripted operator
// and a virtual clock; no echo, no Auto Query, no flow control, every transcript text kept.
struct SystemPortTerminal
{
    explicit SystemPortTerminal(const QString &port);

    SystemPorts ports;
    TestOperator op;
    TestPacer pacer;
    CoreWiring core{ports, op, pacer, pacer};
    QString transcript;
};
