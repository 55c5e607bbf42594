#pragma once

#include "session/CoreWiring.h"
#include "support/ScriptedPorts.h"
#include "support/TestOperator.h"
#include "support/TestPacer.h"

#include <QString>

// A terminal core and its session wired to a scripted line, a scripted operator and a
// virtual clock, with every transcript text collected.
struct TestTerminal
{
    TestTerminal();

    ScriptedPorts ports;
    TestOperator op;
    TestPacer pacer;
    CoreWiring core;
    Terminal &terminal;
    Session &session;
    QString transcript;

    ScriptedLine &line() { return ports.line; }
};
