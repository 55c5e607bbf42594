// Get Response showing a 1,000,000-byte answer that a pseudo-terminal delivers as fast as
// it can, in Normal mode with a log open: displayed bytes per second. Then how long Get
// Response takes to end after the last byte of a short answer arrives.
#include "BenchCore.h"
#include "BenchReport.h"
#include "PtyPair.h"
#include "terminal/ResponseDisplay.h"
#include "terminal/ResponseReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <vector>

namespace {

constexpr qint64 AnswerSize = 1000000;
constexpr double Floor = 230400;

struct Result
{
    qint64 displayed = 0;
    double seconds = 0;
    qint64 logBytes = 0;
};

Result runOnce(const QString &logPath)
{
    PtyPair pty;
    if (!pty.ready())
        return {};
    // Every byte value in turn, so that every kind of rendering is paid for.
    QByteArray answer(AnswerSize, '\0');
    for (qint64 i = 0; i < AnswerSize; ++i)
        answer[i] = char(i & 0xFF);

    BenchCore bench;
    Terminal &terminal = bench.terminal;
    terminal.lease().choosePort(pty.path);
    terminal.input().displayMode = DisplayMode::Normal;
    QFile::remove(logPath);
    if (terminal.log().open(logPath))
        return {};

    // The printer pours the answer into the line as fast as the line takes it. Should Get
    // Response end early (a busy machine held the printer up for longer than the quiet gap),
    // nobody reads the line any more: the printer then stops rather than wait for ever, and
    // the run counts as not shown.
    std::atomic<bool> stop = false;
    ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);
    std::thread printer([&] {
        qint64 done = 0;
        while (done < answer.size() && !stop) {
            const ssize_t n = ::write(pty.master, answer.constData() + done,
                                      size_t(std::min<qint64>(4096, answer.size() - done)));
            if (n > 0) {
                done += n;
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd room{pty.master, POLLOUT, 0};
                ::poll(&room, 1, 10);
            } else {
                break;
            }
        }
    });
    QElapsedTimer clock;
    clock.start();
    bench.session.Getresp_Click();
    const double seconds = clock.nsecsElapsed() / 1e9;
    stop = true;
    printer.join();
    terminal.log().close();

    Result r;
    // The answer counts as shown only when the log holds all of it, rendered.
    QFile log(logPath);
    const QByteArray expected =
        QByteArray("\r\n") + receivedText(answer, DisplayMode::Normal).toLatin1();
    r.displayed = log.open(QIODevice::ReadOnly) && log.readAll() == expected ? AnswerSize : 0;
    r.seconds = seconds;
    r.logBytes = QFileInfo(logPath).size();
    return r;
}

// From the moment the printer writes a short answer to the moment Get Response returns.
double endOfAnswerMs()
{
    PtyPair pty;
    if (!pty.ready())
        return -1;
    BenchCore bench;
    bench.terminal.lease().choosePort(pty.path);
    QElapsedTimer clock;
    std::atomic<qint64> writtenAt = -1;
    std::thread printer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        writtenAt = clock.nsecsElapsed();
        static const char answer[] = "\x06\x08 a short status answer";
        if (::write(pty.master, answer, sizeof answer - 1) != sizeof answer - 1)
            writtenAt = -1;
    });
    clock.start();
    bench.session.Getresp_Click();
    const qint64 endedAt = clock.nsecsElapsed();
    printer.join();
    return writtenAt < 0 ? -1 : (endedAt - writtenAt) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("bench.log"));
    std::vector<double> rates;
    for (int run = 0; run < 5; ++run) {
        const Result r = runOnce(logPath);
        if (r.seconds <= 0) {
            std::fprintf(stderr, "could not set up the pseudo-terminal or the log\n");
            return 1;
        }
        const double rate = r.displayed / r.seconds;
        rates.push_back(rate);
        std::printf("run %d: %lld bytes shown in %.3f s, %.0f bytes/s, log %lld bytes%s\n", run + 1,
                    static_cast<long long>(r.displayed), r.seconds, rate,
                    static_cast<long long>(r.logBytes),
                    r.displayed < AnswerSize ? " (the log does not hold the whole answer)" : "");
    }
    bool met = reportFigure("Get Response, Normal mode, log open", median(rates), "bytes/s",
                            Goal::AtLeast, Floor);
    std::vector<double> ends;
    for (int run = 0; run < 11; ++run) {
        const double ms = endOfAnswerMs();
        if (ms < 0) {
            std::fprintf(stderr, "could not set up the pseudo-terminal\n");
            return 1;
        }
        ends.push_back(ms);
    }
    met = reportFigure("end of answer after the last byte", median(ends), "ms", Goal::AtMost, 11) &&
          met;
    return met ? 0 : 1;
}
