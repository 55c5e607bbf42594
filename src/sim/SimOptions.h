#pragma once

#include "sim/TcpServer.h"

#include <QString>
#include <QStringList>

#include <optional>

// What corvane-sim is asked to do: how the printer starts, where its output goes and where
// it listens.
struct SimOptions
{
    enum class Paper { Present, Low, Out };

    QString model;
    bool coverOpen = false;
    Paper paper = Paper::Present;
    bool drawer1Open = false;
    bool drawer2Open = false;
    int drawerCloseMs = 0;
    // Where every printed byte is appended.
    std::optional<QString> paperFile;
    // Where each receipt is written as a PNG file.
    std::optional<QString> receiptDir;
    bool verbose = false;
    // The network port to listen on; none for a pseudo-terminal.
    std::optional<TcpServer::Endpoint> tcp;
};

// The outcome of reading the arguments: options, the help or version text to print, or a
// usage error naming the value at fault.
struct SimParse
{
    std::optional<SimOptions> options;
    QString helpText;
    bool version = false;
    QString error;
};

// Reads the whole command line, the program's name first.
SimParse parseSimArguments(const QStringList &arguments);
