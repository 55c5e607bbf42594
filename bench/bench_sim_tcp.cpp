// corvane-sim on a TCP port taking receipts (text, a barcode and a cut each) as fast as it
// reads them: its peak memory over 200 MB without --receipt-dir and over 20 MB (ten thousand
// receipts) with it and over 20 MB of text never cut, the print data per second with receipt
// files from the first byte sent to the last file written and per second of the simulator's
// processor time (what more cores could reach), the size of a file, and whether zbarimg
// still reads the barcode in one. The load average is printed with each run: the
// machine may be shared.
#include "BenchReport.h"
#include "ChildRun.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <cstdio>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

constexpr qint64 Sent = 200'000'000;
// Print data sent with receipt files: enough receipts (about 10,000 of 1.9 KB) that starting
// and ending the simulator count for little.
constexpr qint64 SentForFiles = 20'000'000;
constexpr int Runs = 3;
constexpr int DeadlineMs = 600000;
// The writer this one replaced wrote a receipt of this size (608 by 1286 dots) in 214 KB.
constexpr double FormerFileKb = 214;

QByteArray receipt()
{
    QByteArray r = "\x1b@";
    for (int line = 0; line < 36; ++line)
        r += QByteArray("Item ") + QByteArray::number(line).rightJustified(3, '0') +
             " the quick brown fox jumps over the     4.45\n";
    r += "\x1b"
         "a\x01\x1dH\x02\x1dh\x40\x1dw\x02\x1dk\x02"
         "501234567890";
    r += '\0';
    r += QByteArray("\n\x1b"
                    "a\x00\x1b"
                    "d\x03\x1dV\x01",
                    10);
    return r;
}

// Text and never a cut: the simulator writes it in parts of a bounded number of lines.
QByteArray uncutText()
{
    return QByteArray("Item 001 the quick brown fox jumps over the lazy dog 4.45\n").repeated(40);
}

bool sendAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n =
            ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool answered(int fd)
{
    QByteArray got;
    while (got.size() < 2) {
        pollfd p{fd, POLLIN, 0};
        char buffer[16];
        if (::poll(&p, 1, DeadlineMs) <= 0)
            return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        got.append(buffer, n);
    }
    return true;
}

double wallClock()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// When the file was last written, on the wall clock.
double writtenAt(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
}

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').mid(0, 3).join(' ') : "?";
}

struct SimRun
{
    double seconds = -1;
    double sentMb = 0;
    double peakMb = 0;
    double cpuSeconds = 0; // user and system, all of the simulator's threads
    int files = 0;
    double fileKb = 0;
    bool decoded = false;
};

// User and system time of the children waited for so far.
double childrenCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](timeval t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Sends piece over and over, 64 at a time, to a simulator writing receipt files to
// receiptDir (none if empty).
SimRun feed(const QString &receiptDir, const QByteArray &piece = receipt())
{
    const qint64 size = receiptDir.isEmpty() ? Sent : SentForFiles;
    QStringList arguments{QStringLiteral("--tcp"), QStringLiteral("0")};
    if (!receiptDir.isEmpty())
        arguments << QStringLiteral("--receipt-dir") << receiptDir;
    const double cpuBefore = childrenCpuSeconds();
    QProcess sim;
    sim.start(QStringLiteral(CORVANE_SIM_PATH), arguments);
    SimRun r;
    if (!sim.waitForReadyRead(DeadlineMs))
        return r;
    const QList<QByteArray> where = sim.readLine().trimmed().split(':');
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(where.value(1).toUInt()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
        return r;
    const QByteArray block = piece.repeated(64);
    QElapsedTimer clock;
    clock.start();
    const double started = wallClock();
    long peakKb = 0;
    bool sent = true;
    qint64 done = 0;
    for (; sent && done < size; done += block.size()) {
        sent = sendAll(fd, block);
        if ((done / block.size()) % 64 == 0)
            peakKb = std::max(peakKb, highWaterKb(pid_t(sim.processId())));
    }
    r.sentMb = done / 1e6;
    // The answer comes once the printer has taken everything before the query.
    const bool ok = sent && sendAll(fd, "\x05\x08") && answered(fd);
    peakKb = std::max(peakKb, highWaterKb(pid_t(sim.processId())));
    ::close(fd);
    sim.closeWriteChannel();
    if (!ok || !sim.waitForFinished(DeadlineMs) || sim.exitCode() != 0)
        return r;
    r.seconds = clock.nsecsElapsed() / 1e9;
    r.cpuSeconds = childrenCpuSeconds() - cpuBefore;
    r.peakMb = peakKb / 1024.0;
    if (receiptDir.isEmpty())
        return r;
    const QFileInfoList files = QDir(receiptDir).entryInfoList(QDir::Files, QDir::Name);
    r.files = int(files.size());
    qint64 bytes = 0;
    double lastWritten = 0;
    for (const QFileInfo &file : files) {
        bytes += file.size();
        lastWritten = std::max(lastWritten, writtenAt(file.filePath()));
    }
    // Up to the last file written, not the simulator's exit.
    r.seconds = lastWritten - started;
    r.fileKb = files.isEmpty() ? 0 : bytes / 1024.0 / double(files.size());
    if (!files.isEmpty() && piece.contains("\x1dk")) {
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), files.at(1).filePath()});
        r.decoded = zbar.waitForFinished(DeadlineMs) &&
                    zbar.readAllStandardOutput().contains("EAN-13:5012345678900");
    }
    QDir(receiptDir).removeRecursively();
    return r;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::vector<double> plainPeak, receiptPeak, uncutPeak, plainSpeed, speed, cpuSpeed, size;
    const int receipts = int(SentForFiles / receipt().size());
    bool right = true;
    bool decoded = true;
    for (int run = 0; run < Runs; ++run) {
        const SimRun plain = feed({});
        const SimRun drawn = feed(dir.filePath(QStringLiteral("receipts")));
        const SimRun uncut = feed(dir.filePath(QStringLiteral("uncut")), uncutText());
        std::printf("run %d: 200 MB in %.2f s, peak RSS %.1f MB; %.0f MB with receipt files "
                    "%.2f s (%.2f s of processor time), peak RSS %.1f MB, %d files of %.1f KB on "
                    "average, zbarimg %s; "
                    "never cut: %.2f s, peak RSS %.1f MB, %d files; load average %s\n",
                    run + 1, plain.seconds, plain.peakMb, drawn.sentMb, drawn.seconds,
                    drawn.cpuSeconds, drawn.peakMb, drawn.files, drawn.fileKb,
                    drawn.decoded ? "reads them" : "FAILED", uncut.seconds, uncut.peakMb,
                    uncut.files, loadAverage().constData());
        std::fflush(stdout);
        // Every receipt sent has its file (the last may be the blank paper after the query).
        right = right && plain.seconds > 0 && drawn.seconds > 0 && drawn.files >= receipts &&
                uncut.seconds > 0 && uncut.files > 1;
        plainSpeed.push_back(plain.sentMb / plain.seconds);
        decoded = decoded && drawn.decoded;
        plainPeak.push_back(plain.peakMb);
        receiptPeak.push_back(drawn.peakMb);
        uncutPeak.push_back(uncut.peakMb);
        speed.push_back(drawn.sentMb / drawn.seconds);
        cpuSpeed.push_back(drawn.cpuSeconds > 0 ? drawn.sentMb / drawn.cpuSeconds : 0);
        size.push_back(drawn.fileKb);
    }
    bool met = reportFigure("sim TCP 200 MB: peak RSS", median(plainPeak), "MB", Goal::AtMost, 40);
    met = reportFigure("sim TCP 20 MB, receipt files: peak RSS", median(receiptPeak), "MB",
                       Goal::AtMost, 40) &&
          met;
    met = reportFigure("sim TCP 20 MB, never cut: peak RSS", median(uncutPeak), "MB", Goal::AtMost,
                       40) &&
          met;
    reportInfo("sim TCP, no receipt files: MB/s", median(plainSpeed), "MB/s");
    met = reportFigure("receipt files: print data per second", median(speed), "MB/s", Goal::AtLeast,
                       20) &&
          met;
    reportInfo("receipt files: print data per second of processor time", median(cpuSpeed), "MB/s");
    met = reportFigure("receipt file size", median(size), "KB", Goal::AtMost, FormerFileKb / 8) &&
          met;
    met = reportFigure("receipt files zbarimg reads", decoded ? 1 : 0, "", Goal::AtLeast, 1) && met;
    if (!right)
        std::printf("a run did not end, or wrote no receipt\n");
    return met && right ? 0 : 1;
}
