// corvane-sim's peak memory while it holds what it cannot print or answer: 200 MiB printed
// with the cover open, and 30 MiB of status queries whose answers the host never reads.
// The peak (VmHWM) is read from /proc while the simulator still runs: a child's rusage
// would also count the memory of this program from before exec.
#include "BenchReport.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int DeadlineMs = 120000;

// The simulator's peak resident memory in MiB, or a negative value when unknown.
double peakMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return -1;
}

bool writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Reads until the answer ends with the given bytes; false at the deadline.
bool readUntil(int fd, const QByteArray &end)
{
    QByteArray got;
    const QDeadlineTimer deadline(DeadlineMs);
    while (!got.endsWith(end)) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(deadline.remainingTime())) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        got.append(buffer, n);
    }
    return true;
}

// Reads whatever comes until the line has been quiet for the given time.
void drainUntilQuiet(int fd, int quietMs)
{
    char buffer[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, quietMs) <= 0 || ::read(fd, buffer, sizeof buffer) <= 0)
            return;
    }
}

struct Sim
{
    explicit Sim(const QStringList &arguments)
    {
        process.start(QStringLiteral(CORVANE_SIM_PATH), arguments);
        if (!process.waitForReadyRead(DeadlineMs))
            return;
        const QByteArray path = process.readLine().trimmed();
        fd = ::open(path.constData(), O_RDWR | O_NOCTTY);
    }
    ~Sim()
    {
        if (fd >= 0)
            ::close(fd);
        process.kill();
        process.waitForFinished(DeadlineMs);
    }
    QProcess process;
    int fd = -1;
};

double coverOpenPeak()
{
    Sim sim({QStringLiteral("--cover-open")});
    if (sim.fd < 0)
        return -1;
    QByteArray block(1024 * 1024, 'x');
    for (qsizetype i = 63; i < block.size(); i += 64)
        block[i] = '\n';
    for (int i = 0; i < 200; ++i) {
        if (!writeAll(sim.fd, block))
            return -1;
    }
    // The answer to a status query comes after everything before it has been taken in.
    if (!writeAll(sim.fd, "\x05\x08") || !readUntil(sim.fd, "\x15\x08"))
        return -1;
    return peakMiB(sim.process.processId());
}

double unreadAnswersPeak()
{
    Sim sim({});
    if (sim.fd < 0)
        return -1;
    QByteArray queries;
    for (int i = 0; i < 512 * 1024; ++i)
        queries += "\x05\x08";
    for (int i = 0; i < 30; ++i) {
        if (!writeAll(sim.fd, queries))
            return -1;
    }
    // The answers kept for the host arrive once it reads; the peak was before.
    drainUntilQuiet(sim.fd, 500);
    return peakMiB(sim.process.processId());
}

} // namespace

int main()
{
    const double coverOpen = coverOpenPeak();
    const double unread = unreadAnswersPeak();
    if (coverOpen < 0 || unread < 0) {
        std::fprintf(stderr, "corvane-sim could not be measured\n");
        return 1;
    }
    std::printf("corvane-sim peak RSS: %.1f MiB after 200 MiB printed with the cover open, "
                "%.1f MiB after 30 MiB of queries never read\n",
                coverOpen, unread);
    bool met = reportFigure("corvane-sim peak RSS, 200 MiB cover open", coverOpen, "MiB",
                            Goal::AtMost, 24);
    met = reportFigure("corvane-sim peak RSS, 30 MiB unread answers", unread, "MiB", Goal::AtMost,
                       24) &&
          met;
    return met ? 0 : 1;
}
