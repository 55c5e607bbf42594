#include "cli/CliOptions.h"
#include "cli/CliSession.h"
#include "terminal/FileNames.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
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
    CliSession session(*parsed.options, stdout);
    return session.run();
}
