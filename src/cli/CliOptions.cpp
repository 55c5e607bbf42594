#include "cli/CliOptions.h"

#include "cli/PortListing.h"

#include <QCommandLineParser>
#include <QHash>

#include <vector>

namespace {

enum class OptionId {
    Help,
    Version,
    Port,
    Baud,
    Parity,
    Data,
    Stop,
    Flow,
    Display,
    NoAutoQuery,
    NoTranscript,
    PacketSize,
    Log,
    MaxTime,
    PortsFile,
    TranscriptDir,
    Jobs,
    ListPorts,
    Root,
    Send,
    GetResponse,
    Break,
    Script,
};

// One option of the command line; everything else about the options is derived from the
// table of these.
struct OptionSpec
{
    OptionId id;
    QString name;
    // Empty for an option without a value.
    QString valueName;
    QString description;
    // Actions run in the order given; the other options set up the run.
    bool action = false;
};

const std::vector<OptionSpec> &optionTable()
{
    static const std::vector<OptionSpec> table = [] {
        const PortSettings port;
        const TerminalControls controls;
        const auto withDefault = [](const char *text, const QString &value) {
            return QStringLiteral("%1 (%2)").arg(QLatin1String(text), value);
        };
        const auto option = [](OptionId id, const char *name, const char *valueName,
                               const QString &description) {
            return OptionSpec{id, QLatin1String(name), QLatin1String(valueName), description,
                              false};
        };
        const auto action = [&option](OptionId id, const char *name, const char *valueName,
                                      const char *description) {
            OptionSpec spec = option(id, name, valueName, QLatin1String(description));
            spec.action = true;
            return spec;
        };
        using Id = OptionId;
        return std::vector<OptionSpec>{
            option(Id::Help, "help", "", QStringLiteral("show this text")),
            option(Id::Version, "version", "", QStringLiteral("show the version")),
            option(Id::Port, "port", "NAME",
                   withDefault("a device, SIM or tcp://HOST[:PORT]; give it again for each "
                               "further port",
                               port.IOPort)),
            option(Id::Baud, "baud", "RATE", withDefault("line speed", port.BaudRate)),
            option(Id::Parity, "parity", "N|E|O", withDefault("parity", port.Parity)),
            option(Id::Data, "data", "7|8", withDefault("data bits", port.Bits)),
            option(Id::Stop, "stop", "1|2", withDefault("stop bits", port.StopBits)),
            option(Id::Flow, "flow", "0|1|2",
                   withDefault("none, Xon/Xoff, hardware", QString::number(port.Flow))),
            option(Id::Display, "display", "normal|hex|dec",
                   QStringLiteral("how received bytes are shown (normal)")),
            option(Id::NoAutoQuery, "no-auto-query", "",
                   QStringLiteral("do not read the answer after each command")),
            option(Id::NoTranscript, "no-transcript", "",
                   QStringLiteral("clear the Transcript box")),
            option(Id::PacketSize, "packet-size", "N",
                   withDefault("script packet size", controls.packSize)),
            option(Id::Log, "log", "FILE", QStringLiteral("append the transcript to FILE")),
            option(Id::MaxTime, "max-time", "SECONDS",
                   QStringLiteral("end the whole job after SECONDS (no limit)")),
            option(Id::PortsFile, "ports-file", "FILE",
                   QStringLiteral("run the job on every port FILE names, one a line")),
            option(Id::TranscriptDir, "transcript-dir", "DIR",
                   QStringLiteral("write each port's transcript to its own file in DIR")),
            option(Id::Jobs, "jobs", "N",
                   QStringLiteral("run at most N ports at once (as many as the open-file "
                                  "limit allows)")),
            option(Id::ListPorts, "list-ports", "",
                   QStringLiteral("list the ports and what each is, then end; "
                                  "--list-ports=plain gives one port a line")),
            option(Id::Root, "root", "DIR",
                   QStringLiteral("look for devices in DIR/dev and DIR/sys (/)")),
            action(Id::Send, "send", "TEXT", "Send Command with TEXT as the command line"),
            action(Id::GetResponse, "get-response", "", "Get Response"),
            action(Id::Break, "break", "", "Break"),
            action(Id::Script, "script", "FILE", "Send Script with FILE"),
        };
    }();
    return table;
}

const OptionSpec *findOption(const QString &name)
{
    for (const OptionSpec &spec : optionTable())
        if (spec.name == name)
            return &spec;
    return nullptr;
}

QCommandLineOption toParserOption(const OptionSpec &spec)
{
    QStringList names{spec.name};
    // The only short option.
    if (spec.id == OptionId::Help)
        names.prepend(QStringLiteral("h"));
    return QCommandLineOption(names, spec.description, spec.valueName);
}

bool isWholeNumber(const QString &text, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok && value >= low && value <= high && !text.startsWith(QLatin1Char('+'));
}

// Checks a value against its option's rule and stores it; an error text when it fails.
QString applyOption(CliOptions &o, OptionId id, const QString &value)
{
    const auto oneOf = [&value](std::initializer_list<const char *> allowed) {
        for (const char *a : allowed)
            if (value == QLatin1String(a))
                return true;
        return false;
    };
    switch (id) {
    case OptionId::Help:
    case OptionId::Version:
        break;
    case OptionId::Port:
        o.settings.IOPort = value;
        o.ports.append(value);
        break;
    case OptionId::Baud:
        if (!isWholeNumber(value, 1, 100000000))
            return QStringLiteral("--baud wants a positive whole number, not \"%1\"").arg(value);
        o.settings.BaudRate = value;
        break;
    case OptionId::Parity: {
        const QString upper = value.toUpper();
        if (upper != QLatin1String("N") && upper != QLatin1String("E") &&
            upper != QLatin1String("O"))
            return QStringLiteral("--parity wants N, E or O, not \"%1\"").arg(value);
        o.settings.Parity = upper;
        break;
    }
    case OptionId::Data:
        if (!oneOf({"7", "8"}))
            return QStringLiteral("--data wants 7 or 8, not \"%1\"").arg(value);
        o.settings.Bits = value;
        break;
    case OptionId::Stop:
        if (!oneOf({"1", "2"}))
            return QStringLiteral("--stop wants 1 or 2, not \"%1\"").arg(value);
        o.settings.StopBits = value;
        break;
    case OptionId::Flow:
        if (!oneOf({"0", "1", "2"}))
            return QStringLiteral("--flow wants 0, 1 or 2, not \"%1\"").arg(value);
        o.settings.Flow = qint16(value.toShort());
        break;
    case OptionId::Display: {
        const QString mode = value.toLower();
        if (mode == QLatin1String("normal"))
            o.displayMode = DisplayMode::Normal;
        else if (mode == QLatin1String("hex"))
            o.displayMode = DisplayMode::Hex;
        else if (mode == QLatin1String("dec"))
            o.displayMode = DisplayMode::Dec;
        else
            return QStringLiteral("--display wants normal, hex or dec, not \"%1\"").arg(value);
        break;
    }
    case OptionId::NoAutoQuery:
        o.autoQuery = false;
        break;
    case OptionId::NoTranscript:
        o.transcript = false;
        break;
    case OptionId::PacketSize:
        if (!isWholeNumber(value, -32768, 32767))
            return QStringLiteral("--packet-size wants a whole number from -32768 to 32767, "
                                  "not \"%1\"")
                .arg(value);
        o.packetSize = value;
        break;
    case OptionId::Log:
        o.logFile = value;
        break;
    case OptionId::MaxTime: {
        bool ok = false;
        const double seconds = value.toDouble(&ok);
        if (!ok || !(seconds > 0) || seconds > 1e9)
            return QStringLiteral("--max-time wants a number of seconds above 0, not \"%1\"")
                .arg(value);
        o.maxTimeMs = qMax<qint64>(1, qint64(seconds * 1000.0));
        break;
    }
    case OptionId::PortsFile:
        o.portsFile = value;
        break;
    case OptionId::ListPorts:
        if (o.listPorts.isEmpty())
            o.listPorts = QStringLiteral("table");
        break;
    case OptionId::Root:
        if (value.isEmpty())
            return QStringLiteral("--root wants a folder");
        o.root = value;
        break;
    case OptionId::TranscriptDir:
        if (value.isEmpty())
            return QStringLiteral("--transcript-dir wants a folder");
        o.transcriptDir = value;
        break;
    case OptionId::Jobs:
        if (!isWholeNumber(value, 1, 100000))
            return QStringLiteral("--jobs wants a whole number from 1 to 100000, not \"%1\"")
                .arg(value);
        o.jobs = value.toInt();
        break;
    case OptionId::Send:
        o.actions.append({CliAction::Kind::Send, value});
        break;
    case OptionId::GetResponse:
        o.actions.append({CliAction::Kind::GetResponse, {}});
        break;
    case OptionId::Break:
        o.actions.append({CliAction::Kind::Break, {}});
        break;
    case OptionId::Script:
        o.actions.append({CliAction::Kind::Script, value});
        break;
    }
    return {};
}

struct GivenOption
{
    const OptionSpec *spec;
    QString value;
};

// The options in the order given, each with its value. The parser keeps the values of one
// option in order but not the order between options, which decides the order of the
// actions; so the arguments are walked again, skipping the values the parser took.
std::optional<GivenOption> nextInOrder(const QStringList &arguments, qsizetype &i,
                                       const QCommandLineParser &parser,
                                       QHash<const OptionSpec *, qsizetype> &used)
{
    const QString &argument = arguments.at(i++);
    const OptionSpec *spec = nullptr;
    bool joinedValue = false;
    if (argument.startsWith(QLatin1String("--"))) {
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        joinedValue = equals >= 0;
        spec = findOption(argument.mid(2, joinedValue ? equals - 2 : -1));
    } else if (argument.size() > 1 && argument.startsWith(QLatin1Char('-'))) {
        // The parser accepted it, so its letters are short options, and -h is the only one.
        spec = findOption(QStringLiteral("help"));
    }
    if (!spec)
        return std::nullopt;
    GivenOption given{spec, {}};
    if (!spec->valueName.isEmpty()) {
        given.value = parser.values(spec->name).value(used[spec]++);
        if (!joinedValue)
            ++i;
    }
    return given;
}

} // namespace

namespace {

CliParse parseGiven(const QStringList &arguments, const QString &listForm)
{
    CliParse result;
    QCommandLineParser parser;
    for (const OptionSpec &spec : optionTable())
        parser.addOption(toParserOption(spec));
    if (!parser.parse(QStringList{QStringLiteral("corvane-cli")} + arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        // A missing or unexpected value has a text of its own, which the parser prefers.
        if (!unknown.isEmpty() && parser.errorText().startsWith(QLatin1String("Unknown"))) {
            // The parser drops the dashes; show the argument as it was written.
            const QString longName = QStringLiteral("--") + unknown.constFirst();
            QString shown = QLatin1Char('-') + unknown.constFirst();
            for (const QString &argument : arguments)
                if (argument == longName || argument.startsWith(longName + QLatin1Char('=')))
                    shown = longName;
            result.error = QStringLiteral("unknown argument \"%1\"").arg(shown);
        } else {
            result.error = parser.errorText();
        }
        return result;
    }

    CliOptions options;
    QHash<const OptionSpec *, qsizetype> used;
    for (qsizetype i = 0; i < arguments.size();) {
        const QString &argument = arguments.at(i);
        const std::optional<GivenOption> given = nextInOrder(arguments, i, parser, used);
        if (!given) {
            result.error = QStringLiteral("unknown argument \"%1\"").arg(argument);
            return result;
        }
        if (given->spec->id == OptionId::Help) {
            result.help = true;
            return result;
        }
        if (given->spec->id == OptionId::Version) {
            result.version = true;
            return result;
        }
        result.error = applyOption(options, given->spec->id, given->value);
        if (!result.error.isEmpty())
            return result;
    }
    if (!options.listPorts.isEmpty() && !listForm.isEmpty())
        options.listPorts = listForm;
    if (options.actions.isEmpty() && options.listPorts.isEmpty()) {
        result.error = QStringLiteral("no action given");
        return result;
    }
    if (options.isFleet() && !options.logFile.isEmpty()) {
        result.error = QStringLiteral("--log keeps the transcript of one port; with several "
                                      "ports use --transcript-dir");
        return result;
    }
    result.options = options;
    return result;
}

} // namespace

CliParse parseCliArguments(const QStringList &arguments)
{
    CliParse result;
    // The parser knows no option whose value may be left out: --list-ports=FORM is read
    // here, and the parser sees --list-ports.
    QString listForm;
    QStringList given = arguments;
    for (QString &argument : given) {
        if (argument.startsWith(QLatin1String("--list-ports="))) {
            listForm = argument.mid(13);
            if (!PortListing::formNamed(listForm)) {
                result.error =
                    QStringLiteral("--list-ports wants table or plain, not \"%1\"").arg(listForm);
                return result;
            }
            argument = QStringLiteral("--list-ports");
        }
    }
    return parseGiven(given, listForm);
}

QString cliUsage()
{
    QString text = QStringLiteral(
        "Usage: corvane-cli [options] action...\n"
        "Talks to a Corvane printer the way the terminal window does. Standard output gets\n"
        "exactly what the transcript pane would show; message boxes go to standard error.\n");
    const auto list = [&text](const QString &heading, bool actions) {
        text += QLatin1Char('\n') + heading + QLatin1Char('\n');
        for (const OptionSpec &spec : optionTable()) {
            if (spec.action != actions)
                continue;
            QString line = QStringLiteral("  --") + spec.name;
            if (spec.id == OptionId::Help)
                line += QStringLiteral(", -h");
            if (!spec.valueName.isEmpty())
                line += QLatin1Char(' ') + spec.valueName;
            line = line.size() < 21 ? line.leftJustified(23) : line + QStringLiteral("   ");
            text += line + spec.description + QLatin1Char('\n');
        }
    };
    list(QStringLiteral("Options (defaults are the terminal's first-run values):"), false);
    list(QStringLiteral("Actions, run in the order given:"), true);
    text += QStringLiteral(
        "\n"
        "Exit status: 0 when every action ran to its end, 1 when an output was cancelled or\n"
        "a named file could not be used, 2 for a usage error, 3 when the port could not be\n"
        "opened or was lost (an answer it cut off is told on standard error), 4 when\n"
        "--max-time ran out, 128 plus the signal's number after SIGINT or SIGTERM.\n"
        "\n"
        "With more than one port, --ports-file or --transcript-dir, the actions run on every\n"
        "port at once (at most --jobs of them), each port's transcript goes to DIR/PORT.txt\n"
        "(or nowhere without --transcript-dir), and standard output gets one line per port:\n"
        "the port, its result (ok, no answer, port failed, failed, timed out, stopped) and\n"
        "the first failure's cause or, for ok, the last status answer. The exit status is 0\n"
        "only when every port is ok; otherwise it is the first of 128 plus a signal, 3, 4, 1\n"
        "that some port gave.\n");
    return text;
}

QString cliVersion()
{
    return QStringLiteral("corvane-cli " CORVANE_VERSION "\n");
}
