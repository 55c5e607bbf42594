// corvane-cli receiving a 10 MB answer that floods a pseudo-terminal, with its log open,
// against `cat > file` on the same kind of pseudo-terminal in the same run; then the peak
// memory of corvane-cli while a 40 MB answer floods it, sampled every 5 ms. Each run checks that
// the log holds exactly what was sent. On a busy machine the thread that plays the printer
// can be kept off the processor for longer than the quiet gap that ends an answer: the answer
// then ends early. Such a run is told apart from a lost byte (the bytes the line still holds
// must be exactly the rest) and run again.
#include "BenchReport.h"
#include "PtyPair.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char **environ;

namespace {

constexpr qint64 FloodSize = 10'000'000;
constexpr qint64 BigFloodSize = 40'000'000;
constexpr int Pairs = 5;

// Printable bytes without CR or LF: in Normal mode the transcript then shows each as itself.
QByteArray floodOf(qint64 size)
{
    QByteArray data(size, 'x');
    for (qint64 i = 0; i < size; ++i)
        data[i] = char(' ' + i % 95);
    return data;
}

struct Run
{
    double seconds = -1;
    long peakKb = 0;
    bool logRight = false;
    // The answer ended at a quiet gap before the flood did, with no byte lost or reordered.
    bool endedEarly = false;
    qint64 logged = 0;
};

pid_t spawn(const char *const argv[], const QString &stdoutPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, QFile::encodeName(stdoutPath).constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char *const *>(argv), environ) !=
        0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Writes data to the master end until all of it is taken or stop is set. The writes do not
// block, so a reader that stopped early (an answer ended by a gap on a busy machine) cannot
// hold the writer, and with it the benchmark, for ever.
qint64 pour(int master, const QByteArray &data, const std::atomic<bool> &stop)
{
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    qint64 done = 0;
    while (done < data.size() && !stop) {
        const ssize_t n = ::write(master, data.constData() + done,
                                  size_t(std::min<qint64>(65536, data.size() - done)));
        if (n > 0) {
            done += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{master, POLLOUT, 0};
            ::poll(&p, 1, 20);
        } else {
            break;
        }
    }
    return done;
}

// What the line still holds for the port end: read until it has been quiet for 100 ms.
QByteArray leftInLine(int device)
{
    ::fcntl(device, F_SETFL, ::fcntl(device, F_GETFL) | O_NONBLOCK);
    QByteArray left;
    char buffer[65536];
    for (;;) {
        pollfd p{device, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            return left;
        const ssize_t n = ::read(device, buffer, sizeof buffer);
        if (n <= 0)
            return left;
        left.append(buffer, n);
    }
}

// From the start of corvane-cli to its exit: it ends the answer after the line goes quiet.
// VmHWM of a running process, in kB; 0 once it is gone.
long highWaterKb(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

Run runCli(const QByteArray &data, const QString &dir, bool watchMemory = false)
{
    PtyPair pty;
    if (!pty.ready())
        return {};
    const QString logPath = dir + QStringLiteral("/cli.log");
    QFile::remove(logPath);
    const QByteArray port = pty.path.toLocal8Bit();
    const QByteArray log = QFile::encodeName(logPath);
    const char *argv[] = {CORVANE_CLI_PATH, "--port",        port.constData(), "--no-auto-query",
                          "--log",          log.constData(), "--get-response", nullptr};
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = spawn(argv, QStringLiteral("/dev/null"));
    if (pid < 0)
        return {};
    std::atomic<bool> stop = false;
    qint64 poured = 0;
    std::thread printer([&] { poured = pour(pty.master, data, stop); });
    int status = 0;
    Run r;
    if (watchMemory) {
        // The kernel's own peak of a spawned child also counts this process's memory
        // from before the exec, so the child's high-water mark is read while it runs.
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            r.peakKb = std::max(r.peakKb, highWaterKb(pid));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    } else {
        ::waitpid(pid, &status, 0);
    }
    r.seconds = clock.nsecsElapsed() / 1e9;
    stop = true;
    printer.join();
    QFile file(logPath);
    const QByteArray logged = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    r.logged = logged.size();
    r.logRight = WIFEXITED(status) && logged == QByteArray("\r\n") + data;
    if (!r.logRight && WIFEXITED(status) && logged.startsWith("\r\n")) {
        const QByteArray body = logged.mid(2);
        r.endedEarly = body.size() < data.size() &&
                       body + leftInLine(pty.holder) == QByteArrayView(data).first(poured);
    }
    return r;
}

// From the start of cat to the moment its file holds every byte (to within a millisecond);
// cat itself never ends.
Run runCat(const QByteArray &data, const QString &dir)
{
    PtyPair pty;
    if (!pty.ready())
        return {};
    const QString outPath = dir + QStringLiteral("/cat.out");
    const QByteArray port = pty.path.toLocal8Bit();
    const char *argv[] = {"/bin/cat", port.constData(), nullptr};
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = spawn(argv, outPath);
    if (pid < 0)
        return {};
    std::atomic<bool> stop = false;
    std::thread printer(pour, pty.master, std::cref(data), std::cref(stop));
    // Checked every millisecond, not in a busy loop: a processor kept busy by the watcher
    // never idles, and on a virtual machine waking an idle processor is what a pseudo-terminal
    // flood mostly waits for. A busy watcher made cat about twice as fast as when it is
    // watched the way corvane-cli is, by a blocking waitpid.
    QFile out(outPath);
    while (out.size() < data.size() && clock.elapsed() < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Run r;
    r.seconds = clock.nsecsElapsed() / 1e9;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    stop = true;
    printer.join();
    r.logRight = out.open(QIODevice::ReadOnly) && out.readAll() == data;
    return r;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const QByteArray flood = floodOf(FloodSize);
    std::vector<double> ratios, cliSeconds, catSeconds;
    bool allRight = true;
    int rerun = 0;
    for (int pair = 0; pair < Pairs; ++pair) {
        // Alternate which runs first, so that neither always meets a warmer machine.
        Run cli, cat;
        if (pair % 2) {
            cat = runCat(flood, dir.path());
            cli = runCli(flood, dir.path());
        } else {
            cli = runCli(flood, dir.path());
            cat = runCat(flood, dir.path());
        }
        if (cli.seconds <= 0 || cat.seconds <= 0) {
            std::fprintf(stderr, "could not start corvane-cli or cat on a pseudo-terminal\n");
            return 1;
        }
        if (cli.endedEarly && rerun < 3 * Pairs) {
            std::printf("pair %d: the answer ended at a quiet gap after %lld of %lld bytes, the "
                        "rest still in the line, none lost: the printer thread was held off; "
                        "run again\n",
                        pair + 1, static_cast<long long>(cli.logged - 2),
                        static_cast<long long>(FloodSize));
            ++rerun;
            --pair;
            continue;
        }
        allRight = allRight && cli.logRight && cat.logRight;
        std::printf("pair %d: corvane-cli %.3f s (log %s), cat > file %.3f s, ratio %.2f\n",
                    pair + 1, cli.seconds,
                    cli.logRight ? "equals what was sent" : "WRONG", cat.seconds,
                    cli.seconds / cat.seconds);
        ratios.push_back(cli.seconds / cat.seconds);
        cliSeconds.push_back(cli.seconds);
        catSeconds.push_back(cat.seconds);
    }
    reportInfo("corvane-cli receives 10 MB with log", median(cliSeconds), "s");
    reportInfo("cat > file receives 10 MB", median(catSeconds), "s");
    bool met =
        reportFigure("corvane-cli receive / cat > file", median(ratios), "x", Goal::AtMost, 1.5);

    const QByteArray bigFlood = floodOf(BigFloodSize);
    Run big = runCli(bigFlood, dir.path(), true);
    for (int again = 0; big.endedEarly && again < 3; ++again) {
        std::printf("40 MB flood: the answer ended at a quiet gap after %lld bytes, none lost; "
                    "run again\n",
                    static_cast<long long>(big.logged - 2));
        big = runCli(bigFlood, dir.path(), true);
    }
    std::printf("40 MB flood: %.3f s, log %s\n", big.seconds,
                big.logRight ? "equals what was sent" : "WRONG");
    met = reportFigure("corvane-cli peak RSS, 40 MB answer", big.peakKb / 1024.0, "MB",
                       Goal::AtMost, 40) &&
          met;
    allRight = allRight && big.logRight;
    if (!allRight)
        std::printf("a log did not hold exactly what was sent\n");
    return met && allRight ? 0 : 1;
}
