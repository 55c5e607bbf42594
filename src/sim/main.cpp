#include "printer/VirtualPrinter.h"
#include "receipt/ReceiptFiles.h"
#include "receipt/ReceiptRenderer.h"
#include "sim/PtyServer.h"
#include "sim/SimOptions.h"
#include "sim/TcpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <memory>
#include <type_traits>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

void printError(const QString &text)
{
    std::fprintf(stderr, "corvane-sim: %s\n", qPrintable(text));
}

void trace(const QString &description)
{
    std::fprintf(stderr, "%s\n", qPrintable(description));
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

void setUpPrinter(VirtualPrinter &printer, const SimOptions &options)
{
    printer.setModel(options.model);
    printer.setCoverOpen(options.coverOpen);
    printer.setPaperLow(options.paper == SimOptions::Paper::Low);
    printer.setPaperOut(options.paper == SimOptions::Paper::Out);
    printer.setDrawerOpen(1, options.drawer1Open);
    printer.setDrawerOpen(2, options.drawer2Open);
    printer.setDrawerCloseMs(options.drawerCloseMs);
    if (options.verbose)
        QObject::connect(&printer, &VirtualPrinter::commandUnderstood, &printer, trace);
}

// Ends the program with a failure, reported once: printing may go on until the event loop
// returns, and each later write would fail the same way.
void stop(const QString &error)
{
    static bool stopped = false;
    if (std::exchange(stopped, true))
        return;
    printError(error);
    QCoreApplication::exit(1);
}

// Appends every printed byte to the paper file; false when it cannot be opened.
bool writePaperFile(VirtualPrinter &printer, QFile &paperOut, const QString &path)
{
    paperOut.setFileName(path);
    // Unbuffered: each printed run is written as it comes, and a failing write reports its
    // cause at once. A device or a pipe is written as it is: it has no end to append at.
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    if (!QFileInfo::exists(path) || QFileInfo(path).isFile())
        mode |= QIODevice::Append;
    if (!paperOut.open(mode)) {
        printError(QStringLiteral("cannot open %1: %2").arg(path, paperOut.errorString()));
        return false;
    }
    QObject::connect(
        &printer, &VirtualPrinter::printed, &printer, [&paperOut](const QByteArray &raw) {
            if (!paperOut.isOpen())
                return;
            const QString cause = ReceiptFiles::writeWhole(paperOut, raw);
            if (!cause.isEmpty()) {
                stop(QStringLiteral("cannot write %1: %2").arg(paperOut.fileName(), cause));
                paperOut.close();
            }
        });
    return true;
}

// Why a folder could not be made: the cause the system gives for the first part of its path
// that is not there, or the part that stands in the way.
QString folderError(const QString &path)
{
    const QString full = QDir::cleanPath(QDir(path).absolutePath());
    QString missing = full;
    QString parent = QFileInfo(missing).path();
    while (!QFileInfo::exists(parent) && parent != missing) {
        missing = parent;
        parent = QFileInfo(parent).path();
    }
    if (QFileInfo::exists(missing))
        return QStringLiteral("it is not a folder");
    if (!QFileInfo(parent).isDir())
        return QStringLiteral("%1 is not a folder").arg(parent);
    const QByteArray name = QFile::encodeName(missing);
    QString cause = QStringLiteral("it could not be made");
    if (::mkdir(name.constData(), 0777) == 0)
        ::rmdir(name.constData());
    else
        cause = QString::fromLocal8Bit(std::strerror(errno));
    return missing == full ? cause : QStringLiteral("%1: %2").arg(missing, cause);
}

// The receipt renderer runs for the receipt files, and for the trace of the print commands it
// skips or refuses. False when the receipt folder cannot be made.
bool drawReceipts(VirtualPrinter &printer, ReceiptRenderer &renderer,
                  std::unique_ptr<ReceiptFiles> &receipts, const SimOptions &options)
{
    if (options.receiptDir) {
        if (!QDir().mkpath(*options.receiptDir)) {
            printError(QStringLiteral("cannot create %1: %2")
                           .arg(*options.receiptDir, folderError(*options.receiptDir)));
            return false;
        }
        receipts = std::make_unique<ReceiptFiles>(*options.receiptDir, renderer.format());
    }
    if (options.verbose)
        renderer.setTrace(trace);
    if (receipts || options.verbose) {
        QObject::connect(&printer, &VirtualPrinter::printed, &printer,
                         [&renderer, &receipts](const QByteArray &raw) {
                             renderer.feed(raw);
                             const QList<ReceiptLine> lines = renderer.takeLines();
                             if (receipts && !receipts->add(lines))
                                 stop(receipts->errorText());
                         });
    }
    return true;
}

// Either server hands on what the host sends and sends the printer's answers back.
template<typename Server> void serve(Server &server, VirtualPrinter &printer, bool verbose)
{
    if (verbose)
        QObject::connect(&server, &Server::traced, &printer, trace);
    QObject::connect(&server, &Server::received, &printer, &VirtualPrinter::receive);
    QObject::connect(&printer, &VirtualPrinter::answered, &server, &Server::send);
    QObject::connect(&server, &Server::failed, &printer, [](const QString &reason) {
        printError(reason);
        QCoreApplication::exit(1);
    });
}

// Opens the pseudo-terminal or the network port; where it is, or nothing when it failed.
std::optional<QString> listen(PtyServer &ptyServer, TcpServer &tcpServer, VirtualPrinter &printer,
                              const SimOptions &options)
{
    if (options.tcp) {
        if (!tcpServer.listen(*options.tcp)) {
            printError(tcpServer.errorText());
            return std::nullopt;
        }
        serve(tcpServer, printer, options.verbose);
        return tcpServer.listeningAt();
    }
    if (!ptyServer.open()) {
        printError(ptyServer.errorText());
        return std::nullopt;
    }
    serve(ptyServer, printer, options.verbose);
    return ptyServer.devicePath();
}

// Runs the printer until the program is stopped; the exit status.
int run(QCoreApplication &app, const SimOptions &options)
{
    VirtualPrinter printer;
    setUpPrinter(printer, options);
    QFile paperOut;
    if (options.paperFile && !writePaperFile(printer, paperOut, *options.paperFile))
        return 1;
    ReceiptRenderer renderer(PaperFormat::forModel(printer.model()));
    std::unique_ptr<ReceiptFiles> receipts;
    if (!drawReceipts(printer, renderer, receipts, options))
        return 1;
    PtyServer ptyServer;
    TcpServer tcpServer;
    const std::optional<QString> where = listen(ptyServer, tcpServer, printer, options);
    if (!where)
        return 1;
    QObject::connect(&tcpServer, &TcpServer::connectionStarted, &printer, [&] {
        // What the printer dropped of the last host's command is not drawn either.
        if (printer.newConnection())
            renderer.dropUnfinished();
    });

    std::printf("%s\n", qPrintable(*where));
    std::fflush(stdout);
    watchStandardInput(app);
    const int status = app.exec();
    if (receipts) {
        renderer.finishLine();
        if (!receipts->add(renderer.takeLines()) || !receipts->finish()) {
            stop(receipts->errorText());
            return 1;
        }
    }
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::unique_ptr<QCoreApplication> application = makeApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));

    const SimParse parsed = parseSimArguments(application->arguments());
    if (!parsed.helpText.isEmpty()) {
        std::fputs(qPrintable(parsed.helpText), stdout);
        return 0;
    }
    if (parsed.version) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }
    if (!parsed.options) {
        printError(parsed.error);
        return 2;
    }
    return run(*application, *parsed.options);
}
