#pragma once

// corvane-cli run as a separate process by end-to-end tests. Header only: the path of the
// program is given to each test program when it is built.

#include "support/SimProgram.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

struct CliRun
{
    // -1 when the program did not start, crashed or did not end in time.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs corvane-cli (or another program) to its end, calling pump every few milliseconds
// meanwhile so that the test can play a printer.
inline CliRun runCli(const QStringList &arguments, const std::function<void()> &pump = {},
                     const QString &program = QStringLiteral(CORVANE_CLI_PATH))
{
    QProcess process;
    process.start(program, arguments);
    CliRun run;
    if (!process.waitForStarted(10000))
        return run;
    const QDeadlineTimer deadline(60000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        if (pump)
            pump();
        process.waitForFinished(5);
    }
    if (pump)
        pump();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
