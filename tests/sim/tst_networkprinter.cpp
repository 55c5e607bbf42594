#include "macros/MacroManager.h"
#include "macros/MacroSession.h"
#include "printer/VirtualPrinter.h"
#include "support/SimProgram.h"
#include "support/SystemPortTerminal.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The terminal end to end against corvane-sim --tcp on loopback, through the real core and
// its network port: a status query, a script, macros, and the printer going away mid-script.
class tst_NetworkPrinter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aStatusQueryIsAnsweredAndDecoded_data();
    void aStatusQueryIsAnsweredAndDecoded();
    void aScriptPrintsWhatTheBuiltInPrinterPrints();
    void macrosAreRecordedAndPlayed();
    // Runs twice, once answering the single question with OK and once with Cancel.
    void thePrinterClosingTheConnectionMidScriptAsksOnce_data();
    void thePrinterClosingTheConnectionMidScriptAsksOnce();
};

namespace {

// One deadline serves every wait here: the command-line process and each poll of a paper file.
constexpr int DeadlineMs = SimProgram::DeadlineMs;

// What corvane-sim has printed to its paper file, once it holds the expected size or the
// deadline passes.
QByteArray paperOnceItHolds(const QString &path, qsizetype size)
{
    // Re-opens the file on every poll, because the simulator process keeps writing it. If the file
    // cannot be opened yet, the last read is kept, which is empty at first.
    QByteArray paper;
    const auto read = [&] {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            paper = file.readAll();
        return paper.size() >= size;
    };
    // A timeout is not a failure in itself. The bytes read so far are returned, so the caller's
    // comparison shows what actually arrived.
    static_cast<void>(QTest::qWaitFor(read, DeadlineMs));
    return paper;
}

// Listen is either a port alone ("0") or an address with a port, as when a printer is restarted on
// the address it had before.
QStringList simArguments(const QString &listen, const QString &paperFile,
                         const QStringList &more = {})
{
    return QStringList{QStringLiteral("--tcp"), listen, QStringLiteral("--paper-file"), paperFile} +
           more;
}

} // namespace

void tst_NetworkPrinter::aStatusQueryIsAnsweredAndDecoded_data()
{
    QTest::addColumn<bool>("throughTheCli");
    QTest::newRow("Send Command, then Get Response") << false;
    QTest::newRow("corvane-cli with Auto Query") << true;
}

void tst_NetworkPrinter::aStatusQueryIsAnsweredAndDecoded()
{
    QFETCH(bool, throughTheCli);
    QTemporaryDir dir;
    // The simulator starts with its cover open, so the status answer must carry the decoded cover
    // line.
    SimProgram sim(simArguments(QStringLiteral("0"), dir.filePath(QStringLiteral("paper")),
                                {QStringLiteral("--cover-open")}));
    // Port 0 was asked for, so the path must be a loopback address with the port the system chose.
    QVERIFY2(sim.path.startsWith(QLatin1String("127.0.0.1:")), qPrintable(sim.path));
    const QString port = QStringLiteral("tcp://") + sim.path;
    QString shown;
    if (throughTheCli) {
        QProcess cli;
        // The command-line program sends the command line itself, prints the answer to standard
        // output and must exit with 0.
        cli.start(
            QStringLiteral(CORVANE_CLI_PATH),
            {QStringLiteral("--port"), port, QStringLiteral("--send"), QStringLiteral("[ENQ]<8>")});
        QVERIFY(cli.waitForFinished(DeadlineMs));
        QCOMPARE(cli.exitCode(), 0);
        shown = QString::fromLatin1(cli.readAllStandardOutput());
    } else {
        // In-process, the query is sent with Send Command and then read and decoded by Get
        // Response, with no message for the operator.
        SystemPortTerminal f(port);
        f.core.terminal.input().commandLine = QStringLiteral("[ENQ]<8>");
        QVERIFY(f.core.session.SendCommand_Click());
        QVERIFY(f.core.session.Getresp_Click());
        QVERIFY(f.op.texts().isEmpty());
        shown = f.transcript;
    }
    // Both ways must show the raw answer as bracketed names, followed by the decoded status line.
    QVERIFY2(shown.contains(QStringLiteral("[NAK][BS]\r\n**Cover is Open**")), qPrintable(shown));
    QVERIFY(sim.quit());
}

void tst_NetworkPrinter::aScriptPrintsWhatTheBuiltInPrinterPrints()
{
    const QString script = QStringLiteral(TEST_DATA_DIR "/scripts/receipt.dmo");
    // The reference comes from the built-in virtual printer, whose printed signal hands over the
    // raw bytes it prints.
    SystemPortTerminal builtIn(QStringLiteral("SIM"));
    QByteArray expected;
    QObject::connect(&builtIn.ports.virtualPrinter(), &VirtualPrinter::printed,
                     &builtIn.ports.virtualPrinter(),
                     [&expected](const QByteArray &raw) { expected += raw; });
    builtIn.core.terminal.input().fileName = script;
    QVERIFY(builtIn.core.session.SendScript_Click());
    // A reference with real content, so that the comparison below cannot pass on two empty
    // results.
    QVERIFY(expected.size() > 100);

    QTemporaryDir dir;
    const QString paper = dir.filePath(QStringLiteral("paper"));
    SimProgram sim(simArguments(QStringLiteral("0"), paper));
    SystemPortTerminal f(QStringLiteral("tcp://") + sim.path);
    f.core.terminal.input().fileName = script;
    QVERIFY(f.core.session.SendScript_Click());
    QVERIFY(f.op.texts().isEmpty());
    // The paper is polled until it holds as many bytes as the built-in printer printed.
    QCOMPARE(paperOnceItHolds(paper, expected.size()), expected);
    QCOMPARE(f.transcript, builtIn.transcript);
    QVERIFY(sim.quit());
}

void tst_NetworkPrinter::macrosAreRecordedAndPlayed()
{
    QTemporaryDir dir;
    const QString paper = dir.filePath(QStringLiteral("paper"));
    SimProgram sim(simArguments(QStringLiteral("0"), paper));
    SystemPortTerminal f(QStringLiteral("tcp://") + sim.path);
    Session &session = f.core.session;
    // Entering macro mode talks to the printer; if it fails, the operator's texts explain why.
    session.DoMacros_Click();
    QVERIFY2(f.core.terminal.lease().macroMode(), qPrintable(f.op.texts().join(QLatin1Char('\n'))));
    MacroManager &m = session.macros().manager();

    // The first Record click starts recording and the second stops it, so only the Hello command
    // is recorded.
    session.macroOperation(&MacroManager::MacroRecord_Click);
    f.core.terminal.input().commandLine = QStringLiteral("Hello<10>");
    QVERIFY(session.SendCommand_Click());
    session.macroOperation(&MacroManager::MacroRecord_Click);
    // The printer's listing, read back over the connection: recorded silently.
    QCOMPARE(m.controls().macroStatus, QStringLiteral("6      U      Demo\n"));

    // Playing the macro prints "Hello" and a newline, 6 bytes in all, and must raise no message.
    session.macroOperation(&MacroManager::MacroPlay_Click);
    QCOMPARE(paperOnceItHolds(paper, 6), QByteArray("Hello\n"));
    QVERIFY(f.op.texts().isEmpty());
    QVERIFY(sim.quit());
}

void tst_NetworkPrinter::thePrinterClosingTheConnectionMidScriptAsksOnce_data()
{
    QTest::addColumn<bool>("goOn");
    QTest::newRow("OK goes on with the printer back on the same port") << true;
    QTest::newRow("Cancel ends the run; Auto Reconnect reaches the printer back") << false;
}

// The script has four lines, each followed by a WAIT of 10, and each WAIT calls pacer.onSleep. On
// the first call the test waits for AAAA on the first paper and then drops that simulator. The
// next write finds the connection closed and asks the operator once. With OK, onMessage starts a
// new simulator on the same address, and the run goes on with BBBB.
void tst_NetworkPrinter::thePrinterClosingTheConnectionMidScriptAsksOnce()
{
    QFETCH(bool, goOn);
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("lines.dmo"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("AAAA{WAIT:10}\r\nBBBB{WAIT:10}\r\nCCCC{WAIT:10}\r\nDDDD{WAIT:10}\r\n");
    file.close();
    const QString firstPaper = dir.filePath(QStringLiteral("first"));
    const QString secondPaper = dir.filePath(QStringLiteral("second"));

    // The address the system gave is kept, so that a restart listens on exactly that port.
    auto first = std::make_unique<SimProgram>(simArguments(QStringLiteral("0"), firstPaper));
    const QString address = first->path;
    QVERIFY2(address.startsWith(QLatin1String("127.0.0.1:")), qPrintable(address));
    std::unique_ptr<SimProgram> back;
    const auto restart = [&] {
        // A second paper file, so that it holds only what was sent after the loss.
        back = std::make_unique<SimProgram>(simArguments(address, secondPaper));
    };

    SystemPortTerminal f(QStringLiteral("tcp://") + address);
    f.core.terminal.lease().setAutoReconnect(true);
    f.core.terminal.input().fileName = script;
    QByteArray beforeLoss;
    // The printer goes away during the first WAIT, once AAAA has been printed.
    f.pacer.onSleep = [&](int) {
        if (beforeLoss.isEmpty()) {
            beforeLoss = paperOnceItHolds(firstPaper, 4);
            // Dropping the SimProgram is where the printer goes away; the check on beforeLoss
            // keeps this to the first WAIT only.
            first.reset();
        }
    };
    f.op.onMessage = [&](const TestOperator::Shown &) {
        if (goOn)
            restart();
    };
    // Exactly one answer is queued, because exactly one question is expected.
    f.op.answers = {goOn ? Operator::Answer::Ok : Operator::Answer::Cancel};
    QVERIFY(f.core.session.SendScript_Click());

    QCOMPARE(beforeLoss, QByteArray("AAAA"));
    QCOMPARE(f.op.texts(), QStringList{"Unable to output data. Press OK to continue."});
    const QString cause =
        QStringLiteral("** Port tcp://%1: the printer at %1 closed the connection **").arg(address);
    QVERIFY2(f.transcript.contains(cause), qPrintable(f.transcript));
    // The cause of the loss is reported only once.
    QCOMPARE(f.transcript.count(QStringLiteral("** Port ")), 1);
    if (goOn) {
        // Nothing lost, nothing twice.
        QVERIFY(back && !back->path.isEmpty());
        QCOMPARE(paperOnceItHolds(secondPaper, 12), QByteArray("BBBBCCCCDDDD"));
        // All four waits ran, including the one during which the printer went away.
        QCOMPARE(f.pacer.sleeps.count(10), 4);
    } else {
        // The run ended at the question; the next operation connects to the printer back.
        QCOMPARE(f.pacer.sleeps.count(10), 1);
        // The restart happens after the run. Auto Reconnect, set above, lets the next Send Command
        // reach the new printer.
        restart();
        QVERIFY2(back->path == address, qPrintable(back->path));
        f.core.terminal.input().commandLine = QStringLiteral("XY");
        QVERIFY(f.core.session.SendCommand_Click());
        QCOMPARE(paperOnceItHolds(secondPaper, 2), QByteArray("XY"));
        // Still only the one message: the reconnect asked nothing.
        QCOMPARE(f.op.texts().size(), 1);
    }
    QVERIFY(!f.core.session.busy());
    // back is set in both branches, by onMessage or by the restart above.
    QVERIFY(back->quit());
}

QTEST_GUILESS_MAIN(tst_NetworkPrinter)
#include "tst_networkprinter.moc"
