/*
 * Runs the corvane-cli program end to end against a pseudo-terminal that stands in for a printer,
 * and checks what the printer received, the exact standard output and standard error, the exit
 * code and sometimes the log. Each test slot with a _data companion gets its rows through QTest
 * columns, fetches them, builds a PtyPrinter, and hands runCli a callback that pumps that printer.
 * The PtyPrinter gathers every byte drained from the master side and writes its answer once the
 * whole trigger has arrived. The exit codes checked are 0 for success, 1 for a failed job, 2 for a
 * usage error and 3 for a port that cannot open.
 */
#include "support/SystemErrors.h"
#include "support/CliProgram.h"
#include "support/PtyMaster.h"

#include <cerrno>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

// corvane-cli end to end: its options, the bytes it sends to a pseudo-terminal that plays
// the printer, and exactly what it writes on standard output and standard error.
class tst_Cli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sendsAndShowsTheAnswer_data();
    void sendsAndShowsTheAnswer();
    void aPortThatCannotOpenIsReportedAndFails();
    void runsAScriptOrSendsAPrintFile_data();
    void runsAScriptOrSendsAPrintFile();
    void fileNamesAreTakenAsTheBytesGiven_data();
    void fileNamesAreTakenAsTheBytesGiven();
    void actionsRunInTheOrderGiven_data();
    void actionsRunInTheOrderGiven();
    void usageErrorsExitWithTwo_data();
    void usageErrorsExitWithTwo();
    void helpAndVersion_data();
    void helpAndVersion();
};

namespace {

// A printer on the far end of a pseudo-terminal: records what it receives and, once a
// trigger has arrived, answers once.
struct PtyPrinter
{
    // The master side of the pseudo-terminal; its path() is what the tests pass to --port.
    PtyMaster line;
    // The tests set this to the full command they expect, so the answer goes out only after every
    // byte of the command has arrived.
    QByteArray trigger;
    QByteArray answer;
    QByteArray received;
    // Set from write's result, so a write that fails leaves this false and the next pump tries
    // again.
    bool answered = false;

    void pump()
    {
        received += line.drain();
        // received keeps growing, so a trigger split across two drains still matches; an empty
        // answer means the printer stays silent, as in the "no answer" row.
        if (!answered && !answer.isEmpty() && received.contains(trigger))
            answered = line.write(answer);
    }
};

} // namespace

// Each row gives the options after --port and --log, the printer's answer, the bytes the printer
// must receive, and the exact transcript, which the log must match too.
void tst_Cli::sendsAndShowsTheAnswer_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("out");

    // The bytes that "<x1D>r<1>" sends, which the transcript shows as [GS]r[SOH].
    const QByteArray status = "\x1dr\x01";
    // Traced: <10> becomes byte 10, shown as [LF]; <200> becomes byte 0xC8, shown as "< 200>"; no
    // answer is set, so nothing follows.
    QTest::newRow("command without Auto Query")
        << QStringList{"--no-auto-query", "--send", "[ESC]@Hi<10><200>"} << QByteArray()
        << QByteArray("\x1b@Hi\n\xc8") << QByteArray("\r\n[ESC]@Hi[LF]\r\n< 200>");
    // With Auto Query on by default, the answer is shown as control names and then a status line
    // in asterisks.
    QTest::newRow("command with Auto Query")
        << QStringList{"--send", "<x1D>r<1>"} << QByteArray("\x06\x08") << status
        << QByteArray("\r\n[GS]r[SOH]\r\n[ACK][BS]\r\n**Cover is Closed**\r\n");
    // "--display hex" and "--display=dec" both take a value; here 0x15 is shown as <15>, and in
    // the next row 0x06 as <6>.
    QTest::newRow("status answer, Hex")
        << QStringList{"--display", "hex", "--send", "<x1D>r<1>"} << QByteArray("\x15\x01")
        << status << QByteArray("\r\n[GS]r[SOH]\r\n<15><1>\r\n**Cash Drawer 1 Open**\r\n");
    QTest::newRow("status answer, Dec")
        << QStringList{"--display=dec", "--send", "<x1D>r<1>"} << QByteArray("\x06\x04") << status
        << QByteArray("\r\n[GS]r[SOH]\r\n<6><4>\r\n**Receipt Paper is Present**\r\n");
    // In a text answer, printable bytes and CR LF pass through as they are, and 0xC8 is shown as
    // <200>.
    QTest::newRow("text answer, Normal")
        << QStringList{"--send", "<x1D>I<1>"} << QByteArray("A\r\nB\xc8") << QByteArray("\x1dI\x01")
        << QByteArray("\r\n[GS]I[SOH]\r\nA\r\nB<200>");
    // Nothing is sent and no answer comes, so the transcript reports no response in the program's
    // own wording.
    QTest::newRow("no answer") << QStringList{"--get-response"} << QByteArray() << QByteArray()
                               << QByteArray("\r\n** No Responce**\r\n");
}

void tst_Cli::sendsAndShowsTheAnswer()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, out);
    PtyPrinter printer;
    QVERIFY(printer.line.isValid());
    // The printer's trigger is the expected sent bytes, so a command that arrives short or wrong
    // never gets its answer.
    printer.trigger = sent;
    printer.answer = answer;
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("run.log"));
    const CliRun run = runCli(QStringList{"--port", printer.line.path(), "--log", log} + options,
                              [&printer] { printer.pump(); });
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(printer.received, sent);
    QCOMPARE(run.out, out);
    QFile logFile(log);
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    // The log holds the transcript byte for byte, the same as standard output.
    QCOMPARE(logFile.readAll(), out);
}

void tst_Cli::aPortThatCannotOpenIsReportedAndFails()
{
    // With no --port, the port is "None", which the error line quotes.
    const CliRun run = runCli({"--send", "[ESC]@"});
    // No port chosen: the transcript says so, and the output question's Cancel ends the run
    // as for a port that cannot open.
    QCOMPARE(run.exitCode, 3);
    // "[ESC]@" encodes to two bytes, ESC and @, so "0 of 2 bytes were taken, 2 not sent".
    QCOMPARE(run.out,
             QByteArray("\r\n[ESC]@\r\n** No port chosen: choose one in Port > Settings **\r\n"
                        "\r\n** Output given up: 0 of 2 bytes were taken, 2 not sent: [ESC]@ **\r\n"));
    // Standard error ends with a newline, so the split gives two messages and an empty third
    // element.
    const QList<QByteArray> lines = run.err.split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(0).contains("\"None\""), lines.at(0).constData());
    QVERIFY2(lines.at(0).endsWith("no port chosen (give one with --port)"),
             lines.at(0).constData());
    QCOMPARE(lines.at(1),
             QByteArray("Unable to output data. The rest of the command was not sent."));
    QCOMPARE(lines.at(2), QByteArray());
}

namespace {

// Sent unchanged as a print file; as a script it pauses, stops, shows a text and runs a
// file that is not there.
const QByteArray demoScript = "AB{PAUSE:1}{STOP}\r\n{ECHO}Hi there\r\nC{DO:none.dmo}D\r\n";

} // namespace

// Both rows write the same demoScript; only the extension differs, and .dmo runs it as a script
// while .prn sends it unchanged.
void tst_Cli::runsAScriptOrSendsAPrintFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("exitCode");
    // As a script, CR LF and the braces are not sent, so the printer gets "ABCD"; PAUSE, STOP,
    // ECHO and the missing DO file speak on standard error, and that failure makes the exit code 1
    // even though D is still sent.
    QTest::newRow("script") << "demo.dmo" << QByteArray("ABCD") << QByteArray("\r\nABCD")
                            << QByteArray("Demo Paused 1\n"
                                          "Script Stopped. The script goes on at once.\n"
                                          "Hi there\n"
                                          "Cannot read script file $DIR/none.dmo: " +
                                          systemError(ENOENT).toUtf8() +
                                          ".\n")
                            << 1;
    // A print file's bytes reach the printer unchanged, and the transcript shows only the leading
    // CR LF.
    QTest::newRow("print file") << "demo.prn" << demoScript << QByteArray("\r\n") << QByteArray()
                                << 0;
}

void tst_Cli::runsAScriptOrSendsAPrintFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(demoScript);
    file.close();
    PtyPrinter printer;
    QVERIFY(printer.line.isValid());
    const CliRun run = runCli({"--port", printer.line.path(), "--script", file.fileName()},
                              [&printer] { printer.pump(); });
    // $DIR is replaced here because the temporary folder's path is not known when the rows are
    // built; encodeName gives the local 8-bit bytes the program prints.
    QCOMPARE(run.err, QByteArray(err).replace("$DIR", QFile::encodeName(dir.path())));
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(printer.received, sent);
    QCOMPARE(run.out, out);
}

void tst_Cli::fileNamesAreTakenAsTheBytesGiven_data()
{
    // The DO target's name on disk, for a script that names it in Latin-1.
    QTest::addColumn<QByteArray>("doTarget");
    // The script names "sub\xe9.dmo"; both rows expect "ASB", so the DO target must be found
    // whether its name on disk is the script's exact bytes or their UTF-8 form.
    QTest::newRow("named by the script's bytes") << QByteArray("sub\xe9.dmo");
    QTest::newRow("named in UTF-8") << QByteArray("sub\xc3\xa9.dmo");
}

void tst_Cli::fileNamesAreTakenAsTheBytesGiven()
{
    QFETCH(QByteArray, doTarget);
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    // 0xE9 on its own is not valid UTF-8, so these names cannot round-trip through a QString.
    const QByteArray log = folder + "log\xe9.log";
    const QByteArray script = folder + "caf\xe9.dmo";
    // QTemporaryDir cannot remove names that are not UTF-8.
    const auto removeFiles = qScopeGuard([&] {
        // Runs when the test returns, even after a failed check, so the test does not leave files
        // with non-UTF-8 names behind.
        for (const QByteArray &name : {log, script, folder + doTarget})
            ::unlink(name.constData());
    });
    const auto create = [](const QByteArray &name, const QByteArray &bytes) {
        // O_EXCL makes the open fail if the file already exists, so each name is created fresh.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    };
    create(script, "A{DO:sub\xe9.dmo}B\r\n");
    create(folder + doTarget, "S\r\n");
    PtyPrinter printer;
    QVERIFY(printer.line.isValid());
    // A shell hands the program the names as bytes; QProcess would convert them to UTF-8.
    const QString shell = QStringLiteral(
        "exec \"$0\" --port \"$1\" --log \"$(printf \"$2\")\" --script \"$(printf \"$3\")\"");
    // /bin/sh gets -c and the shell text, then $0 is the program path, $1 the port, and $2 and $3
    // the escaped log and script paths.
    const CliRun run = runCli(
        {QStringLiteral("-c"), shell, QStringLiteral(CORVANE_CLI_PATH), printer.line.path(),
         dir.path() + QStringLiteral("/log\\351.log"),
         dir.path() + QStringLiteral("/caf\\351.dmo")},
        [&printer] { printer.pump(); }, QStringLiteral("/bin/sh"));
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    // A, then S from the DO target, then B; the CR LF line ends are not sent.
    QCOMPARE(printer.received, QByteArray("ASB"));
    QCOMPARE(run.out, QByteArray("\r\nASB"));
    QFile written;
    // Opened by its raw bytes and then adopted with AutoCloseHandle, because a QString name would
    // be encoded again.
    const int fd = ::open(log.constData(), O_RDONLY);
    QVERIFY(fd >= 0 && written.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    QCOMPARE(written.readAll(), run.out);
}

void tst_Cli::actionsRunInTheOrderGiven_data()
{
    // $PRN stands for a print file that holds "<file>".
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("out");
    // Traced: --send A shows "\r\nA", the print file shows only "\r\n", --send=B shows "\r\nB",
    // and the printer gets the three pieces in argument order.
    QTest::newRow("send, script, send")
        << QStringList{"--send", "A", "--script", "$PRN", "--send=B"} << QByteArray("A<file>B")
        << QByteArray("\r\nA\r\n\r\nB");
    QTest::newRow("script before send") << QStringList{"--script", "$PRN", "--send", "A"}
                                        << QByteArray("<file>A") << QByteArray("\r\n\r\nA");
    QTest::newRow("get response between sends")
        << QStringList{"--send", "A", "--get-response", "--send", "B"} << QByteArray("AB")
        << QByteArray("\r\nA\r\n** No Responce**\r\n\r\nB");
    // --send takes the next argument as its value even when it starts with "--", so "--script" and
    // "--get-response" are sent as text.
    QTest::newRow("a value that looks like an option")
        << QStringList{"--send", "--script", "--send", "--get-response"}
        << QByteArray("--script--get-response") << QByteArray("\r\n--script\r\n--get-response");
}

void tst_Cli::actionsRunInTheOrderGiven()
{
    QFETCH(QStringList, actions);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, out);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("order.prn")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<file>");
    file.close();
    // The print file's real path is known only at run time.
    actions.replaceInStrings(QStringLiteral("$PRN"), file.fileName());
    PtyPrinter printer;
    QVERIFY(printer.line.isValid());
    const CliRun run =
        runCli(QStringList{"--port", printer.line.path(), "--no-auto-query"} + actions,
               [&printer] { printer.pump(); });
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(printer.received, sent);
    QCOMPARE(run.out, out);
}

void tst_Cli::usageErrorsExitWithTwo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("complaint");
    // Most rows add --break as an action, so the only fault left is the bad value the row is
    // about.
    QTest::newRow("no action") << QStringList{"--port", "None"} << QByteArray("no action");
    QTest::newRow("unknown option") << QStringList{"--sned", "x"} << QByteArray("--sned");
    QTest::newRow("missing value") << QStringList{"--send"} << QByteArray("--send");
    QTest::newRow("bad parity") << QStringList{"--parity", "X", "--break"}
                                << QByteArray("--parity");
    QTest::newRow("rate with a blank")
        << QStringList{"--baud", " 9600", "--break"}
        << QByteArray("--baud wants a positive whole number, not \" 9600\"");
    QTest::newRow("data bits only a settings file holds")
        << QStringList{"--data", "5", "--break"} << QByteArray("--data wants 7 or 8, not \"5\"");
    QTest::newRow("bad display") << QStringList{"--display=octal", "--break"}
                                 << QByteArray("octal");
    QTest::newRow("bad packet size")
        << QStringList{"--packet-size", "99999", "--break"} << QByteArray("99999");
    QTest::newRow("no jobs") << QStringList{"--jobs", "0", "--break"}
                             << QByteArray("--jobs wants a whole number from 1 to 100000");
    QTest::newRow("stray argument") << QStringList{"--break", "stray"} << QByteArray("stray");
    QTest::newRow("value on a switch") << QStringList{"--break=now"} << QByteArray("--break");
    QTest::newRow("unknown port list form")
        << QStringList{"--list-ports=wide"} << QByteArray("--list-ports wants table or plain");
    // The bad --data comes before --help and is reported first, so help is never shown.
    QTest::newRow("first error wins")
        << QStringList{"--data", "9", "--help"} << QByteArray("--data wants 7 or 8");
}

void tst_Cli::usageErrorsExitWithTwo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, complaint);
    const CliRun run = runCli(arguments);
    QCOMPARE(run.exitCode, 2);
    // A usage error writes nothing to standard output, only the complaint and the usage text on
    // standard error.
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.contains(complaint), run.err.constData());
    QVERIFY(run.err.contains("Usage: corvane-cli"));
}

void tst_Cli::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("out");
    // Standard output starts with out rather than being all of it.
    QTest::addColumn<bool>("start");
    // The expected version line is built from the same build macros as the program's.
    const QByteArray version = QStringLiteral("corvane-cli %1.%2.%3\n")
                                   .arg(CORVANE_VERSION_MAJOR)
                                   .arg(CORVANE_VERSION_MINOR)
                                   .arg(CORVANE_VERSION_PATCH)
                                   .toLatin1();
    QTest::newRow("help") << QStringList{"--help"} << QByteArray("Usage: corvane-cli") << true;
    // -h after an action still prints help and exits 0 without running the action.
    QTest::newRow("short help after an action")
        << QStringList{"--break", "-h"} << QByteArray("Usage: corvane-cli") << true;
    QTest::newRow("version") << QStringList{"--version"} << version << false;
    // --version comes before the bad --parity and is taken first; compare "first error wins",
    // where the bad value comes first.
    QTest::newRow("version before a bad value")
        << QStringList{"--version", "--parity", "X"} << version << false;
    // The ports of a fixture: a plain serial port, a USB adapter with a stable name, a
    // printer-class device with a device ID.
    const QString root = QStringLiteral(TEST_DATA_DIR "/ports/root");
    const QByteArray byId("/dev/serial/by-id/usb-Bridgeworks_Serial_Bridge_BW123456-if00-port0");
    // The table pads each column; ttyS0 has no serial number or stable name, so its line ends
    // after its description.
    QTest::newRow("port list")
        << QStringList{"--list-ports", "--root", root}
        << "PORT          KIND           WHAT IT IS                   SERIAL NUMBER  STABLE NAME\n"
           "ttyS0         serial         Serial port\n"
           "ttyUSB0       serial         Serial Bridge - Bridgeworks  BW123456       " +
               byId +
               "\n"
               "/dev/usb/lp0  printer-class  Acme RP-80                   RP80-0042\n"
               "SIM           virtual        Virtual Corvane printer\n"
        << false;
    // The plain form is tab-separated, one port a line, and is printed even after an action such
    // as --send.
    QTest::newRow("port list, one a line, after an action")
        << QStringList{"--send", "x", "--root", root, "--list-ports=plain"}
        << "ttyS0\tSerial port\n"
           "ttyUSB0\tSerial Bridge - Bridgeworks, serial BW123456\t" +
               byId +
               "\n"
               "/dev/usb/lp0\tprinter-class: Acme RP-80, serial RP80-0042\tUSB serial RP80-0042\n"
               "SIM\tVirtual Corvane printer\n"
        << false;
}

// None runs an action: no port is opened, so nothing reaches standard error.
void tst_Cli::helpAndVersion()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, out);
    QFETCH(bool, start);
    const CliRun run = runCli(arguments);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    // When start is true, only a prefix of the output is compared, since help text runs on.
    QCOMPARE(start ? run.out.left(out.size()) : run.out, out);
}

// Runs the test object under a core application with no GUI.
QTEST_GUILESS_MAIN(tst_Cli)
#include "tst_cli.moc"
