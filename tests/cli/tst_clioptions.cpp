/*
 * Runs corvane-cli's argument parser in-process against a table of argument lists and expected
 * outcomes. Each row's result is turned into text by described(), which compares the parsed
 * CliOptions field by field with a default-constructed CliOptions and lists only the fields that
 * differ. A help, version or failed parse becomes a single line instead. displayName() and
 * actionText() give the display mode and each action a text form, so every comparison is between
 * strings.
 */
#include "cli/CliOptions.h"

#include <QTest>

// corvane-cli's command line read in-process: each list of arguments gives the options it
// names, with the actions in the order given, or the exact text of the usage error.
class tst_CliOptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void argumentsGiveOptionsOrAnError_data();
    void argumentsGiveOptionsOrAnError();
};

namespace {

// Normal falls through to the final return, so Normal, and any value the switch does not name,
// reads "normal".
QString displayName(DisplayMode mode)
{
    switch (mode) {
    case DisplayMode::Hex:
        return QStringLiteral("hex");
    case DisplayMode::Dec:
        return QStringLiteral("dec");
    case DisplayMode::Normal:
        break;
    }
    return QStringLiteral("normal");
}

// Send and Script carry their argument after the kind's name; a kind the switch does not name
// yields an empty string.
QString actionText(const CliAction &action)
{
    switch (action.kind) {
    case CliAction::Kind::Send:
        return QStringLiteral("send ") + action.argument;
    case CliAction::Kind::GetResponse:
        return QStringLiteral("get-response");
    case CliAction::Kind::Break:
        return QStringLiteral("break");
    case CliAction::Kind::Script:
        return QStringLiteral("script ") + action.argument;
    }
    return {};
}

// The parse as one line per value that differs from a parse of "--break" alone, so that each
// row names only what its arguments change; "help", "version" or "error: TEXT" otherwise.
QStringList described(const CliParse &parse)
{
    // Help is checked before version and before options, so a parse that set help reads "help"
    // even when later arguments are invalid, as the "help wins" row expects.
    if (parse.help)
        return {QStringLiteral("help")};
    if (parse.version)
        return {QStringLiteral("version")};
    // With no options the parse failed, and the row must match the parser's error text exactly
    // after "error: ".
    if (!parse.options)
        return {QStringLiteral("error: ") + parse.error};
    const CliOptions &o = *parse.options;
    // The baseline is a default-constructed CliOptions, not a real parse of "--break", so the
    // "every default" row also checks that parsing "--break" changes no field.
    const CliOptions d;
    QStringList lines;
    // Each value is compared as text and emitted as "name: value" only when it differs from the
    // baseline; the emission order here fixes the line order each row must list.
    const auto differs = [&lines](const char *name, const QString &value, const QString &plain) {
        if (value != plain)
            lines << QLatin1String(name) + QStringLiteral(": ") + value;
    };
    differs("port", o.settings.IOPort, d.settings.IOPort);
    // The line settings are compared through ModeString(), so a lowercase "--parity e" shows as
    // "parity=E" in the "line settings" row.
    differs("line", o.settings.ModeString(), d.settings.ModeString());
    differs("flow", o.settings.text(Line::Setting::Flow), d.settings.text(Line::Setting::Flow));
    differs("display", displayName(o.displayMode), displayName(d.displayMode));
    differs("auto query", o.autoQuery ? "on" : "off", d.autoQuery ? "on" : "off");
    differs("transcript", o.transcript ? "on" : "off", d.transcript ? "on" : "off");
    differs("packet size", o.packetSize, d.packetSize);
    differs("log", o.logFile, d.logFile);
    // --max-time is given in seconds and kept in milliseconds: 1.5 becomes 1500.
    differs("max time ms", QString::number(o.maxTimeMs), QString::number(d.maxTimeMs));
    // Milliseconds and bytes are compared as one line, so a row that sets only seconds still shows
    // the unchanged byte limit: "--read-limit 2.5" gives "2500 ms, 1048576 bytes".
    const auto readLimit = [](const ReadLimit &l) {
        return QStringLiteral("%1 ms, %2 bytes").arg(l.ms).arg(l.bytes);
    };
    differs("read limit", readLimit(o.readLimit), readLimit(d.readLimit));
    // Ports are joined with spaces; in the "line settings" row a single --port fills both "port"
    // and "ports".
    differs("ports", o.ports.join(QLatin1Char(' ')), d.ports.join(QLatin1Char(' ')));
    differs("ports file", o.portsFile, d.portsFile);
    differs("transcript dir", o.transcriptDir, d.transcriptDir);
    differs("jobs", QString::number(o.jobs), QString::number(d.jobs));
    differs("list ports", o.listPorts, d.listPorts);
    differs("root", o.root, d.root);
    // isFleet() is derived rather than set: two ports, or a transcript folder with a ports file,
    // make it "yes".
    differs("fleet", o.isFleet() ? "yes" : "no", d.isFleet() ? "yes" : "no");
    QStringList actions;
    for (const CliAction &action : o.actions)
        actions << actionText(action);
    // The actions baseline is the literal "break" from the "--break" parse. A parse with no
    // actions, such as --list-ports, therefore shows "actions: " with an empty value.
    differs("actions", actions.join(QStringLiteral(", ")), QStringLiteral("break"));
    return lines;
}

} // namespace

void tst_CliOptions::argumentsGiveOptionsOrAnError_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");

    // An empty expected list means the parse differs from the defaults in no compared value.
    QTest::newRow("one action, every default") << QStringList{"--break"} << QStringList{};
    // The "--send=Hi" form yields the same action as "--send Hi". All five actions keep their
    // command-line order, including a second send after break.
    QTest::newRow("actions in the order given")
        << QStringList{"--send", "[ESC]@", "--get-response", "--script", "a.dmo", "--break",
                       "--send=Hi"}
        << QStringList{"actions: send [ESC]@, get-response, script a.dmo, break, send Hi"};
    QTest::newRow("line settings")
        << QStringList{"--port", "/dev/ttyS1", "--baud", "9600", "--parity", "e", "--data", "7",
                       "--stop", "2", "--flow", "1", "--break"}
        << QStringList{"port: /dev/ttyS1", "line: baud=9600 parity=E data=7 stop=2", "flow: 1",
                       "ports: /dev/ttyS1"};
    QTest::newRow("what is shown and logged")
        << QStringList{"--display", "Hex", "--no-auto-query", "--no-transcript", "--packet-size",
                       "-5", "--log", "run.log", "--max-time", "1.5", "--break"}
        << QStringList{"display: hex", "auto query: off", "transcript: off", "packet size: -5",
                       "log: run.log", "max time ms: 1500"};
    // Only seconds are given here, so the byte limit keeps its default.
    QTest::newRow("read limit in seconds")
        << QStringList{"--read-limit", "2.5", "--break"}
        << QStringList{"read limit: 2500 ms, 1048576 bytes"};
    // Both parts given: 60 seconds becomes 60000 ms and 4096 bytes replaces the default.
    QTest::newRow("read limit in seconds and bytes")
        << QStringList{"--read-limit=60,4096", "--break"}
        << QStringList{"read limit: 60000 ms, 4096 bytes"};
    QTest::newRow("send: a Latin-1 character")
        << QStringList{"--send", QStringLiteral("caf\u00e9")}
        << QStringList{QStringLiteral("actions: send caf\u00e9")};
    // A byte that was no UTF-8 comes as FileNames' stand-in; the core sends it as that byte.
    QTest::newRow("send: a byte that is no UTF-8")
        << QStringList{"--send", QStringLiteral("A") + QChar(0xDCE9)}
        << QStringList{QStringLiteral("actions: send A") + QChar(0xDCE9)};
    QTest::newRow("several ports make a fleet")
        << QStringList{"--port", "SIM", "--port", "tcp://10.0.0.5", "--jobs", "4", "--break"}
        << QStringList{"port: tcp://10.0.0.5", "ports: SIM tcp://10.0.0.5", "jobs: 4",
                       "fleet: yes"};
    QTest::newRow("a transcript folder makes a fleet")
        << QStringList{"--transcript-dir", "out", "--ports-file", "ports.txt", "--break"}
        << QStringList{"ports file: ports.txt", "transcript dir: out", "fleet: yes"};
    QTest::newRow("listing ports needs no action")
        << QStringList{"--list-ports", "--root", "/tmp/root"}
        << QStringList{"list ports: table", "root: /tmp/root", "actions: "};
    QTest::newRow("listing ports plainly") << QStringList{"--list-ports=plain"}
                                           << QStringList{"list ports: plain", "actions: "};
    // The invalid "--baud x" after -h raises no error, because help is reported first.
    QTest::newRow("help wins over what follows")
        << QStringList{"-h", "--baud", "x"} << QStringList{"help"};
    QTest::newRow("version") << QStringList{"--version"} << QStringList{"version"};

    QTest::newRow("no action") << QStringList{"--port", "SIM"}
                               << QStringList{"error: no action given"};
    QTest::newRow("unknown option")
        << QStringList{"--bogus=1", "--break"} << QStringList{"error: unknown argument \"--bogus\""};
    QTest::newRow("stray argument")
        << QStringList{"--break", "extra"} << QStringList{"error: unknown argument \"extra\""};
    QTest::newRow("missing value")
        << QStringList{"--break", "--port"} << QStringList{"error: Missing value after '--port'."};
    QTest::newRow("baud not a number")
        << QStringList{"--baud", "fast", "--break"}
        << QStringList{"error: --baud wants a positive whole number, not \"fast\""};
    QTest::newRow("parity") << QStringList{"--parity", "X", "--break"}
                            << QStringList{"error: --parity wants N, E or O, not \"X\""};
    QTest::newRow("data bits") << QStringList{"--data", "9", "--break"}
                               << QStringList{"error: --data wants 7 or 8, not \"9\""};
    QTest::newRow("stop bits") << QStringList{"--stop", "3", "--break"}
                               << QStringList{"error: --stop wants 1 or 2, not \"3\""};
    QTest::newRow("flow") << QStringList{"--flow", "3", "--break"}
                          << QStringList{"error: --flow wants 0, 1 or 2, not \"3\""};
    QTest::newRow("display") << QStringList{"--display", "oct", "--break"}
                             << QStringList{"error: --display wants normal, hex or dec, not \"oct\""};
    QTest::newRow("packet size out of range")
        << QStringList{"--packet-size", "40000", "--break"}
        << QStringList{"error: --packet-size wants a whole number from -32768 to 32767, not "
                       "\"40000\""};
    QTest::newRow("max time zero")
        << QStringList{"--max-time", "0", "--break"}
        << QStringList{"error: --max-time wants a number of seconds above 0, not \"0\""};
    // One message template serves every rejected --read-limit value. The values cover zero, a
    // negative, a non-number, zero bytes, an empty byte part, three parts, an empty seconds part
    // and fractional bytes.
    const QString readLimitWants =
        QStringLiteral("error: --read-limit wants a number of seconds above 0, then optionally "
                       "a comma and a whole number of bytes above 0, not \"%1\"");
    // addRow formats the row name from the value, so each bad value gets its own row.
    for (const char *value : {"0", "-1", "ten", "1,0", "1,", "1,2,3", ",4096", "1,1.5"})
        QTest::addRow("read limit \"%s\"", value)
            << QStringList{"--read-limit", QLatin1String(value), "--break"}
            << QStringList{readLimitWants.arg(QLatin1String(value))};
    QTest::newRow("send: a character outside the code page")
        << QStringList{"--break", "--send", QStringLiteral("A\u20acB")}
        << QStringList{QStringLiteral("error: --send \"A\u20acB\" holds \"\u20ac\" (U+20AC) at "
                                      "character 2, which the code page (Latin-1) cannot carry")};
    // Character positions count code points, not UTF-16 units. The emoji is character 3, so the
    // final U+202E is character 5 (it would be 6 in UTF-16 units). U+202E is shown by code alone,
    // without quotes, because it does not show; é is accepted because Latin-1 carries it.
    QTest::newRow("send: several, one beyond the 16-bit range, one that does not show")
        << QStringList{"--send", QStringLiteral("\u00e9\u20ac\U0001F600x\u202e")}
        << QStringList{QStringLiteral(
               "error: --send \"\u00e9\u20ac\U0001F600x\u202e\" holds \"\u20ac\" (U+20AC) at "
               "character 2, \"\U0001F600\" (U+1F600) at character 3 and U+202E at character 5, "
               "which the code page (Latin-1) cannot carry")};
    // --jobs accepts whole numbers from 1 to 100000, so 0 is rejected.
    QTest::newRow("jobs zero")
        << QStringList{"--jobs", "0", "--break"}
        << QStringList{"error: --jobs wants a whole number from 1 to 100000, not \"0\""};
    QTest::newRow("empty root") << QStringList{"--root", "", "--list-ports"}
                                << QStringList{"error: --root wants a folder"};
    QTest::newRow("list form") << QStringList{"--list-ports=wide"}
                               << QStringList{"error: --list-ports wants table or plain, not \"wide\""};
    // A single --log with several ports is rejected at parse time, pointing to --transcript-dir
    // instead.
    QTest::newRow("one log for a fleet")
        << QStringList{"--port", "SIM", "--port", "None", "--log", "a.log", "--break"}
        << QStringList{"error: --log keeps the transcript of one port; with several ports use "
                       "--transcript-dir"};
}

void tst_CliOptions::argumentsGiveOptionsOrAnError()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    // The whole described list is compared, so a row fails on an extra or missing line as well as
    // on a wrong value or a wrong order.
    QCOMPARE(described(parseCliArguments(arguments)), expected);
}

QTEST_GUILESS_MAIN(tst_CliOptions)
#include "tst_clioptions.moc"
