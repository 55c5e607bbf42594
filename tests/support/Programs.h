#pragma once

// The project's programs run as separate processes by end-to-end tests. Header only: the
// paths of the programs are given to each test program when it is built.

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// corvane-sim run as a separate program, with the port it printed on its first line (a
// device path, or an address for --tcp).
struct SimProgram
{
    static constexpr int DeadlineMs = 10000;

    explicit SimProgram(const QStringList &arguments)
    {
        process.start(QStringLiteral(CORVANE_SIM_PATH), arguments);
        const QDeadlineTimer deadline(DeadlineMs);
        while (!process.canReadLine() && !deadline.hasExpired() &&
               process.state() != QProcess::NotRunning)
            process.waitForReadyRead(int(deadline.remainingTime()));
        path = QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    ~SimProgram()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(DeadlineMs);
        }
    }
    // Closes its standard input, which ends it.
    bool quit()
    {
        process.closeWriteChannel();
        return process.waitForFinished(DeadlineMs) &&
               process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QProcess process;
    QString path;
};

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
