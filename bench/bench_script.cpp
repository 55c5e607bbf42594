// Script runs through the real serial backend to a pseudo-terminal whose other end a
// reader thread drains:
//  1. a 1 MB script of plain text lines with the Transcript box set, with a log open and
//     without one, against the same packets in plain write() calls, in the same run (at most
//     3x: the figure holds on a busy machine), the medians of seven alternating runs;
//  2. a 10 MiB print file in raw mode against plain write() calls of 1024 bytes (ratio floor
//     0.8) and against dd with 64 KiB blocks (at most 1.2x) to the same pseudo-terminal, the
//     medians of seven alternating runs.
#include "BenchCore.h"
#include "BenchReport.h"
#include "PtyPair.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

// The printer end of a pseudo-terminal: a thread that reads everything and counts it.
class Drain
{
public:
    Drain()
    {
        if (m_pty.ready())
            m_thread = std::thread([this] { run(); });
    }
    ~Drain()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    QString device() const { return m_pty.path; }
    bool ok() const { return m_pty.ready(); }
    // The slave end, already raw, for the plain writes.
    int holder() const { return m_pty.holder; }

    // Waits until the count reaches total bytes since the last reset; false after 60 s.
    bool waitFor(qint64 total)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60),
                                  [&] { return m_count.load() >= total; });
    }
    void reset() { m_count = 0; }
    qint64 count() const { return m_count; }

private:
    void run()
    {
        char buffer[65536];
        while (!m_stop) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(m_pty.master, &set);
            timeval wait{0, 20000};
            if (::select(m_pty.master + 1, &set, nullptr, nullptr, &wait) <= 0)
                continue;
            const ssize_t n = ::read(m_pty.master, buffer, sizeof buffer);
            if (n > 0) {
                std::lock_guard lock(m_mutex);
                m_count += n;
                m_changed.notify_all();
            }
        }
    }

    PtyPair m_pty;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    std::atomic<qint64> m_count = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs a file through Send Script and returns the seconds until the printer end has
// read expected bytes; negative on failure.
double runScript(CoreWiring &core, Drain &drain, const QString &path, qint64 expected)
{
    drain.reset();
    core.terminal.input().fileName = path;
    QElapsedTimer clock;
    clock.start();
    core.session.SendScript_Click();
    if (!drain.waitFor(expected)) {
        std::fprintf(stderr, "only %lld of %lld bytes arrived\n", drain.count(), expected);
        return -1;
    }
    return clock.nsecsElapsed() / 1e9;
}

// Writes bytes to the device in blocks with plain write() calls; seconds until drained.
double plainWrites(Drain &drain, const QByteArray &bytes, qsizetype block)
{
    const int fd = drain.holder();
    drain.reset();
    QElapsedTimer clock;
    clock.start();
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n =
            ::write(fd, bytes.constData() + done, size_t(qMin(block, bytes.size() - done)));
        if (n < 0)
            return -1;
        done += n;
    }
    const bool drained = drain.waitFor(bytes.size());
    return drained ? clock.nsecsElapsed() / 1e9 : -1;
}

// dd copying the file to the device in 64 KiB blocks; seconds until drained.
double ddCopy(Drain &drain, const QString &path, qint64 size)
{
    const QByteArray in = "if=" + QFile::encodeName(path);
    const QByteArray out = "of=" + QFile::encodeName(drain.device());
    const char *argv[] = {"dd", in.constData(), out.constData(), "bs=64k", "status=none", nullptr};
    drain.reset();
    QElapsedTimer clock;
    clock.start();
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "dd", nullptr, nullptr, const_cast<char *const *>(argv), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    const bool drained = drain.waitFor(size);
    return drained && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? clock.nsecsElapsed() / 1e9
                                                                    : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Drain drain;
    if (!drain.ok()) {
        std::fputs("cannot open a pseudo-terminal\n", stderr);
        return 2;
    }
    QTemporaryDir dir;
    BenchCore bench;
    CoreWiring &core = bench.core;
    BenchOperator &op = bench.op;
    Terminal &terminal = core.terminal;
    terminal.lease().choosePort(drain.device());
    terminal.input().echo = true;

    // 1 MB of 78-character text lines with CR LF: 76 bytes reach the printer per line.
    QByteArray script;
    qint64 printed = 0;
    const QByteArray line = "The quick brown fox jumps over the lazy dog 0123456789 "
                            "ABCDEFGHIJKLMNOPQRSTUV\r\n";
    while (script.size() + line.size() <= 1000000) {
        script += line;
        printed += line.size() - 2;
    }
    const QString scriptPath = dir.filePath(QStringLiteral("bench.dmo"));
    if (!writeFile(scriptPath, script))
        return 2;
    // What the line itself costs: the same bytes in plain write() calls of one packet each.
    const int packetSize = terminal.controls().packSize.toInt();
    QByteArray packets;
    packets.reserve(printed);
    for (qsizetype at = 0; at < script.size(); at += line.size())
        packets += QByteArrayView(script).sliced(at, line.size() - 2);
    std::vector<double> withLog;
    std::vector<double> withoutLog;
    std::vector<double> packetWrites;
    std::vector<double> scriptRatios;
    for (int run = 0; run < 7; ++run) {
        const QString logPath = dir.filePath(QStringLiteral("bench.log"));
        QFile::remove(logPath);
        if (const auto error = terminal.log().open(logPath)) {
            std::fprintf(stderr, "cannot open the log: %s\n", qPrintable(*error));
            return 2;
        }
        // The plain writes go first in every other run, so that neither side always meets
        // a warmer machine.
        if (run % 2)
            packetWrites.push_back(plainWrites(drain, packets, packetSize));
        withLog.push_back(runScript(core, drain, scriptPath, printed));
        terminal.log().close();
        withoutLog.push_back(runScript(core, drain, scriptPath, printed));
        if (run % 2 == 0)
            packetWrites.push_back(plainWrites(drain, packets, packetSize));
        if (withLog.back() < 0 || withoutLog.back() < 0 || packetWrites.back() < 0 || op.shown > 0)
            return 1;
        scriptRatios.push_back(withLog.back() / packetWrites.back());
    }
    std::printf("1 MB script with echo: %.3f s with a log, %.3f s without; its %lld packets "
                "in plain write() calls: %.3f s (medians of 7)\n",
                median(withLog), median(withoutLog),
                static_cast<long long>((printed + packetSize - 1) / packetSize),
                median(packetWrites));
    reportInfo("1 MB script, echo and log", median(withLog), "s");
    reportInfo("1 MB script: its packets in plain write()", median(packetWrites), "s");
    bool met = reportFigure("1 MB script, echo and log / plain writes", median(scriptRatios), "x",
                            Goal::AtMost, 3);
    met = reportFigure("1 MB script, log / no log", median(withLog) / median(withoutLog), "x",
                       Goal::AtMost, 1.5) &&
          met;

    // 10 MB print file, raw mode.
    terminal.log().close();
    QByteArray print(10 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < print.size(); ++i)
        print[i] = static_cast<char>((i * 7) & 0xff);
    const QString printPath = dir.filePath(QStringLiteral("bench.prn"));
    if (!writeFile(printPath, print))
        return 2;
    std::vector<double> raws;
    std::vector<double> plains;
    std::vector<double> dds;
    std::vector<double> ddRatios;
    for (int run = 0; run < 7; ++run) {
        if (run % 2)
            dds.push_back(ddCopy(drain, printPath, print.size()));
        raws.push_back(runScript(core, drain, printPath, print.size()));
        if (run % 2 == 0)
            dds.push_back(ddCopy(drain, printPath, print.size()));
        plains.push_back(plainWrites(drain, print, 1024));
        if (raws.back() < 0 || plains.back() < 0 || dds.back() < 0 || op.shown > 0)
            return 1;
        ddRatios.push_back(raws.back() / dds.back());
    }
    const double rawSeconds = median(raws);
    const double plainSeconds = median(plains);
    std::printf("raw print file: %.1f MB/s; plain write() of 1024-byte blocks: %.1f MB/s; dd "
                "bs=64k: %.1f MB/s\n",
                print.size() / rawSeconds / 1e6, print.size() / plainSeconds / 1e6,
                print.size() / median(dds) / 1e6);
    met = reportFigure("10 MB print file / plain write()", plainSeconds / rawSeconds, "x",
                       Goal::AtLeast, 0.8) &&
          met;
    reportInfo("10 MiB print file", rawSeconds, "s");
    reportInfo("10 MiB by dd bs=64k", median(dds), "s");
    met = reportFigure("10 MiB print file / dd", median(ddRatios), "x", Goal::AtMost, 1.2) && met;
    return met ? 0 : 1;
}
