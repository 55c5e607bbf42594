/*
 * These tests cover Session's script operations through TestTerminal: Send Script with its
 * history, its refusals and its handling of the port, and also the file dialog, the Loop button
 * and stopping. init gives each test function a new temporary directory, and write puts fixture
 * files into it and returns their paths. Each test sets the input boxes, clicks, and then checks
 * the operator's messages, the test line's opens, calls and received bytes, the lease state and
 * the transcript. Several tests hook the pacer or line callbacks to act partway through a run, for
 * example stopping it, clicking again or sampling the button state.
 */
#include "script/ScriptRunner.h"
#include "script/ScriptState.h"
#include "support/SystemErrors.h"
#include "support/TestTerminal.h"
#include "terminal/CommandSender.h"

#include <cerrno>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The script runner: the file dialog, Send Script with its history and port handling, the
// refusals, and the Loop button's cycle.
class tst_ScriptRunner : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this before each test function; replacing m_dir deletes the previous directory
    // and its files.
    void init();
    void historyHoldsEachNameOnceMostRecentFirst();
    void anEmptyNameIsRefused();
    void aRunThatCannotStartTouchesNothing_data();
    void aRunThatCannotStartTouchesNothing();
    void aFileThatFailsWhileReadStopsTheRun_data();
    void aFileThatFailsWhileReadStopsTheRun();
    void aRunPreparesThePortAndDisablesTheButtons();
    void macroModeLeavesThePortAlone();
    void fileDialogKeepsItsLastName();
    void sendScriptIsIgnoredWhileSendDataWaits();
    void loopRunsUntilBreakAndFinishesThePass();
    void aStoppedLoopsAnswerIsNotShownWithTheNextOne_data();
    void aStoppedLoopsAnswerIsNotShownWithTheNextOne();
    void theEchoIsTheSameForEveryPacketSize();

private:
    // A failed fixture write ends the test program with qFatal, since the path is returned and
    // QVERIFY cannot be used here.
    QString write(const QString &name, const QByteArray &bytes);
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_ScriptRunner::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString tst_ScriptRunner::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

void tst_ScriptRunner::historyHoldsEachNameOnceMostRecentFirst()
{
    const QString a = write(QStringLiteral("A.DMO"), "a");
    const QString b = write(QStringLiteral("B.DMO"), "b");
    const QString lower = write(QStringLiteral("a.dmo"), "l");
    TestTerminal t;
    // A, B, A, a: the second A moves to the front rather than being added again, and a.dmo differs
    // only in case yet is kept as its own entry, giving {a.dmo, A, B}.
    for (const QString &name : {a, b, a, lower}) {
        t.terminal.input().fileName = name;
        t.session.SendScript_Click();
    }
    QCOMPARE(t.terminal.controls().scriptHistory, QStringList({lower, a, b}));
    QCOMPARE(t.terminal.controls().fileName, lower);
    // Each file is one byte with no line end, and each run sends it: a, b, a, l.
    QCOMPARE(t.line().received, QByteArray("abal"));
}

void tst_ScriptRunner::anEmptyNameIsRefused()
{
    TestTerminal t;
    QSignalSpy focus(&t.terminal, &Terminal::focusScriptFile);
    t.session.SendScript_Click();
    QCOMPARE(t.op.texts(), QStringList{"You must select a Script File."});
    // The refusal offers only OK; focus goes to the script box, the port is never opened and
    // nothing is recorded.
    QCOMPARE(t.op.shown.first().buttons, Operator::Buttons::Ok);
    QCOMPARE(focus.count(), 1);
    QCOMPARE(t.line().opens, 0);
    QVERIFY(t.transcript.isEmpty());
    QVERIFY(t.terminal.controls().scriptHistory.isEmpty());
}

void tst_ScriptRunner::aRunThatCannotStartTouchesNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("packSize");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file")
        << "missing.dmo"
        << "20"
        << "Cannot read script file $DIR/missing.dmo: " + systemError(ENOENT) +
               ". Press OK to continue";
    // The letter O in "2O" makes the packet size fail to parse.
    QTest::newRow("packet size not a number")
        << "S.DMO"
        << "2O"
        << "Packet Size \"2O\" is not a number from -32768 to 32767. Press OK to continue";
    QTest::newRow("packet size out of range")
        << "S.DMO"
        << "40000"
        << "Packet Size \"40000\" is not a number from -32768 to 32767. Press OK to continue";
    QTest::newRow("packet size empty")
        << "S.DMO"
        << ""
        << "Packet Size \"\" is not a number from -32768 to 32767. Press OK to continue";
}

void tst_ScriptRunner::aRunThatCannotStartTouchesNothing()
{
    QFETCH(QString, file);
    QFETCH(QString, packSize);
    QFETCH(QString, message);
    write(QStringLiteral("S.DMO"), "AB\r\n");
    TestTerminal t;
    t.terminal.input().fileName = m_dir->filePath(file);
    t.terminal.input().packSize = packSize;
    t.session.SendScript_Click();
    QStringList texts = t.op.texts();
    texts.replaceInStrings(m_dir->path(), QStringLiteral("$DIR"));
    QCOMPARE(texts, QStringList{message});
    QCOMPARE(t.line().opens, 0);
    QVERIFY(t.transcript.isEmpty());
    QVERIFY(t.terminal.controls().sendCommandEnabled);
    // Only the missing file counts as unreadable; in the packet-size rows the file exists.
    QCOMPARE(t.session.scripts().unreadableFiles(), file == "missing.dmo" ? 1 : 0);
}

void tst_ScriptRunner::aFileThatFailsWhileReadStopsTheRun_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QString>("message");
    // FAIL.DMO and FAIL.PRN are links to /proc/self/mem, whose first byte cannot be read (an
    // I/O error). DO.DMO and GRAPHIC.DMO name them from a script; what the printer receives
    // before the failure is all it receives: the rest of every run in the chain is not sent.
    const QString ioError = systemError(EIO);
    QTest::newRow("print file") << "FAIL.PRN" << QByteArray()
                                << "Cannot read script file $DIR/FAIL.PRN to its end: " + ioError +
                                       ". The run was stopped. Press OK to continue";
    QTest::newRow("script") << "FAIL.DMO" << QByteArray()
                            << "Cannot read script file $DIR/FAIL.DMO to its end: " + ioError +
                                   ". The run was stopped. Press OK to continue";
    QTest::newRow("nested DO")
        << "DO.DMO" << QByteArray("ab")
        << "Cannot read script file $DIR/FAIL.DMO to its end: " + ioError +
               ". The run was stopped. Press OK to continue";
    QTest::newRow("GRAPHIC")
        << "GRAPHIC.DMO" << QByteArray("ab")
        << "Cannot read graphic file $DIR/FAIL.PRN to its end: " + ioError +
               ". The run was stopped. Press OK to continue";
}

void tst_ScriptRunner::aFileThatFailsWhileReadStopsTheRun()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, received);
    QFETCH(QString, message);
    for (const char *name : {"FAIL.DMO", "FAIL.PRN"}) {
        // Reading /proc/self/mem at offset zero fails with EIO; the two names let the rows reach
        // that failure as a script and as a print file.
        const QString link = m_dir->filePath(QLatin1String(name));
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), link));
    }
    write(QStringLiteral("DO.DMO"), "ab{DO:FAIL.DMO}cd\r\nef\r\n");
    write(QStringLiteral("GRAPHIC.DMO"), "ab{GRAPHIC:FAIL.PRN}cd\r\nef\r\n");
    TestTerminal t;
    t.terminal.input().fileName = m_dir->filePath(file);
    t.session.SendScript_Click();
    QStringList texts = t.op.texts();
    texts.replaceInStrings(m_dir->path(), QStringLiteral("$DIR"));
    QCOMPARE(texts, QStringList{message});
    // Only bytes written before the failure reach the line: ab in the nested rows, nothing when
    // the top file fails.
    QCOMPARE(t.line().received, received);
    QCOMPARE(t.session.scripts().filesCut(), 1);
    // The run is over: the buttons are back and the port is free for the next operation.
    QVERIFY(t.terminal.controls().sendCommandEnabled);
    QVERIFY(t.terminal.lease().idle());
}

void tst_ScriptRunner::aRunPreparesThePortAndDisablesTheButtons()
{
    // WAIT:10 gives a sleep in the middle of the run where onSleep samples the buttons and the
    // lease.
    const QString path = write(QStringLiteral("R.DMO"), "A{WAIT:10}B\r\n");
    TestTerminal t;
    t.terminal.input().fileName = path;
    QSignalSpy focus(&t.terminal, &Terminal::focusInteractive);
    bool disabledDuringRun = false;
    bool idleDuringRun = true;
    t.pacer.onSleep = [&](int) {
        disabledDuringRun =
            !t.terminal.controls().sendCommandEnabled && !t.terminal.controls().getrespEnabled;
        idleDuringRun = t.terminal.lease().idle();
    };
    t.session.SendScript_Click();
    QVERIFY(disabledDuringRun);
    QVERIFY(!idleDuringRun);
    QVERIFY(t.terminal.controls().sendCommandEnabled);
    QVERIFY(t.terminal.controls().getrespEnabled);
    QVERIFY(t.terminal.lease().idle());
    QCOMPARE(focus.count(), 1);
    // One pacer restart per run.
    QCOMPARE(t.pacer.restarts, 1);
    QCOMPARE(t.line().calls.mid(0, 2),
             QStringList({"open baud=19200 parity=N data=8 stop=1", "flow 2"}));
    QCOMPARE(t.transcript, QStringLiteral("\r\nAB"));
}

void tst_ScriptRunner::macroModeLeavesThePortAlone()
{
    const QString path = write(QStringLiteral("M.DMO"), "AB\r\n");
    TestTerminal t;
    // Prepares the port and enters macro mode before the click, as a macro session would.
    t.terminal.lease().preparePort();
    t.terminal.lease().enterMacroMode();
    const int opens = t.line().opens;
    t.terminal.input().fileName = path;
    t.session.SendScript_Click();
    // The run uses the port already open, with no new open, and leaves the lease busy afterwards.
    QCOMPARE(t.line().opens, opens);
    QVERIFY(!t.terminal.lease().idle());
    QCOMPARE(t.line().received, QByteArray("AB"));
}

void tst_ScriptRunner::fileDialogKeepsItsLastName()
{
    TestTerminal t;
    QSignalSpy focus(&t.terminal, &Terminal::focusInteractive);
    // Each nullopt is a cancelled dialog. A cancel sets the box to the last name the dialog gave:
    // empty at first, then "/demo/first.dmo", in place of the typed name.
    t.op.files = {std::nullopt, QStringLiteral("/demo/first.dmo"), std::nullopt};
    t.terminal.input().fileName = QStringLiteral("typed.dmo");
    t.session.GetFileName_Click();
    QCOMPARE(t.terminal.controls().fileName, QString());
    t.session.GetFileName_Click();
    QCOMPARE(t.terminal.controls().fileName, QStringLiteral("/demo/first.dmo"));
    t.terminal.input().fileName = QStringLiteral("typed.dmo");
    t.session.GetFileName_Click();
    QCOMPARE(t.terminal.controls().fileName, QStringLiteral("/demo/first.dmo"));
    QCOMPARE(focus.count(), 3);
    const Operator::FileRequest &request = t.op.requests.first();
    QCOMPARE(request.title, QStringLiteral("Open Demo File"));
    QCOMPARE(request.filter, QStringLiteral("(*.dmo;*.prn)|*.dmo;*.prn|(*.prn)|*.prn|(*.*)|*.*"));
    // The third request opens with the last chosen name filled in.
    QCOMPARE(t.op.requests.at(2).fileName, QStringLiteral("/demo/first.dmo"));
}

void tst_ScriptRunner::sendScriptIsIgnoredWhileSendDataWaits()
{
    const QString outer = write(QStringLiteral("O.DMO"), "ABC\r\n");
    const QString other = write(QStringLiteral("X.DMO"), "XYZ\r\n");
    TestTerminal t;
    // Packet size 3 with "ABC" fills one packet exactly; the line refuses it, so the run waits
    // inside sending.
    t.terminal.input().packSize = QStringLiteral("3");
    t.terminal.input().fileName = outer;
    t.line().acceptPerWrite = 0;
    t.pacer.onEvents = [&](int) {
        // Event passes outside a send are ignored; the click is made only while the packet waits.
        if (!t.terminal.commands().sending())
            return;
        // A click on Send Script while the printer refuses the packet.
        t.terminal.input().fileName = other;
        t.session.SendScript_Click();
        t.terminal.input().fileName = outer;
        // Restoring the box and letting the line take bytes lets the first run finish; the second
        // click must have left no trace.
        t.line().acceptPerWrite = -1;
    };
    t.session.SendScript_Click();
    QCOMPARE(t.line().received, QByteArray("ABC"));
    QCOMPARE(t.terminal.controls().scriptHistory, QStringList{outer});
}

void tst_ScriptRunner::loopRunsUntilBreakAndFinishesThePass()
{
    TestTerminal t;
    t.terminal.input().commandLine = QStringLiteral("A");
    // With autoQuery off, each pass writes the command and reads, with no separate query.
    t.terminal.input().autoQuery = false;
    QStringList order;
    t.pacer.onSleep = [&](int ms) { order.append(QStringLiteral("sleep %1").arg(ms)); };
    t.line().onWrite = [&](const QByteArray &bytes) {
        order.append(QStringLiteral("write ") + QString::fromLatin1(bytes));
    };
    t.line().onEmptyRead = [&] { order.append(QStringLiteral("read")); };
    int passes = 0;
    t.pacer.onEvents = [&](int) {
        // The Loop's own event pass comes right after its 200 ms sleep.
        if (order.isEmpty() || order.last() != QStringLiteral("sleep 200"))
            return;
        // Break is clicked in the second pass's event pass; that pass still sleeps and reads
        // before the Loop ends.
        if (++passes == 2)
            t.session.DoBreak_Click();
    };
    t.session.LoopButton_Click();
    QVERIFY(!t.session.scripts().state().loopActive());
    // Afterwards Break is what the port allows again: not a serial port, no line break.
    QVERIFY(!t.terminal.controls().breakEnabled);
    QCOMPARE(order, QStringList({"write A", "sleep 200", "read", "write A", "sleep 200",
                                 "sleep 1000", "read"}));
}

void tst_ScriptRunner::aStoppedLoopsAnswerIsNotShownWithTheNextOne_data()
{
    // Where Escape stops the Loop: between the pass's send and its read, or in the middle of
    // its read (the answer comes a byte at a time).
    QTest::addColumn<bool>("duringRead");
    QTest::newRow("before the pass's read") << false;
    QTest::newRow("during the pass's read") << true;
}

void tst_ScriptRunner::aStoppedLoopsAnswerIsNotShownWithTheNextOne()
{
    QFETCH(bool, duringRead);
    TestTerminal t;
    t.terminal.input().commandLine = QStringLiteral("A");
    t.terminal.input().autoQuery = false;
    // The printer answers every command with ACK BS.
    t.line().onWrite = [&](const QByteArray &) { t.line().pending += "\x06\x08"; };
    if (duringRead)
        t.line().readLimit = 1;
    bool stopped = false;
    t.pacer.onEvents = [&](int) {
        const bool stopNow =
            duringRead ? t.line().pending.size() == 1 : t.line().pending.size() == 2;
        // Stops only on the second pass, and only once.
        if (t.line().writes.size() == 2 && stopNow && !stopped)
            stopped = t.session.stop();
    };
    QVERIFY(t.session.LoopButton_Click());
    QVERIFY(stopped);
    QCOMPARE(t.line().writes.size(), 2);
    QVERIFY(t.transcript.endsWith(QStringLiteral("** Stopped by the operator **\r\n")));
    // Cleared so that the next command is not stopped.
    t.pacer.onEvents = nullptr;

    // The next command's answer is its own, and so is the next Get Response's: nothing.
    t.transcript.clear();
    t.terminal.input().commandLine = QStringLiteral("B");
    t.terminal.input().autoQuery = true;
    QVERIFY(t.session.SendCommand_Click());
    // Two A's from the Loop's passes, then B.
    QCOMPARE(t.line().received, QByteArray("AAB"));
    // Only B's own ACK BS is shown; what the stopped pass left unread is not mixed in.
    QCOMPARE(t.transcript, QStringLiteral("\r\nB\r\n[ACK][BS]\r\n**Cover is Closed**\r\n"));
    t.transcript.clear();
    QVERIFY(t.session.Getresp_Click());
    QCOMPARE(t.transcript, QStringLiteral("\r\n** No Responce**\r\n"));
}

// The echo reaches the transcript a packet at a time; however the bytes are cut into packets,
// the transcript and the log read the same, and a line is not shown byte by byte.
void tst_ScriptRunner::theEchoIsTheSameForEveryPacketSize()
{
    // Mixes plain text with a number group, a \n and a byte above 127, so packets of every size
    // cut through them.
    const QByteArray line = "The quick brown fox <27>@ jumps\\n over <200> the lazy dog\r\n";
    const QString script =
        write(QStringLiteral("E.DMO"), line + "{WAIT:5}second [ESC]E<1> line\r\n" + line);
    QString reference;
    // From 1 byte a packet to more than the whole script.
    for (const char *packetSize : {"1", "2", "7", "20", "4096"}) {
        const QString logPath = m_dir->filePath(QStringLiteral("echo%1.log").arg(packetSize));
        TestTerminal t;
        QVERIFY(!t.terminal.log().open(logPath));
        t.terminal.input().packSize = QString::fromLatin1(packetSize);
        t.terminal.input().fileName = script;
        int texts = 0;
        connect(&t.terminal, &Terminal::transcriptAppended, this, [&texts] { ++texts; });
        QVERIFY(t.session.SendScript_Click());
        t.terminal.log().close();

        QVERIFY(t.transcript.contains(QStringLiteral("The quick brown fox [ESC]@ jumps\r\n over "
                                                     "< 200> the lazy dog")));
        // The first packet size sets the transcript the others must match.
        if (reference.isEmpty())
            reference = t.transcript;
        QCOMPARE(t.transcript, reference);
        QFile log(logPath);
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The log is byte for byte the transcript in Latin-1.
        QCOMPARE(log.readAll(), t.transcript.toLatin1());
        const int packets = int(t.line().writes.size());
        // Echo arrives in whole packets: at most one transcript append per packet, plus a few
        // more.
        QVERIFY2(texts <= packets + 4,
                 qPrintable(QStringLiteral("%1 texts for %2 packets").arg(texts).arg(packets)));
    }
}

QTEST_GUILESS_MAIN(tst_ScriptRunner)
#include "tst_scriptrunner.moc"
