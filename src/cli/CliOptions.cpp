/*
 * Turns the tool's arguments into CliOptions, a help or version request, or a usage error, and
 * writes the usage text. One table of OptionSpec rows is built once and feeds both
 * QCommandLineParser and the help listing; each row's apply checks a value and stores it.
 * parseCliArguments first rewrites --list-ports=FORM, which the parser cannot take. parseGiven
 * then lets the parser check the whole command line and walks the arguments again so that actions
 * keep the order given. Checks that span options, such as a missing action or --log on several
 * ports, run after that walk.
 */
#include "cli/CliOptions.h"

#include "cli/PortListing.h"
#include "terminal/CommandEncoding.h"

#include <QCommandLineParser>
#include <QHash>

#include <functional>
#include <limits>
#include <vector>

namespace {

// Checks an option's value against its rule and stores it; an error text when it fails.
using Apply = std::function<QString(CliOptions &, const QString &value)>;

// One option of the command line: its name, its value, its help text and its check.
// Everything else about the options is derived from the table of these.
struct OptionSpec
{
    // Actions run in the order given; setup options set up the run; help and version end
    // the reading at once.
    enum class Role { Setup, Action, Help, Version };
    // Help and Version end the reading at once in parseGiven, and cliUsage lists Action rows under
    // their own heading.
    Role role;
    // The long name without dashes, compared with the text of an argument by findOption.
    QString name;
    // Empty for an option without a value.
    QString valueName;
    QString description;
    // Empty for the help and version rows; parseGiven returns on those roles before any apply
    // would be called.
    Apply apply;
};

// For example, notWanted("jobs", "a whole number from 1 to 100000", "0") gives: --jobs wants a
// whole number from 1 to 100000, not "0".
QString notWanted(const char *option, const char *wants, const QString &value)
{
    return QStringLiteral("--%1 wants %2, not \"%3\"")
        .arg(QLatin1String(option), QLatin1String(wants), value);
}

// A leading plus sign is refused outright, so "+5" fails even when 5 is in range; ok is also false
// for text that toLongLong cannot read as a qint64.
bool isWholeNumber(const QString &text, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok && value >= low && value <= high && !text.startsWith(QLatin1Char('+'));
}

// A line setting takes what the settings dialog offers, any rate, and parity in either case.
Apply lineSetting(Line::Setting setting, const char *option, const char *wants)
{
    // The value is upper-cased first, so "--parity e" is checked as "E"; an empty string means the
    // setting was stored.
    return [=](CliOptions &o, const QString &value) {
        return o.settings.setText(setting, value.toUpper(), true) ? QString()
                                                                  : notWanted(option, wants, value);
    };
}

// get-response and break have no value name, so the argument stored for them is empty.
Apply action(CliAction::Kind kind)
{
    return [kind](CliOptions &o, const QString &value) {
        o.actions.append({kind, value});
        return QString();
    };
}

QString applyDisplay(CliOptions &o, const QString &value)
{
    // Names are compared after toLower, so "HEX" and "Hex" both pick DisplayMode::Hex.
    static constexpr std::pair<const char *, DisplayMode> modes[] = {
        {"normal", DisplayMode::Normal}, {"hex", DisplayMode::Hex}, {"dec", DisplayMode::Dec}};
    for (const auto &[name, mode] : modes) {
        if (value.toLower() == QLatin1String(name)) {
            o.displayMode = mode;
            return {};
        }
    }
    return notWanted("display", "normal, hex or dec", value);
}

QString applyPacketSize(CliOptions &o, const QString &value)
{
    // Only the range is checked; the value is stored as the text given, because packetSize is a
    // string like the terminal's packSize.
    if (!isWholeNumber(value, -32768, 32767))
        return notWanted("packet-size", "a whole number from -32768 to 32767", value);
    o.packetSize = value;
    return {};
}

QString applyMaxTime(CliOptions &o, const QString &value)
{
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    // Written as !(seconds > 0) so that a NaN value fails as well; the 1e9 ceiling keeps seconds *
    // 1000 well inside qint64.
    if (!ok || !(seconds > 0) || seconds > 1e9)
        return notWanted("max-time", "a number of seconds above 0", value);
    // A tiny value such as 0.0004 s truncates to 0 ms, which would read as "no limit"; it is
    // raised to 1 ms instead.
    o.maxTimeMs = qMax<qint64>(1, qint64(seconds * 1000.0));
    return {};
}

QString applyReadLimit(CliOptions &o, const QString &value)
{
    // "2.5,4096" splits into two parts and "2.5" into one; "2,3,4" gives three parts and fails the
    // size check below.
    const QStringList parts = value.split(QLatin1Char(','));
    bool ok = false;
    const double seconds = parts.constFirst().toDouble(&ok);
    ok = ok && parts.size() <= 2 && seconds > 0 && seconds <= 1e9;
    if (ok && parts.size() == 2)
        ok = isWholeNumber(parts.at(1), 1, std::numeric_limits<qint64>::max());
    if (!ok)
        return notWanted("read-limit",
                         "a number of seconds above 0, then optionally a comma and a whole "
                         "number of bytes above 0",
                         value);
    // With only seconds given, bytes keeps its default; "2.5,4096" sets ms to 2500 and bytes to
    // 4096.
    o.readLimit.ms = qMax<qint64>(1, qint64(seconds * 1000.0));
    if (parts.size() == 2)
        o.readLimit.bytes = parts.at(1).toLongLong();
    return {};
}

// Send Command with the argument as its line: a character the code page cannot carry is a
// usage error, found before anything is sent.
QString applySend(CliOptions &o, const QString &value)
{
    // Checked while parsing, so a --send that cannot be carried stops the run before any action
    // reaches the port.
    const CodePageText coded = toCodePage(value);
    if (!coded.uncarried.isEmpty())
        return QStringLiteral("--send \"%1\" holds %2, which the code page (Latin-1) cannot "
                              "carry")
            .arg(value, uncarriedText(coded.uncarried));
    // The text is stored as given, not in its coded form.
    o.actions.append({CliAction::Kind::Send, value});
    return {};
}

QString applyJobs(CliOptions &o, const QString &value)
{
    // 0 is refused here, so the header's default of 0 for jobs can only come from leaving the
    // option out.
    if (!isWholeNumber(value, 1, 100000))
        return notWanted("jobs", "a whole number from 1 to 100000", value);
    o.jobs = value.toInt();
    return {};
}

// A folder option: anything but empty.
Apply folder(const char *option, QString CliOptions::*field)
{
    // Only an empty value is refused; whether the folder exists is not checked here.
    return [=](CliOptions &o, const QString &value) {
        if (value.isEmpty())
            return QStringLiteral("--%1 wants a folder").arg(QLatin1String(option));
        o.*field = value;
        return QString();
    };
}

// An option that stores its value as it is given.
Apply text(QString CliOptions::*field)
{
    return [=](CliOptions &o, const QString &value) {
        o.*field = value;
        return QString();
    };
}

// Used by the --no- options, which can only turn a default off.
Apply clear(bool CliOptions::*field)
{
    return [=](CliOptions &o, const QString &) {
        o.*field = false;
        return QString();
    };
}

std::vector<OptionSpec> buildOptionTable()
{
    using Role = OptionSpec::Role;
    using Kind = CliAction::Kind;
    using Line::Setting;
    // Default-built objects give the defaults shown in the help text, so the help follows whatever
    // the terminal's first-run values are.
    const PortSettings port;
    const TerminalControls controls;
    // Appends a default in parentheses: with a value V, withDefault("stop bits", V) gives "stop
    // bits (V)".
    const auto withDefault = [](const char *text, const QString &value) {
        return QStringLiteral("%1 (%2)").arg(QLatin1String(text), value);
    };
    const auto row = [](Role role, const char *name, const char *valueName,
                        const QString &description, Apply apply) {
        return OptionSpec{role, QLatin1String(name), QLatin1String(valueName), description,
                          std::move(apply)};
    };
    const auto setup = [&row](const char *name, const char *valueName, const QString &description,
                              Apply apply) {
        return row(Role::Setup, name, valueName, description, std::move(apply));
    };
    // A line option shows the port's default for its setting and checks its value with lineSetting
    // under the same name.
    const auto line = [&](const char *name, const char *valueName, const char *description,
                          Setting setting, const char *wants) {
        return setup(name, valueName, withDefault(description, port.text(setting)),
                     lineSetting(setting, name, wants));
    };
    // The order of rows is the order of the help listing and of findOption's search.
    return {
        row(Role::Help, "help", "", QStringLiteral("show this text"), {}),
        row(Role::Version, "version", "", QStringLiteral("show the version"), {}),
        setup("port", "NAME",
              withDefault("a device, SIM or tcp://HOST[:PORT]; give it again for each "
                          "further port",
                          port.IOPort),
              [](CliOptions &o, const QString &value) {
                  // Each --port overwrites IOPort, so the last one given sets up a single-port
                  // run, while ports keeps every one in order.
                  o.settings.IOPort = value;
                  o.ports.append(value);
                  return QString();
              }),
        line("baud", "RATE", "line speed", Setting::BaudRate, "a positive whole number"),
        line("parity", "N|E|O", "parity", Setting::Parity, "N, E or O"),
        line("data", "7|8", "data bits", Setting::Bits, "7 or 8"),
        line("stop", "1|2", "stop bits", Setting::StopBits, "1 or 2"),
        line("flow", "0|1|2", "none, Xon/Xoff, hardware", Setting::Flow, "0, 1 or 2"),
        setup("display", "normal|hex|dec", QStringLiteral("how received bytes are shown (normal)"),
              applyDisplay),
        setup("no-auto-query", "", QStringLiteral("do not read the answer after each command"),
              clear(&CliOptions::autoQuery)),
        setup("no-transcript", "", QStringLiteral("clear the Transcript box"),
              clear(&CliOptions::transcript)),
        setup("packet-size", "N", withDefault("script packet size", controls.packSize),
              applyPacketSize),
        setup("log", "FILE", QStringLiteral("append the transcript to FILE"),
              text(&CliOptions::logFile)),
        setup("max-time", "SECONDS", QStringLiteral("end the whole job after SECONDS (no limit)"),
              applyMaxTime),
        setup("read-limit", "SECONDS[,BYTES]",
              QStringLiteral("end a read of an answer after SECONDS or BYTES (%1,%2)")
                  .arg(ReadLimit::DefaultMs / 1000)
                  .arg(ReadLimit::DefaultBytes),
              applyReadLimit),
        setup("ports-file", "FILE",
              QStringLiteral("run the job on every port FILE names, one a line"),
              text(&CliOptions::portsFile)),
        setup("transcript-dir", "DIR",
              QStringLiteral("write each port's transcript to its own file in DIR"),
              folder("transcript-dir", &CliOptions::transcriptDir)),
        setup("jobs", "N",
              QStringLiteral("run at most N ports at once (as many as the open-file "
                             "limit allows)"),
              applyJobs),
        setup("list-ports", "",
              QStringLiteral("list the ports and what each is, then end; "
                             "--list-ports=plain gives one port a line"),
              [](CliOptions &o, const QString &) {
                  // Only sets "table" when nothing is set yet; the plain form is put in after the
                  // walk from listForm, because the parser only sees the bare option.
                  if (o.listPorts.isEmpty())
                      o.listPorts = QStringLiteral("table");
                  return QString();
              }),
        setup("root", "DIR", QStringLiteral("look for devices in DIR/dev and DIR/sys (/)"),
              folder("root", &CliOptions::root)),
        row(Role::Action, "send", "TEXT",
            QStringLiteral("Send Command with TEXT as the command line"), applySend),
        row(Role::Action, "get-response", "", QStringLiteral("Get Response"),
            action(Kind::GetResponse)),
        row(Role::Action, "break", "", QStringLiteral("Break"), action(Kind::Break)),
        row(Role::Action, "script", "FILE", QStringLiteral("Send Script with FILE"),
            action(Kind::Script)),
    };
}

const std::vector<OptionSpec> &optionTable()
{
    // Built once on first use; a function-local static is initialised only once, even when threads
    // call this at the same time.
    static const std::vector<OptionSpec> table = buildOptionTable();
    return table;
}

// A linear search over the table; null for a name the table does not hold.
const OptionSpec *findOption(const QString &name)
{
    for (const OptionSpec &spec : optionTable())
        if (spec.name == name)
            return &spec;
    return nullptr;
}

QCommandLineOption toParserOption(const OptionSpec &spec)
{
    // The h alias goes first so that -h is accepted.
    QStringList names{spec.name};
    // The only short option.
    if (spec.role == OptionSpec::Role::Help)
        names.prepend(QStringLiteral("h"));
    // An empty valueName makes the parser treat the option as a flag.
    return QCommandLineOption(names, spec.description, spec.valueName);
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
    // i moves past the option here, and past a separate value further down.
    const QString &argument = arguments.at(i++);
    const OptionSpec *spec = nullptr;
    bool joinedValue = false;
    // For "--baud=9600", equals is 6 and mid(2, 4) gives "baud"; for "--baud", mid(2, -1) gives
    // "baud" as well.
    if (argument.startsWith(QLatin1String("--"))) {
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        joinedValue = equals >= 0;
        spec = findOption(argument.mid(2, joinedValue ? equals - 2 : -1));
    } else if (argument.size() > 1 && argument.startsWith(QLatin1Char('-'))) {
        // The parser accepted it, so its letters are short options, and -h is the only one.
        spec = findOption(QStringLiteral("help"));
    }
    // A plain word or a lone "-" matches nothing; the caller reports it as an unknown argument.
    if (!spec)
        return std::nullopt;
    GivenOption given{spec, {}};
    if (!spec->valueName.isEmpty()) {
        // used[spec] counts the values of this option taken so far, so with "--port a --port b"
        // the first visit takes "a" and the second "b".
        given.value = parser.values(spec->name).value(used[spec]++);
        // A value in the next argument is skipped so that it is not read as an option, even when
        // it starts with dashes, as in --send "--x".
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
    // The parser expects the program name first, as in argv.
    if (!parser.parse(QStringList{QStringLiteral("corvane-cli")} + arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        // A missing or unexpected value has a text of its own, which the parser prefers.
        if (!unknown.isEmpty() && parser.errorText().startsWith(QLatin1String("Unknown"))) {
            // The parser drops the dashes; show the argument as it was written.
            const QString longName = QStringLiteral("--") + unknown.constFirst();
            // Starts as a short option; it becomes the long form when some argument is exactly
            // "--NAME" or begins with "--NAME=", so "--bogus=1" is shown as --bogus.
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
    // i is advanced inside nextInOrder, by one or two arguments, not by this loop.
    for (qsizetype i = 0; i < arguments.size();) {
        const QString &argument = arguments.at(i);
        const std::optional<GivenOption> given = nextInOrder(arguments, i, parser, used);
        if (!given) {
            // argument was taken before nextInOrder moved i, so the message names the argument
            // that failed.
            result.error = QStringLiteral("unknown argument \"%1\"").arg(argument);
            return result;
        }
        // Help and version win only from where they appear: in "--baud x --help" the bad baud is
        // reported first, while "--help --baud x" shows the help.
        if (given->spec->role == OptionSpec::Role::Help) {
            result.help = true;
            return result;
        }
        if (given->spec->role == OptionSpec::Role::Version) {
            result.version = true;
            return result;
        }
        // The first failing check ends the parse, and result.options stays empty, so nothing read
        // before it is used.
        result.error = given->spec->apply(options, given->value);
        if (!result.error.isEmpty())
            return result;
    }
    // Every --list-ports=FORM was turned into --list-ports, so the listing must be on here and
    // listForm gives its form.
    if (!options.listPorts.isEmpty() && !listForm.isEmpty())
        options.listPorts = listForm;
    // Listing ports counts as something to do; otherwise at least one action must be given.
    if (options.actions.isEmpty() && options.listPorts.isEmpty()) {
        result.error = QStringLiteral("no action given");
        return result;
    }
    // isFleet is true with more than one --port, a ports file or a transcript folder, and --log
    // keeps only one port's transcript.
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
            // 13 is the length of "--list-ports=", so "--list-ports=plain" gives "plain".
            listForm = argument.mid(13);
            if (!PortListing::formNamed(listForm)) {
                result.error =
                    QStringLiteral("--list-ports wants table or plain, not \"%1\"").arg(listForm);
                return result;
            }
            // Each such argument is rewritten, and listForm keeps the form of the last one.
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
            // The first call lists every row but the actions, the second only the actions, each in
            // table order.
            if ((spec.role == OptionSpec::Role::Action) != actions)
                continue;
            QString line = QStringLiteral("  --") + spec.name;
            if (spec.role == OptionSpec::Role::Help)
                line += QStringLiteral(", -h");
            if (!spec.valueName.isEmpty())
                line += QLatin1Char(' ') + spec.valueName;
            // Descriptions line up at column 24: "  --baud RATE" (13 characters) is padded to 23,
            // while "  --transcript-dir DIR" (22 characters) is too long for that and gets three
            // spaces instead.
            line = line.size() < 21 ? line.leftJustified(23) : line + QStringLiteral("   ");
            text += line + spec.description + QLatin1Char('\n');
        }
    };
    list(QStringLiteral("Options (defaults are the terminal's first-run values):"), false);
    list(QStringLiteral("Actions, run in the order given:"), true);
    text += QStringLiteral(
        "\n"
        "Exit status, the same for one port and for many: 0 when every action ran to its\n"
        "end (whether or not the printer answered), 1 when an output was given up, a named\n"
        "file could not be read to its end, the transcript or log could not be written (a\n"
        "reader of standard output that went away ends the job quietly), or an answer did\n"
        "not fall silent within --read-limit, 2 for a usage error, 3 when the port could not\n"
        "be opened or was lost, 4 when --max-time ran out, 128 plus the signal's number\n"
        "after SIGINT, SIGTERM, SIGHUP or SIGQUIT; with several ports, the first of 128 plus\n"
        "a signal, 3, 4, 1 that some port gave. A job blocked on a file or device that does\n"
        "not give way ends 1.5 s after the signal or --max-time.\n"
        "\n"
        "With more than one port, --ports-file or --transcript-dir, the actions run on every\n"
        "port at once (at most --jobs of them), each port's transcript goes to DIR/PORT.txt\n"
        "(or nowhere without --transcript-dir), and standard output gets one line per port,\n"
        "tab-separated: the port, its result (ok, port failed, failed, timed out, stopped),\n"
        "the printer's state (each status answer of the job in short words, then \"no\n"
        "answer\" when the last read found none) and the first failure's cause.\n");
    return text;
}

QString cliVersion()
{
    // CORVANE_VERSION must be a string literal from the build, since it is joined to the text
    // around it at compile time.
    return QStringLiteral("corvane-cli " CORVANE_VERSION "\n");
}
