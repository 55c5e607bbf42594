#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// corvane-sim run as a separate program, with the first line it printed: the device path of
// its pseudo-terminal, or with --tcp the address it listens on.
struct SimProgram
{
    static constexpr int DeadlineMs = 10000;

    // With a launcher ("prlimit", "--nofile=32"), the program is run through it.
    explicit SimProgram(const QStringList &arguments, const QStringList &launcher = {});
    ~SimProgram();
    // Closes its standard input, which ends it; true when it ended well.
    bool quit();

    QProcess process;
    QString path;
};
