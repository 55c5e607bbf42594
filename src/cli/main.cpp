#include "cli/CliFleet.h"
#include "cli/CliOptions.h"
#include "cli/CliSession.h"
#include "cli/FleetLimits.h"
#include "cli/PortListing.h"
#include "cli/StopWatchdog.h"
#include "link/SystemPorts.h"
#include "terminal/FileNames.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// A stop signal reaches the job through a pipe, so that the event pass of the waiting
// operation sees it and the job ends with its log and port closed; the watchdog ends the
// process should something blocked keep the job from seeing it.
int signalPipe[2] = {-1, -1};

void onStopSignal(int number)
{
    CliSession::pendingSignal = number;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    StopWatchdog::signalArrived(number);
}

// SIGHUP (the terminal closed) and SIGQUIT end the job as SIGINT and SIGTERM do: with what
// was shown kept, the stopped line and the summary.
constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void writeError(const QString &line)
{
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// What an overdue stop still tells: what was shown so far, the stopped line, and the
// summary of a job on many ports.
void reportOverdueStop(int status, const CliOptions &options,
                       const std::shared_ptr<FleetProgress> &fleet)
{
    const QString cause = CliSession::stopText(status, options.maxTimeMs);
    if (fleet)
        fleet->flushTranscripts();
    else
        std::fflush(stdout);
    writeError(QStringLiteral("corvane-cli: %1; a file or device that did not respond within "
                              "%2 seconds was given up")
                   .arg(cause)
                   .arg(double(StopWatchdog::graceMs()) / 1000.0));
    if (fleet && fleet->claimSummary())
        CliFleet::writeSummary(stdout, fleet->ports(), fleet->outcomes(status, options.maxTimeMs));
}

} // namespace

int main(int argc, char *argv[])
{
    // A fleet of ports needs descriptors by the thousand; the soft limit is often far below
    // what the system grants.
    FleetLimits::raiseOpenFileLimit();
    FleetLimits::fitAllocatorToLimits();
    // Qt's own event dispatcher rather than GLib's: each port of a fleet runs in a thread with
    // a dispatcher of its own, and this one costs less to make and to run. The tool needs
    // nothing of GLib's main loop.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    // A reader that stops early (| head) ends the run quietly instead of killing it mid-send.
    std::signal(SIGPIPE, SIG_IGN);
    // Taken from the bytes as given: Qt's own list turns bytes that are not UTF-8 into
    // U+FFFD, and a file name holding one would no longer open its file.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(FileNames::fromNative(argv[i]));
    const CliParse parsed = parseCliArguments(arguments);
    if (parsed.help) {
        std::fputs(cliUsage().toLocal8Bit().constData(), stdout);
        return CliSession::Success;
    }
    if (parsed.version) {
        std::fputs(cliVersion().toLocal8Bit().constData(), stdout);
        return CliSession::Success;
    }
    if (!parsed.options) {
        const QString text =
            QStringLiteral("corvane-cli: ") + parsed.error + QStringLiteral("\n\n") + cliUsage();
        std::fputs(text.toLocal8Bit().constData(), stderr);
        return CliSession::UsageError;
    }
    if (!parsed.options->listPorts.isEmpty()) {
        const auto form = PortListing::formNamed(parsed.options->listPorts);
        const QString text = PortListing::text(PortLister(parsed.options->root).ports(),
                                               SystemPorts::networkPorts(), *form);
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return CliSession::Success;
    }
    // A job on several ports runs a session per port in threads of its own; each sees a
    // signal through pendingSignal at its next event pass or wait.
    const CliOptions &options = *parsed.options;
    std::unique_ptr<CliSession> session;
    std::unique_ptr<CliFleet> fleet;
    if (options.isFleet())
        fleet = std::make_unique<CliFleet>(options);
    else
        session = std::make_unique<CliSession>(options, stdout);
    StopWatchdog::start([options, progress = fleet ? fleet->progress() : nullptr](int status) {
        reportOverdueStop(status, options, progress);
    });
    if (options.maxTimeMs > 0)
        StopWatchdog::setDeadline(options.maxTimeMs);
    std::unique_ptr<QSocketNotifier> notifier;
    if (::pipe(signalPipe) == 0) {
        notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [&session] {
            unsigned char byte = 0;
            if (::read(signalPipe[0], &byte, 1) == 1 && session)
                session->stop(byte);
        });
        struct sigaction action = {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        for (const int number : StopSignals)
            ::sigaction(number, &action, nullptr);
    }
    if (fleet)
        return fleet->run(stdout);
    return session->run();
}
