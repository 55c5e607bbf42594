#include "link/SystemPorts.h"
#include "session/CoreWiring.h"
#include "terminal/IdleTimer.h"
#include "terminal/Pacer.h"
#include "ui/printer/VirtualPrinterWindow.h"
#include "ui/terminal/WidgetOperator.h"
#include "ui/terminal/frmTerminal.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// The terminal takes no arguments but --help and --version; these answer before the window
// starts. Returns the exit status when the program should end at once.
std::optional<int> answerArguments(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A desktop terminal for Corvane receipt printers."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "corvane-terminal: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "corvane-terminal: unexpected argument: %s\n",
                     qPrintable(parser.positionalArguments().first()));
        return 2;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        // The application name is the settings store's, so the program names itself.
        std::printf("corvane-terminal %s\n", CORVANE_VERSION);
        return 0;
    }
    return std::nullopt;
}

// --help and --version are answered before the window system is reached, so that they work
// without a display. The other arguments are judged after QApplication has taken its own
// (-platform, -style and the like).
std::optional<int> answerWithoutDisplay(int argc, char *argv[])
{
    const QCoreApplication core(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // An option unknown here may be one of QApplication's: judged once it has taken them.
    if (!parser.parse(QCoreApplication::arguments()))
        return std::nullopt;
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")) || parser.isSet(version))
        return answerArguments(QCoreApplication::arguments());
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    if (const std::optional<int> status = answerWithoutDisplay(argc, argv))
        return *status;
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Terminal"));
    QApplication::setApplicationName(QStringLiteral("Terminal"));
    if (const std::optional<int> status = answerArguments(QApplication::arguments()))
        return *status;
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.corvane.Terminal"));

    SystemPorts ports;
    WidgetOperator op;
    RealPacer pacer;
    QtIdleTimer timer;
    CoreWiring core(ports, op, pacer, timer);
    frmTerminal window(core.session);
    // A close request or Stop reaches the window during a script's WAIT or PAUSE.
    window.attachPacer(pacer);
    op.setParentWindow(&window);
    VirtualPrinterWindow::showOnFirstOpen(ports, &window, &op);
    QObject::connect(
        &window, &frmTerminal::virtualPrinterRequested, &window,
        [&ports, &window, &op] { VirtualPrinterWindow::showAgain(ports, &window, &op); });
    // Closing the main window ends the program at once, whatever else is open or running.
    window.setEndProgram([] { std::exit(0); });
    window.Form_Load();
    window.show();
    return app.exec();
}
