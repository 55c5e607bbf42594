#include "support/SystemPortTerminal.h"

SystemPortTerminal::SystemPortTerminal(const QString &port)
{
    QObject::connect(&core.terminal, &Terminal::transcriptAppended, &core.terminal,
                     [this](const QString &text) { transcript += text; });
    core.terminal.Settings.IOPort = port;
    core.terminal.Settings.Flow = Line::Flow::None;
    core.terminal.input().echo = false;
    core.terminal.input().autoQuery = false;
}
