/*
 * Reads the simulator's command line with QCommandLineParser. OptionTable holds the options,
 * parseSimArguments registers them with help and version and parses, and checked() turns the
 * values into SimOptions. Every path returns a SimParse with just one of error, help text, version
 * flag or options set.
 */
#include "sim/SimOptions.h"

#include "printer/CashDrawers.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace {

// Shown by --help above the list of options.
const QString Description = QStringLiteral(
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
    "are print data, never a query.");

// The options in the order the help lists them.
struct OptionTable
{
    // Options with a value name take an argument; the last string is the value used when the
    // option is not given.
    QCommandLineOption model{QStringLiteral("model"),
                             QStringLiteral("Model name to report (CV4200, CV4700, R615DX, "
                                            "or any text for an incompatible printer)."),
                             QStringLiteral("NAME"), QStringLiteral("CV4200")};
    QCommandLineOption coverOpen{QStringLiteral("cover-open"),
                                 QStringLiteral("Start with the cover open.")};
    QCommandLineOption paper{QStringLiteral("paper"), QStringLiteral("Paper: present, low or out."),
                             QStringLiteral("present|low|out"), QStringLiteral("present")};
    QCommandLineOption drawer1{QStringLiteral("drawer1-open"),
                               QStringLiteral("Start with cash drawer 1 open.")};
    QCommandLineOption drawer2{QStringLiteral("drawer2-open"),
                               QStringLiteral("Start with cash drawer 2 open.")};
    // The default is the number from CashDrawers, so an unset option converts like one given.
    QCommandLineOption drawerClose{
        QStringLiteral("drawer-close-ms"),
        QStringLiteral("Milliseconds a drawer stays open after a pulse (default 2000)."),
        QStringLiteral("MS"), QString::number(CashDrawers::DefaultCloseMs)};
    QCommandLineOption paperFile{QStringLiteral("paper-file"),
                                 QStringLiteral("Append every printed byte to FILE."),
                                 QStringLiteral("FILE")};
    QCommandLineOption receiptDir{
        QStringLiteral("receipt-dir"),
        QStringLiteral("Write each receipt, up to each cut, as DIR/receipt-NNNN.png (what "
                       "follows the last cut when the program ends)."),
        QStringLiteral("DIR")};
    QCommandLineOption verbose{QStringLiteral("verbose"),
                               QStringLiteral("Trace each command on standard error.")};
    QCommandLineOption tcp{
        QStringLiteral("tcp"),
        QStringLiteral("Listen on a network port instead of a pseudo-terminal, as a network "
                       "printer's raw port does, one connection at a time; on 127.0.0.1 unless "
                       "an address is given. Port 0 takes any free port."),
        QStringLiteral("[ADDRESS:]PORT")};

    QList<QCommandLineOption> all() const
    {
        return {model, coverOpen, paper,      drawer1, drawer2,
                drawerClose, paperFile, receiptDir, verbose, tcp};
    }
};

// Only the error is set; options stays empty, which is how callers tell a failure.
SimParse failure(const QString &error)
{
    SimParse parse;
    parse.error = error;
    return parse;
}

// Checks the values of a parsed command line; an error names the option and the value.
SimParse checked(const QCommandLineParser &parser, const OptionTable &table)
{
    // Positional arguments are refused; only the first is named.
    if (!parser.positionalArguments().isEmpty())
        return failure(QStringLiteral("unexpected argument: ") +
                       parser.positionalArguments().first());
    SimOptions options;
    const QString paper = parser.value(table.paper);
    // Exact, case-sensitive match, so "Low" is refused.
    if (paper == QLatin1String("present"))
        options.paper = SimOptions::Paper::Present;
    else if (paper == QLatin1String("low"))
        options.paper = SimOptions::Paper::Low;
    else if (paper == QLatin1String("out"))
        options.paper = SimOptions::Paper::Out;
    else
        return failure(QStringLiteral("--paper must be present, low or out, not \"%1\"").arg(paper));
    bool closeMsOk = false;
    // toInt fails on text like "2s" or empty; "-5" converts but fails the range of 0 to one hour.
    options.drawerCloseMs = parser.value(table.drawerClose).toInt(&closeMsOk);
    if (!closeMsOk || options.drawerCloseMs < 0 || options.drawerCloseMs > 3600000)
        return failure(QStringLiteral("--drawer-close-ms must be milliseconds from 0 to 3600000, "
                                      "not \"%1\"")
                           .arg(parser.value(table.drawerClose)));
    // Left empty when absent, which means a pseudo-terminal.
    if (parser.isSet(table.tcp)) {
        options.tcp = TcpServer::parseEndpoint(parser.value(table.tcp));
        if (!options.tcp)
            return failure(QStringLiteral("--tcp must be [ADDRESS:]PORT with a numeric address "
                                          "and a port from 0 to 65535, not \"%1\"")
                               .arg(parser.value(table.tcp)));
    }
    options.model = parser.value(table.model);
    options.coverOpen = parser.isSet(table.coverOpen);
    options.drawer1Open = parser.isSet(table.drawer1);
    options.drawer2Open = parser.isSet(table.drawer2);
    // isSet, not an empty value, decides, so "--paper-file=" still sets an empty path.
    if (parser.isSet(table.paperFile))
        options.paperFile = parser.value(table.paperFile);
    if (parser.isSet(table.receiptDir))
        options.receiptDir = parser.value(table.receiptDir);
    options.verbose = parser.isSet(table.verbose);
    SimParse parse;
    parse.options = options;
    return parse;
}

} // namespace

SimParse parseSimArguments(const QStringList &arguments)
{
    const OptionTable table;
    QCommandLineParser parser;
    parser.setApplicationDescription(Description);
    // Registered before parsing so --help and --version are recognized.
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOptions(table.all());
    // parse() rather than process(): an error comes back as text instead of ending the program.
    if (!parser.parse(arguments))
        return failure(parser.errorText());
    // Help is checked before version and before any value check, so "--help --paper=bad" still
    // gives the help text.
    if (parser.isSet(help)) {
        SimParse parse;
        parse.helpText = parser.helpText();
        return parse;
    }
    if (parser.isSet(version)) {
        SimParse parse;
        parse.version = true;
        return parse;
    }
    return checked(parser, table);
}
