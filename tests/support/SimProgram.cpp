/*
 * Starts corvane-sim, either directly or behind a launcher command, and waits up to DeadlineMs for
 * its first output line, which becomes path. The destructor kills a process that is still running.
 * quit ends it by closing its standard input.
 */
#include "support/SimProgram.h"

#include <QDeadlineTimer>

SimProgram::SimProgram(const QStringList &arguments, const QStringList &launcher)
{
    if (launcher.isEmpty())
        process.start(QStringLiteral(CORVANE_SIM_PATH), arguments);
    else
        process.start(launcher.first(),
                      launcher.mid(1) + QStringList{QStringLiteral(CORVANE_SIM_PATH)} + arguments);
    const QDeadlineTimer deadline(DeadlineMs);
    while (!process.canReadLine() && !deadline.hasExpired() &&
           process.state() != QProcess::NotRunning)
        process.waitForReadyRead(int(deadline.remainingTime()));
    // Without a full line in time, path holds whatever text was available, possibly none.
    path = QString::fromLocal8Bit(process.readLine()).trimmed();
}

SimProgram::~SimProgram()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(DeadlineMs);
    }
}

bool SimProgram::quit()
{
    process.closeWriteChannel();
    return process.waitForFinished(DeadlineMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}
