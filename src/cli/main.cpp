#include "cli/CliFleet.h"
#include "cli/CliOptions.h"
#include "cli/CliSession.h"
#include "cli/FleetLimits.h"
#include "cli/PortListing.h"
#include "link/SystemPorts.h"
#include "terminal/FileNames.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// SIGINT and SIGTERM reach the job through a pipe, so that the event pass of the waiting
// operation sees them and the job ends with its log and port closed.
int signalPipe[2] = {-1, -1};

void onStopSignal(int number)
{
    CliSession::pendingSignal = number;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char *argv[])
{
    // A fleet of ports needs descriptors by the thousand; the soft limit is often far below
    // what the system grants.
    FleetLimits::raiseOpenFileLimit();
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
    std::unique_ptr<CliSession> session;
    if (!parsed.options->isFleet())
        session = std::make_unique<CliSession>(*parsed.options, stdout);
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
        ::sigaction(SIGINT, &action, nullptr);
        ::sigaction(SIGTERM, &action, nullptr);
    }
    if (!session)
        return CliFleet(*parsed.options).run(stdout);
    return session->run();
}
