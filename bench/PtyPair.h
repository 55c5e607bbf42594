#pragma once

#include "sim/PseudoTerminal.h"

#include <QString>

// A pseudo-terminal for the benchmarks: the master end plays the printer, the slave end is
// the port the terminal opens by its path. The slave is also held open in raw mode, so
// that its settings stay fixed whoever opens and closes it.
class PtyPair
{
public:
    PtyPair()
    {
        if (!m_pty.open(PseudoTerminal::HoldDevice))
            return;
        master = m_pty.master();
        holder = m_pty.device();
        path = m_pty.path();
    }

    bool ready() const { return holder >= 0; }

    int master = -1;
    int holder = -1;
    QString path;

private:
    PseudoTerminal m_pty;
};
