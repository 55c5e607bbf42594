// Send_Data writing a 10 MB buffer through the serial backend to a pseudo-terminal whose
// printer end drains it, against plain write() calls to the same pseudo-terminal.
#include "BenchCore.h"
#include "BenchReport.h"
#include "PtyPair.h"
#include "terminal/CommandSender.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr qint64 BufferSize = 10 * 1024 * 1024;
constexpr double Floor = 0.8;

// Reads the printer end until every byte has arrived; returns how many did.
qint64 drain(int master, qint64 expected)
{
    std::vector<char> buffer(65536);
    qint64 total = 0;
    while (total < expected) {
        const ssize_t n = ::read(master, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

QByteArray payload()
{
    QByteArray data(BufferSize, '\0');
    for (qint64 i = 0; i < BufferSize; ++i)
        data[i] = char((i * 7) & 0xFF);
    return data;
}

// Seconds until the printer end has every byte, or a negative value on failure.
double plainWrites(const QByteArray &data)
{
    PtyPair pty;
    if (!pty.ready())
        return -1;
    qint64 got = 0;
    QElapsedTimer clock;
    clock.start();
    std::thread printer([&] { got = drain(pty.master, data.size()); });
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(pty.holder, data.constData() + done,
                                  size_t(std::min<qint64>(65536, data.size() - done)));
        if (n <= 0)
            break;
        done += n;
    }
    printer.join();
    const double seconds = clock.nsecsElapsed() / 1e9;
    return got == data.size() ? seconds : -1;
}

double throughTheBackend(const QByteArray &data)
{
    PtyPair pty;
    if (!pty.ready())
        return -1;
    BenchCore bench;
    Terminal &terminal = bench.terminal;
    terminal.lease().choosePort(pty.path);
    terminal.lease().preparePort();
    if (!terminal.printer().isOpen()) {
        std::fprintf(stderr, "the serial backend did not open %s: %s\n", qPrintable(pty.path),
                     qPrintable(terminal.printer().lastOpenError()));
        return -1;
    }
    qint64 got = 0;
    QElapsedTimer clock;
    clock.start();
    std::thread printer([&] { got = drain(pty.master, data.size()); });
    const QByteArray left = terminal.commands().Send_Data(data);
    printer.join();
    const double seconds = clock.nsecsElapsed() / 1e9;
    terminal.printer().ClosePort();
    if (got != data.size() || !left.isEmpty() || bench.op.shown > 0)
        return -1;
    return seconds;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray data = payload();
    // One pair to warm caches and page tables, then pairs in alternating order, so that
    // neither side always runs first; a 10 MB run is short and noisy, so medians count.
    constexpr int Runs = 11;
    std::vector<double> plain, backend, ratios;
    for (int run = 0; run <= Runs; ++run) {
        double p = 0;
        double b = 0;
        if (run % 2 == 0) {
            p = plainWrites(data);
            b = throughTheBackend(data);
        } else {
            b = throughTheBackend(data);
            p = plainWrites(data);
        }
        if (p <= 0 || b <= 0) {
            std::fprintf(stderr, "run %d failed (plain %.3f s, backend %.3f s)\n", run, p, b);
            return 1;
        }
        if (run == 0)
            continue;
        plain.push_back(p);
        backend.push_back(b);
        // Each pair ran back to back, so its ratio shares the machine's mood of the moment.
        ratios.push_back(p / b);
        std::printf("run %d: plain write() %.3f s (%.1f MB/s), Send_Data %.3f s (%.1f MB/s)\n", run,
                    p, BufferSize / p / 1e6, b, BufferSize / b / 1e6);
    }
    std::printf("medians: Send_Data %.1f MB/s, plain write() %.1f MB/s\n",
                BufferSize / median(backend) / 1e6, BufferSize / median(plain) / 1e6);
    const bool met =
        reportFigure("Send_Data / plain write(), 10 MB", median(ratios), "x", Goal::AtLeast, Floor);
    return met ? 0 : 1;
}
