/*
 * Checks corvane-sim's command-line parser in-process. parseSimArguments returns a SimParse, which
 * holds help text, a version flag, options, or an error text. described flattens that parse into
 * one string per value, so each row's whole result is checked by a single QCOMPARE. On a mismatch,
 * the list shows which value is off.
 */
#include "sim/SimOptions.h"

#include <QTest>

// corvane-sim's command line read in-process: each list of arguments gives how the printer
// starts and where it listens, or the exact text of the usage error.
class tst_SimOptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void argumentsGiveOptionsOrAnError_data();
    void argumentsGiveOptionsOrAnError();
};

namespace {

// Present is handled after the switch, so any value other than Low or Out reads as present.
QString paperName(SimOptions::Paper paper)
{
    switch (paper) {
    case SimOptions::Paper::Low:
        return QStringLiteral("low");
    case SimOptions::Paper::Out:
        return QStringLiteral("out");
    case SimOptions::Paper::Present:
        break;
    }
    return QStringLiteral("present");
}

// The parse as one line per value; "help", "version" or "error: TEXT" otherwise.
QStringList described(const SimParse &parse)
{
    // Help is checked first. The help row also carries an invalid paper value, yet still expects
    // plain "help".
    if (!parse.helpText.isEmpty())
        return {QStringLiteral("help")};
    if (parse.version)
        return {QStringLiteral("version")};
    // With no help, no version and no options, the parse is an error, and its text is shown in
    // full.
    if (!parse.options)
        return {QStringLiteral("error: ") + parse.error};
    const SimOptions &o = *parse.options;
    const auto onOff = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    QString tcp = QStringLiteral("none");
    if (o.tcp)
        tcp = o.tcp->address.toString() + QLatin1Char(' ') + QString::number(o.tcp->port);
    return {QStringLiteral("model ") + o.model,
            QStringLiteral("cover open ") + onOff(o.coverOpen),
            QStringLiteral("paper ") + paperName(o.paper),
            QStringLiteral("drawers open ") + onOff(o.drawer1Open) + QLatin1Char(' ') +
                onOff(o.drawer2Open),
            QStringLiteral("drawer close ms ") + QString::number(o.drawerCloseMs),
            QStringLiteral("paper file ") + o.paperFile.value_or(QStringLiteral("none")),
            QStringLiteral("receipt dir ") + o.receiptDir.value_or(QStringLiteral("none")),
            QStringLiteral("verbose ") + onOff(o.verbose), QStringLiteral("tcp ") + tcp};
}

} // namespace

void tst_SimOptions::argumentsGiveOptionsOrAnError_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("defaults")
        << QStringList{}
        << QStringList{"model CV4200", "cover open off", "paper present", "drawers open off off",
                       "drawer close ms 2000", "paper file none", "receipt dir none",
                       "verbose off", "tcp none"};
    // Both the "--option value" and the "--option=value" forms appear, as in --receipt-dir=out.
    QTest::newRow("every option")
        << QStringList{"--model", "R615DX", "--cover-open", "--paper", "low", "--drawer1-open",
                       "--drawer2-open", "--drawer-close-ms", "0", "--paper-file", "p.bin",
                       "--receipt-dir=out", "--verbose", "--tcp", "9100"}
        << QStringList{"model R615DX", "cover open on", "paper low", "drawers open on on",
                       "drawer close ms 0", "paper file p.bin", "receipt dir out", "verbose on",
                       "tcp 127.0.0.1 9100"};
    // 3600000 is the upper bound and is accepted. The address and port form is also read here.
    QTest::newRow("paper out, an address, the longest drawer time")
        << QStringList{"--paper=out", "--tcp", "0.0.0.0:0", "--drawer-close-ms", "3600000"}
        << QStringList{"model CV4200", "cover open off", "paper out", "drawers open off off",
                       "drawer close ms 3600000", "paper file none", "receipt dir none",
                       "verbose off", "tcp 0.0.0.0 0"};
    QTest::newRow("help") << QStringList{"--help", "--paper", "wet"} << QStringList{"help"};
    QTest::newRow("version") << QStringList{"--version"} << QStringList{"version"};

    QTest::newRow("unknown option") << QStringList{"--colour"}
                                    << QStringList{"error: Unknown option 'colour'."};
    QTest::newRow("missing value") << QStringList{"--model"}
                                   << QStringList{"error: Missing value after '--model'."};
    QTest::newRow("stray argument") << QStringList{"now"}
                                    << QStringList{"error: unexpected argument: now"};
    QTest::newRow("paper")
        << QStringList{"--paper", "wet"}
        << QStringList{"error: --paper must be present, low or out, not \"wet\""};
    QTest::newRow("drawer time not a number")
        << QStringList{"--drawer-close-ms", "soon"}
        << QStringList{"error: --drawer-close-ms must be milliseconds from 0 to 3600000, not "
                       "\"soon\""};
    // One past the upper bound is refused with the same text as a value that is not a number.
    QTest::newRow("drawer time too long")
        << QStringList{"--drawer-close-ms", "3600001"}
        << QStringList{"error: --drawer-close-ms must be milliseconds from 0 to 3600000, not "
                       "\"3600001\""};
    // 65536 is one past the largest port.
    QTest::newRow("port out of range")
        << QStringList{"--tcp", "65536"}
        << QStringList{"error: --tcp must be [ADDRESS:]PORT with a numeric address and a port "
                       "from 0 to 65535, not \"65536\""};
    // Only numeric addresses are accepted, so a host name is refused.
    QTest::newRow("address by name")
        << QStringList{"--tcp", "localhost:9100"}
        << QStringList{"error: --tcp must be [ADDRESS:]PORT with a numeric address and a port "
                       "from 0 to 65535, not \"localhost:9100\""};
}

void tst_SimOptions::argumentsGiveOptionsOrAnError()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    // The program name goes first, as a process's argument list begins with it.
    QCOMPARE(described(parseSimArguments(QStringList{QStringLiteral("corvane-sim")} + arguments)),
             expected);
}

QTEST_GUILESS_MAIN(tst_SimOptions)
#include "tst_simoptions.moc"
