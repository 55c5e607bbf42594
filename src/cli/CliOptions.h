#pragma once

#include "link/PortSettings.h"
#include "terminal/ReadLimit.h"
#include "terminal/TerminalControls.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One thing the command-line tool does, in the order given.
struct CliAction
{
    enum class Kind { Send, GetResponse, Break, Script };
    Kind kind = Kind::Send;
    // The command line for Send, the file for Script.
    QString argument;
};

// Everything the command line asks for; the defaults are the terminal's first-run values.
struct CliOptions
{
    PortSettings settings;
    DisplayMode displayMode = TerminalControls().displayMode;
    bool autoQuery = TerminalControls().autoQuery;
    bool transcript = TerminalControls().echo;
    QString packetSize = TerminalControls().packSize;
    QString logFile;
    // The whole job ends after this long; 0 for no limit.
    qint64 maxTimeMs = 0;
    // How long and how much one read of an answer may take.
    ReadLimit readLimit;
    QList<CliAction> actions;
    // Every --port in the order given; the last one is also in settings.IOPort.
    QStringList ports;
    // A file naming further ports, one a line.
    QString portsFile;
    // Where each port's transcript goes, one file per port; empty for none.
    QString transcriptDir;
    // Ports of a fleet in flight at once; 0 for as many as the process's limits allow.
    int jobs = 0;
    // --list-ports: "table" or "plain"; empty when the ports are not listed.
    QString listPorts;
    // Where devices are looked for: "/" on a running system.
    QString root = QStringLiteral("/");

    // The job runs on each of several ports, with a summary line per port, rather than on
    // one port with its transcript on standard output.
    bool isFleet() const
    {
        return ports.size() > 1 || !portsFile.isEmpty() || !transcriptDir.isEmpty();
    }
};

// The outcome of reading the arguments: options, a request for help or the version, or a
// usage error.
struct CliParse
{
    std::optional<CliOptions> options;
    bool help = false;
    bool version = false;
    QString error;
};

// Reads the arguments that follow the program name.
CliParse parseCliArguments(const QStringList &arguments);

QString cliUsage();
// "corvane-cli" and the version of this build.
QString cliVersion();
