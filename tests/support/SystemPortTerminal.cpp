/*
 * Sets the terminal core to the given real port, adds every transcript text to transcript, and
 * turns off flow control, echo and Auto Query.
 */
#include "support/SystemPortTerminal.h"

SystemPortTerminal::SystemPortTerminal(const QString &port)
{
    QObject::connect(&core.terminal, &Terminal::transcriptAppended, &core.terminal,
                     [this](const QString &text) { transcript += text; });
    core.terminal.lease().choosePort(port);
    core.terminal.lease().editedSettings().Flow = Line::Flow::None;
    core.terminal.input().echo = false;
    core.terminal.input().autoQuery = false;
}
