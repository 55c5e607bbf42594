// Measures the virtual printer: print data through it, status queries, the receipt
// renderer, and the Virtual Printer window drawing a long print. Run by tools/bench, or by
// hand with QT_QPA_PLATFORM=offscreen.
#include "BenchReport.h"
#include "printer/VirtualPrinter.h"
#include "receipt/ReceiptRenderer.h"
#include "ui/printer/VirtualPrinterWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>

#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QByteArray receipt()
{
    QByteArray r("\x1b@\x1b"
                 "a\x01"
                 "CORVANE DEMO STORE\n\x1b"
                 "a",
                 25);
    r += '\0';
    for (int i = 0; i < 20; ++i)
        r += "Item " + QByteArray::number(i) + "                      9.95\n";
    return r;
}

// The demonstration receipt with a barcode, a QR code and a cut, as a stress on the
// renderer's encoders.
QByteArray symbolReceipt()
{
    QByteArray r = receipt();
    r += QByteArray("\x1b"
                    "a\x01\x1dH\x02\x1dk\x02"
                    "501234567890") +
         '\0';
    const QByteArray data = "0CORVANE RECEIPT 1042";
    r += QByteArray("\x1d(k") + char(data.size() + 2) + '\0' + "1P" + data;
    r += QByteArray("\x1d(k\x03\x00"
                    "1Q0",
                    8);
    r += QByteArray("\x1dV\x01", 3);
    return r;
}

double rate(qint64 bytes, qint64 ns)
{
    return double(bytes) / 1e6 / (double(ns) / 1e9);
}

// The window printing data in 64-byte writes, with an event pass after every 4 KiB as the
// event loop gives one between two reads of the port: median of several runs, in MB/s.
double windowRate(const QByteArray &data, int runs)
{
    std::vector<double> rates;
    for (int run = 0; run < runs; ++run) {
        VirtualPrinter printer;
        VirtualPrinterWindow window(printer);
        window.show();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        for (qsizetype i = 0; i < data.size(); i += 64) {
            printer.receive(data.mid(i, 64));
            if (i % 4096 == 0)
                QApplication::processEvents();
        }
        QApplication::processEvents();
        rates.push_back(rate(data.size(), t.nsecsElapsed()));
    }
    return median(rates);
}

// Opens the line corvane-sim printed: a pseudo-terminal's path or, with --tcp, an address.
int openLine(const QByteArray &where, bool tcp)
{
    if (!tcp)
        return ::open(where.constData(), O_RDWR | O_NOCTTY);
    const qsizetype colon = where.lastIndexOf(':');
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(where.mid(colon + 1).toUInt()));
    address.sin_addr.s_addr =
        htonl(QHostAddress(QString::fromLatin1(where.left(colon))).toIPv4Address());
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A real-time status query to corvane-sim and its answer, one at a time: the slowest of
// 200 round trips in milliseconds; a billion when an answer did not come. The answer is a
// status byte: bits 1 and 4 set, 0 and 7 clear; the others tell the drawer and the line.
double statusRoundTripMs(bool tcp)
{
    QProcess sim;
    sim.start(QStringLiteral(CORVANE_SIM_PATH),
              tcp ? QStringList{QStringLiteral("--tcp"), QStringLiteral("0")} : QStringList{});
    if (!sim.waitForReadyRead(10000))
        return -1;
    const int fd = openLine(sim.readLine().trimmed(), tcp);
    constexpr double NoAnswer = 1e9;
    double slowest = fd >= 0 ? 0 : NoAnswer;
    for (int i = 0; fd >= 0 && i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        char answer = 0;
        pollfd p{fd, POLLIN, 0};
        if (::write(fd, "\x10\x04\x01", 3) != 3 || ::poll(&p, 1, 5000) != 1 ||
            ::read(fd, &answer, 1) != 1 || (answer & 0x93) != 0x12) {
            slowest = NoAnswer;
            break;
        }
        slowest = std::max(slowest, double(t.nsecsElapsed()) / 1e6);
    }
    if (fd >= 0)
        ::close(fd);
    sim.kill();
    sim.waitForFinished();
    return slowest;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QByteArray one = receipt();
    QByteArray data;
    while (data.size() < 8 * 1024 * 1024)
        data += one;

    {
        VirtualPrinter printer;
        QElapsedTimer t;
        t.start();
        for (qsizetype i = 0; i < data.size(); i += 64)
            printer.receive(data.mid(i, 64));
        reportInfo("print, 64-byte writes", rate(data.size(), t.nsecsElapsed()), "MB/s");
    }
    {
        VirtualPrinter printer;
        printer.receive(QByteArray("\x1b\x1f"
                                   "bBig",
                                   6) +
                        '\0');
        QElapsedTimer t;
        t.start();
        for (qsizetype i = 0; i < data.size(); i += 64)
            printer.receive(data.mid(i, 64));
        reportInfo("silent recording, 64-byte writes", rate(data.size(), t.nsecsElapsed()), "MB/s");
    }
    {
        VirtualPrinter printer;
        int answers = 0;
        QObject::connect(&printer, &VirtualPrinter::answered, &printer, [&] { ++answers; });
        QElapsedTimer t;
        t.start();
        const int n = 1000000;
        for (int i = 0; i < n; ++i)
            printer.receive("\x05\x08");
        std::printf("status queries: %d, answers: %d\n", n, answers);
        reportInfo("status query", double(t.nsecsElapsed()) / 1e3 / n, "us");
    }
    bool answeredInTime = reportFigure("slowest status round trip, pseudo-terminal",
                                       statusRoundTripMs(false), "ms", Goal::AtMost, 100);
    answeredInTime &= reportFigure("slowest status round trip, network", statusRoundTripMs(true),
                                   "ms", Goal::AtMost, 100);
    {
        std::vector<double> rates;
        for (int run = 0; run < 5; ++run) {
            ReceiptRenderer renderer;
            QElapsedTimer t;
            t.start();
            for (qsizetype i = 0; i < data.size(); i += 64) {
                renderer.feed(data.mid(i, 64));
                renderer.takeLines();
            }
            rates.push_back(rate(data.size(), t.nsecsElapsed()));
        }
        reportInfo("receipt renderer, 64-byte writes", median(rates), "MB/s");
    }
    const bool met =
        reportFigure("print into the Virtual Printer window",
                     windowRate(data.left(8 * 1024 * 1024), 5), "MB/s", Goal::AtLeast, 20);
    QByteArray symbols;
    const QByteArray withSymbols = symbolReceipt();
    while (symbols.size() < 2 * 1024 * 1024)
        symbols += withSymbols;
    reportInfo("window, receipts with barcode, QR, cut", windowRate(symbols, 5), "MB/s");
    return met && answeredInTime ? 0 : 1;
}
