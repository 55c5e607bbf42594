#pragma once

// A program run to its end by a benchmark: its wall time, its peak memory sampled from /proc
// while it runs (a child's rusage would also count this program's memory from before exec),
// its exit status, and optionally a lower limit of open files for it alone.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

struct ChildRun
{
    double seconds = -1;
    long peakKb = 0;
    int exitCode = -1;
    // Processor time, user and system, that the program took.
    double cpuSeconds = 0;
};

// VmHWM of a running process, in kB; 0 once it is gone.
inline long highWaterKb(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Runs program with the arguments, its standard output into outPath; openFiles above 0 sets
// both its limits of open files, as `ulimit -n` does.
inline ChildRun runChild(const QString &program, const QStringList &arguments,
                         const QString &outPath, long openFiles = 0)
{
    std::vector<QByteArray> bytes{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        bytes.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const QByteArray out = QFile::encodeName(outPath);
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, 1) < 0)
            ::_exit(127);
        if (openFiles > 0) {
            const rlimit limit{rlim_t(openFiles), rlim_t(openFiles)};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
                ::_exit(127);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ChildRun r;
    if (pid < 0)
        return r;
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
        r.peakKb = std::max(r.peakKb, highWaterKb(pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.seconds = clock.nsecsElapsed() / 1e9;
    r.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
