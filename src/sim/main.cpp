#include "printer/VirtualPrinter.h"
#include "receipt/ReceiptFiles.h"
#include "receipt/ReceiptRenderer.h"
#include "sim/PtyServer.h"
#include "sim/TcpServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <memory>
#include <optional>
#include <type_traits>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

void printError(const QString &text)
{
    std::fprintf(stderr, "corvane-sim: %s\n", qPrintable(text));
}

// Ends the program when standard input closes; what is typed there is ignored.
void watchStandardInput(QCoreApplication &app)
{
    // In the background of an interactive shell a read would stop the program; ignoring
    // SIGTTIN turns that into an error, after which standard input is simply not watched.
    std::signal(SIGTTIN, SIG_IGN);
    auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN)))
            return;
        if (n < 0 && errno == EIO) {
            notifier->setEnabled(false);
            return;
        }
        QCoreApplication::quit();
    });
}

// Drawing receipts needs Qt Gui; without a display it draws on the offscreen platform.
std::unique_ptr<QCoreApplication> makeApplication(int &argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (QByteArrayView(argv[i]).startsWith("--receipt-dir")) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            return std::make_unique<QGuiApplication>(argc, argv);
        }
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace

int main(int argc, char *argv[])
{
    const std::unique_ptr<QCoreApplication> application = makeApplication(argc, argv);
    QCoreApplication &app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("corvane-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A virtual Corvane printer on a pseudo-terminal, or with --tcp on a network port. "
        "Prints the device path (or the address it listens on), then answers whatever opens "
        "it, until killed or until standard input closes.\n"
        "\n"
        "It answers at once, from its cover, paper and drawers:\n"
        "  ENQ 01-04, 08-0B  status items: ACK or NAK and the item\n"
        "  ENQ NAK, ENQ ETB  product query, macro listing\n"
        "  DLE EOT 1-4       real-time status: printer, offline cause, errors, paper\n"
        "  GS r 1, GS r 2    paper sensors, drawer connector\n"
        "  GS I 1-3, 65-68   model, type, firmware; firmware, maker, model, serial texts\n"
        "  GS a n            automatic status: 4 bytes at once and at each change\n"
        "ESC p and DLE DC4 1 pulse a drawer: it reports open, then closes after\n"
        "--drawer-close-ms. A query's bytes inside another command's parameters or data\n"
        "are print data, never a query."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption model(QStringLiteral("model"),
                                   QStringLiteral("Model name to report (CV4200, CV4700, R615DX, "
                                                  "or any text for an incompatible printer)."),
                                   QStringLiteral("NAME"), QStringLiteral("CV4200"));
    const QCommandLineOption coverOpen(QStringLiteral("cover-open"),
                                       QStringLiteral("Start with the cover open."));
    const QCommandLineOption paper(QStringLiteral("paper"),
                                   QStringLiteral("Paper: present, low or out."),
                                   QStringLiteral("present|low|out"), QStringLiteral("present"));
    const QCommandLineOption drawer1(QStringLiteral("drawer1-open"),
                                     QStringLiteral("Start with cash drawer 1 open."));
    const QCommandLineOption drawer2(QStringLiteral("drawer2-open"),
                                     QStringLiteral("Start with cash drawer 2 open."));
    const QCommandLineOption drawerClose(
        QStringLiteral("drawer-close-ms"),
        QStringLiteral("Milliseconds a drawer stays open after a pulse (default 2000)."),
        QStringLiteral("MS"), QString::number(CashDrawers::DefaultCloseMs));
    const QCommandLineOption paperFile(QStringLiteral("paper-file"),
                                       QStringLiteral("Append every printed byte to FILE."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption receiptDir(
        QStringLiteral("receipt-dir"),
        QStringLiteral("Write each receipt, up to each cut, as DIR/receipt-NNNN.png (what "
                       "follows the last cut when the program ends)."),
        QStringLiteral("DIR"));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Trace each command on standard error."));
    const QCommandLineOption tcp(
        QStringLiteral("tcp"),
        QStringLiteral("Listen on a network port instead of a pseudo-terminal, as a network "
                       "printer's raw port does, one connection at a time; on 127.0.0.1 unless "
                       "an address is given. Port 0 takes any free port."),
        QStringLiteral("[ADDRESS:]PORT"));
    parser.addOptions({model, coverOpen, paper, drawer1, drawer2, drawerClose, paperFile,
                       receiptDir, verbose, tcp});

    if (!parser.parse(app.arguments())) {
        printError(parser.errorText());
        return 2;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty()) {
        printError(QStringLiteral("unexpected argument: ") + parser.positionalArguments().first());
        return 2;
    }
    const QString paperState = parser.value(paper);
    if (paperState != QLatin1String("present") && paperState != QLatin1String("low") &&
        paperState != QLatin1String("out")) {
        printError(
            QStringLiteral("--paper must be present, low or out, not \"%1\"").arg(paperState));
        return 2;
    }
    bool closeMsOk = false;
    const int closeMs = parser.value(drawerClose).toInt(&closeMsOk);
    if (!closeMsOk || closeMs < 0 || closeMs > 3600000) {
        printError(QStringLiteral("--drawer-close-ms must be milliseconds from 0 to 3600000, "
                                  "not \"%1\"")
                       .arg(parser.value(drawerClose)));
        return 2;
    }
    std::optional<TcpServer::Endpoint> endpoint;
    if (parser.isSet(tcp)) {
        endpoint = TcpServer::parseEndpoint(parser.value(tcp));
        if (!endpoint) {
            printError(QStringLiteral("--tcp must be [ADDRESS:]PORT with a numeric address and "
                                      "a port from 0 to 65535, not \"%1\"")
                           .arg(parser.value(tcp)));
            return 2;
        }
    }

    VirtualPrinter printer;
    printer.setModel(parser.value(model));
    printer.setCoverOpen(parser.isSet(coverOpen));
    printer.setPaperLow(paperState == QLatin1String("low"));
    printer.setPaperOut(paperState == QLatin1String("out"));
    printer.setDrawerOpen(1, parser.isSet(drawer1));
    printer.setDrawerOpen(2, parser.isSet(drawer2));
    printer.setDrawerCloseMs(closeMs);

    QFile paperOut;
    if (parser.isSet(paperFile)) {
        paperOut.setFileName(parser.value(paperFile));
        if (!paperOut.open(QIODevice::WriteOnly | QIODevice::Append)) {
            printError(QStringLiteral("cannot open %1: %2")
                           .arg(paperOut.fileName(), paperOut.errorString()));
            return 1;
        }
        QObject::connect(&printer, &VirtualPrinter::printed, &app,
                         [&paperOut](const QByteArray &raw) {
                             if (paperOut.write(raw) != raw.size() || !paperOut.flush()) {
                                 printError(QStringLiteral("cannot write %1: %2")
                                                .arg(paperOut.fileName(), paperOut.errorString()));
                                 QCoreApplication::exit(1);
                             }
                         });
    }
    const auto trace = [](const QString &description) {
        std::fprintf(stderr, "%s\n", qPrintable(description));
    };
    if (parser.isSet(verbose))
        QObject::connect(&printer, &VirtualPrinter::commandUnderstood, &app, trace);

    // The receipt renderer runs for the receipt files, and for the trace of the print
    // commands it skips or refuses.
    const PaperFormat format = PaperFormat::forModel(printer.model());
    ReceiptRenderer renderer(format);
    std::unique_ptr<ReceiptFiles> receipts;
    if (parser.isSet(receiptDir)) {
        const QString dir = parser.value(receiptDir);
        if (!QDir().mkpath(dir)) {
            printError(QStringLiteral("cannot create %1").arg(dir));
            return 1;
        }
        receipts = std::make_unique<ReceiptFiles>(dir, format);
    }
    if (parser.isSet(verbose))
        renderer.setTrace(trace);
    if (receipts || parser.isSet(verbose)) {
        QObject::connect(&printer, &VirtualPrinter::printed, &app,
                         [&renderer, &receipts](const QByteArray &raw) {
                             renderer.feed(raw);
                             const QList<ReceiptLine> lines = renderer.takeLines();
                             if (receipts && !receipts->add(lines)) {
                                 printError(QStringLiteral("cannot write ") + receipts->lastPath());
                                 QCoreApplication::exit(1);
                             }
                         });
    }

    // Either server hands on what the host sends and sends the printer's answers back.
    const auto serve = [&](auto &server) {
        using Server = std::remove_reference_t<decltype(server)>;
        if (parser.isSet(verbose))
            QObject::connect(&server, &Server::traced, &app, trace);
        QObject::connect(&server, &Server::received, &printer, &VirtualPrinter::receive);
        QObject::connect(&printer, &VirtualPrinter::answered, &server, &Server::send);
        QObject::connect(&server, &Server::failed, &app, [](const QString &reason) {
            printError(reason);
            QCoreApplication::exit(1);
        });
    };
    PtyServer ptyServer;
    TcpServer tcpServer;
    QString where;
    if (endpoint) {
        if (!tcpServer.listen(*endpoint)) {
            printError(tcpServer.errorText());
            return 1;
        }
        serve(tcpServer);
        where = tcpServer.listeningAt();
    } else {
        if (!ptyServer.open()) {
            printError(ptyServer.errorText());
            return 1;
        }
        serve(ptyServer);
        where = ptyServer.devicePath();
    }

    std::printf("%s\n", qPrintable(where));
    std::fflush(stdout);
    watchStandardInput(app);
    const int status = app.exec();
    if (receipts) {
        renderer.finishLine();
        if (!receipts->add(renderer.takeLines()) || !receipts->finish()) {
            printError(QStringLiteral("cannot write ") + receipts->lastPath());
            return 1;
        }
    }
    return status;
}
