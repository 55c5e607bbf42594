/*
 * Wires one core over the fakes and gathers each transcript text into transcript.
 */
#include "support/TestTerminal.h"

TestTerminal::TestTerminal()
    : core(ports, op, pacer, pacer)
    , terminal(core.terminal)
    , session(core.session)
{
    QObject::connect(&terminal, &Terminal::transcriptAppended, &terminal,
                     [this](const QString &text) { transcript += text; });
}
