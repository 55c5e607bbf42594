/*
 * Tests the sending side of the terminal against a scripted line whose acceptPerWrite sets how
 * many bytes each write takes. The cases cover Send_Data's write loop, with its 100 ms paced
 * retries and OK/Cancel boxes, and the bytes kept in OutBuf after a give-up, which the next
 * command drops. They also cover the transcript note for a packet taken in part, clicks ignored
 * while a send runs, the command history, the echo and the refusal of lines that do not fit
 * Latin-1. The rest checks Auto Query's close-then-read, macro mode's held port and single
 * keystrokes. Each case builds a fresh TestTerminal, acts through its session and compares the
 * recorded line calls, the transcript, the pacer and the operator's boxes.
 */
#include "support/TestTerminal.h"
#include "terminal/CommandSender.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Send Command, the output buffer's writer and the Interactive box's keys.
class tst_SendCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sendDataAsksForMoreOnlyWhenWritesFail();
    void sendDataRetriesUntilTheOperatorGivesUp_data();
    void sendDataRetriesUntilTheOperatorGivesUp();
    void twentyTriesTakeTwoSecondsHoweverLongAWriteWaits_data();
    void twentyTriesTakeTwoSecondsHoweverLongAWriteWaits();
    void theNextCommandDropsBytesGivenUpOn();
    void aPacketTakenInPartIsToldOnTheTranscript_data();
    void aPacketTakenInPartIsToldOnTheTranscript();
    void aClickDuringASendIsIgnored_data();
    void aClickDuringASendIsIgnored();
    void historyKeepsOneEntryPerLineMostRecentFirst();
    void echoesWhatIsSent_data();
    void echoesWhatIsSent();
    void aCharacterTheCodePageCannotCarryRefusesTheLine_data();
    void aCharacterTheCodePageCannotCarryRefusesTheLine();
    void aRefusedLineEndsLoop();
    void autoQueryClosesThePortAndReadsTheAnswer();
    void anEmptyLineOnlyQueries_data();
    void anEmptyLineOnlyQueries();
    void macroModeLeavesThePortToTheMacros_data();
    void macroModeLeavesThePortToTheMacros();
    void keysGoOutAtOnce_data();
    void keysGoOutAtOnce();
};

namespace {

// The text of the box shown after a run of failed writes.
const QString unableToOutput = QStringLiteral("Unable to output data. Press OK to continue.");

// Bytes requested by every write call, in order.
QList<int> requestedSizes(const ScriptedLine &line)
{
    QList<int> sizes;
    for (const QString &call : line.calls)
        if (call.startsWith(QLatin1String("write ")))
            sizes.append(int(call.size() - 6) / 2);
    return sizes;
}

// Sets the command line and clicks Send Command, ignoring what the click returns.
void sendLine(TestTerminal &t, const QString &line)
{
    t.terminal.input().commandLine = line;
    t.session.SendCommand_Click();
}

} // namespace

void tst_SendCommand::sendDataAsksForMoreOnlyWhenWritesFail()
{
    TestTerminal t;
    t.terminal.lease().preparePort();
    // Each write takes at most 3 bytes. Each write asks for all that is left, so the requests run
    // 10, 7, 4, 1. A write that takes something is not a failed try, so there is no sleep and no
    // box.
    t.line().acceptPerWrite = 3;
    const QByteArray left = t.terminal.commands().Send_Data("0123456789");
    QCOMPARE(requestedSizes(t.line()), QList<int>({10, 7, 4, 1}));
    QCOMPARE(t.line().received, QByteArray("0123456789"));
    QVERIFY(left.isEmpty());
    QVERIFY(t.pacer.sleeps.isEmpty());
    QVERIFY(t.op.shown.isEmpty());
    QCOMPARE(t.terminal.commands().cancelledOutputs(), 0);
}

// Cancel after 20 failed writes keeps ABC unsent, and each OK allows 20 more tries. In the
// recovery row the box lets the line take everything, so the 21st write sends ABC and nothing is
// counted as cancelled.
void tst_SendCommand::sendDataRetriesUntilTheOperatorGivesUp_data()
{
    QTest::addColumn<QList<Operator::Answer>>("answers");
    QTest::addColumn<bool>("recoverOnOk");
    QTest::addColumn<int>("writes");
    QTest::addColumn<QByteArray>("left");
    using A = Operator::Answer;
    QTest::newRow("Cancel keeps the bytes")
        << QList<A>{A::Cancel} << false << 20 << QByteArray("ABC");
    QTest::newRow("OK tries 20 more")
        << QList<A>{A::Ok, A::Cancel} << false << 40 << QByteArray("ABC");
    QTest::newRow("OK after the printer recovers") << QList<A>{A::Ok} << true << 21 << QByteArray();
}

void tst_SendCommand::sendDataRetriesUntilTheOperatorGivesUp()
{
    QFETCH(QList<Operator::Answer>, answers);
    QFETCH(bool, recoverOnOk);
    QFETCH(int, writes);
    QFETCH(QByteArray, left);
    TestTerminal t;
    t.terminal.lease().preparePort();
    t.line().acceptPerWrite = 0;
    t.op.answers = answers;
    if (recoverOnOk)
        t.op.onMessage = [&](const TestOperator::Shown &) { t.line().acceptPerWrite = -1; };
    const QByteArray notSent = t.terminal.commands().Send_Data("ABC");

    QCOMPARE(requestedSizes(t.line()).size(), writes);
    // The operator consumes one answer per box, so the box count is the length of the answer list.
    const int boxes = int(answers.size());
    QCOMPARE(t.op.texts(), QStringList(boxes, unableToOutput));
    QCOMPARE(t.op.shown.first().buttons, Operator::Buttons::OkCancel);
    QCOMPARE(t.op.shown.first().icon, Operator::Icon::None);
    // 100 ms between tries, with an event pass before each sleep (and one more as the
    // transcript tells what was given up).
    QCOMPARE(t.pacer.sleeps, QList<int>(boxes * 20, 100));
    QCOMPARE(t.pacer.eventPasses, boxes * 20 + (left.isEmpty() ? 0 : 1));
    QCOMPARE(notSent, left);
    // Only a give-up counts as a cancelled output; a recovery after OK does not.
    QCOMPARE(t.terminal.commands().cancelledOutputs(), left.isEmpty() ? 0 : 1);
    QCOMPARE(t.line().received, left.isEmpty() ? QByteArray("ABC") : QByteArray());
}

// waitInWrite is clock time spent inside each write. elapsedMs is the clock when the first box
// appears, or when Send_Data returns if no box is shown. The 2000 ms holds whether a write waits
// 0, 30 or 100 ms, so time spent in the write counts toward the 100 ms between tries.
void tst_SendCommand::twentyTriesTakeTwoSecondsHoweverLongAWriteWaits_data()
{
    QTest::addColumn<int>("waitInWrite");
    QTest::addColumn<qint64>("acceptPerWrite");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::newRow("refused at once") << 0 << qint64(0) << 1 << qint64(2000);
    QTest::newRow("waits 30 ms for room") << 30 << qint64(0) << 1 << qint64(2000);
    QTest::newRow("waits 100 ms for room") << 100 << qint64(0) << 1 << qint64(2000);
    // A flow-controlled line that is merely slow costs no tries.
    QTest::newRow("slow line, a byte per 100 ms") << 100 << qint64(1) << 0 << qint64(300);
}

void tst_SendCommand::twentyTriesTakeTwoSecondsHoweverLongAWriteWaits()
{
    QFETCH(int, waitInWrite);
    QFETCH(qint64, acceptPerWrite);
    QFETCH(int, boxes);
    QFETCH(qint64, elapsedMs);
    TestTerminal t;
    t.terminal.lease().preparePort();
    t.line().acceptPerWrite = acceptPerWrite;
    // The serial line waits for room inside its write before it reports what it took.
    t.line().onWrite = [&](const QByteArray &) { t.pacer.advance(waitInWrite); };
    QList<qint64> askedAt;
    t.op.answers = {Operator::Answer::Cancel};
    t.op.onMessage = [&](const TestOperator::Shown &) { askedAt.append(t.pacer.elapsedMs); };
    const QByteArray left = t.terminal.commands().Send_Data("ABC");
    QCOMPARE(askedAt.size(), boxes);
    // With no box, the total time of the send is checked instead.
    QCOMPARE(boxes ? askedAt.first() : t.pacer.elapsedMs, elapsedMs);
    if (boxes)
        QCOMPARE(requestedSizes(t.line()).size(), 20);
    QCOMPARE(left, boxes ? QByteArray("ABC") : QByteArray());
}

void tst_SendCommand::theNextCommandDropsBytesGivenUpOn()
{
    TestTerminal t;
    // Auto Query is off so the test sees only the writes, with no read after them.
    t.terminal.input().autoQuery = false;
    t.line().acceptPerWrite = 0;
    t.op.answers = {Operator::Answer::Cancel};
    // Cancel leaves OLD in the output buffer.
    sendLine(t, QStringLiteral("OLD"));
    QCOMPARE(t.terminal.commands().OutBuf(), QByteArray("OLD"));
    t.line().acceptPerWrite = -1;
    // The next command replaces the kept bytes rather than sending them first, so only NEW reaches
    // the line and the buffer ends empty.
    sendLine(t, QStringLiteral("NEW"));
    QCOMPARE(t.line().received, QByteArray("NEW"));
    QVERIFY(t.terminal.commands().OutBuf().isEmpty());
}

void tst_SendCommand::aPacketTakenInPartIsToldOnTheTranscript_data()
{
    // With script empty the text is the command line. Otherwise the script is written to a file
    // named by text: .dmo rows go as a script, sent in packets of 4, and .prn rows go as a print
    // file block.
    QTest::addColumn<QString>("script"); // empty: the text is a command line
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("takes"); // bytes the port takes before it takes no more
    QTest::addColumn<QList<Operator::Answer>>("answers");
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QString>("transcript");
    using A = Operator::Answer;
    // "ABC[LF]EFG" is 7 bytes. Three are taken and the note names the four left, in echo form.
    QTest::newRow("command line, 3 of 7 taken")
        << "" << "ABC[LF]EFG" << 3 << QList<A>{A::Cancel} << QByteArray("ABC")
        << "\r\nABC[LF]\r\nEFG\r\n** Output given up: 3 of 7 bytes were taken, 4 not sent: "
           "[LF]EFG **\r\n";
    // "<200>" is one byte, so the line is 3 bytes. The byte is written with a space as "< 200>"
    // both in the echo and in the note.
    QTest::newRow("command line, none taken")
        << "" << "<200>AB" << 0 << QList<A>{A::Cancel} << QByteArray()
        << "\r\n< 200>AB\r\n** Output given up: 0 of 3 bytes were taken, 3 not sent: < 200>AB "
           "**\r\n";
    // Of the 39 bytes not sent, the note shows the first 32 and then "...".
    QTest::newRow("command line, a long rest shows its start")
        << "" << QString(40, u'x') << 1 << QList<A>{A::Cancel} << QByteArray("x")
        << "\r\n" + QString(40, u'x') + "\r\n** Output given up: 1 of 40 bytes were taken, 39 not "
           "sent: " + QString(32, u'x') + "... **\r\n";
    // After OK the rest goes, and no note is written.
    QTest::newRow("command line, OK and the rest goes")
        << "" << "ABCDEFG" << 3 << QList<A>{A::Ok} << QByteArray("ABCDEFG") << "\r\nABCDEFG";
    // Packets of 4: the first goes whole, the second in part. The character that fills a
    // packet is echoed once the packet has gone, so the echo shows D after ABC and no H.
    QTest::newRow("script packet, 2 of 4 taken")
        << "ABCDEFGHIJ\r\n" << "t.dmo" << 6 << QList<A>{A::Cancel} << QByteArray("ABCDEF")
        << "\r\nABCDEFG\r\n** Output given up: 2 of 4 bytes were taken, 2 not sent: GH **\r\n";
    // The print file's 12 bytes form one block that is not echoed; the note lists the 7 untaken
    // bytes, CR and LF included.
    QTest::newRow("print file block, 5 of 12 taken")
        << "ABCDEFGHIJ\r\n" << "t.prn" << 5 << QList<A>{A::Cancel} << QByteArray("ABCDE")
        << "\r\n\r\n** Output given up: 5 of 12 bytes were taken, 7 not sent: FGHIJ[CR][LF] **\r\n";
}

void tst_SendCommand::aPacketTakenInPartIsToldOnTheTranscript()
{
    QFETCH(QString, script);
    QFETCH(QString, text);
    QFETCH(int, takes);
    QFETCH(QList<Operator::Answer>, answers);
    QFETCH(QByteArray, received);
    QFETCH(QString, transcript);
    TestTerminal t;
    t.terminal.input().autoQuery = false;
    // Packets of 4 bytes, which the script row relies on.
    t.terminal.input().packSize = QStringLiteral("4");
    // The port takes so many bytes in all, then nothing; an OK lets it take the rest.
    qint64 budget = takes;
    t.line().acceptPerWrite = budget;
    t.line().onWrite = [&](const QByteArray &bytes) {
        budget -= bytes.size();
        t.line().acceptPerWrite = budget;
    };
    t.op.onMessage = [&](const TestOperator::Shown &) { budget = 1000; };
    t.op.answers = answers;
    QTemporaryDir dir;
    // The temporary directory outlives both branches, so the script file stays in place until the
    // click is done.
    if (script.isEmpty()) {
        sendLine(t, text);
    } else {
        const QString path = dir.filePath(text);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(script.toLatin1());
        file.close();
        t.terminal.input().fileName = path;
        t.session.SendScript_Click();
    }
    QCOMPARE(t.line().received, received);
    QCOMPARE(t.transcript, transcript);
    // One box per answer given.
    QCOMPARE(t.op.texts(), QStringList(answers.size(), unableToOutput));
}

void tst_SendCommand::aClickDuringASendIsIgnored_data()
{
    QTest::addColumn<bool>("duringTries");
    QTest::newRow("between write tries") << true;
    QTest::newRow("while the line is echoed") << false;
}

// The pacer's event hook fires once. It fires either after a write has been tried (the write is
// refused) or before any write (while AB is echoed). It then clicks Send Command again with XY and
// presses a key. The click must be ignored: no XY echo, no history entry, no box. The key goes out
// at once, ahead of AB.
void tst_SendCommand::aClickDuringASendIsIgnored()
{
    QFETCH(bool, duringTries);
    TestTerminal t;
    t.terminal.input().autoQuery = false;
    t.line().acceptPerWrite = duringTries ? 0 : -1;
    bool clicked = false;
    t.pacer.onEvents = [&](int) {
        const bool writing = !t.line().calls.filter(QStringLiteral("write")).isEmpty();
        if (clicked || writing != duringTries)
            return;
        clicked = true;
        // Lets the line take everything, so AB still goes out after the refused write.
        t.line().acceptPerWrite = -1;
        t.terminal.input().commandLine = QStringLiteral("XY");
        t.session.SendCommand_Click();
        // Keystrokes still go out at once.
        t.session.Indata_KeyPress('k');
    };
    sendLine(t, QStringLiteral("AB"));
    QVERIFY(clicked);
    QCOMPARE(t.line().received, QByteArray("kAB"));
    QCOMPARE(t.terminal.controls().commandHistory, QStringList{QStringLiteral("AB")});
    QVERIFY(!t.transcript.contains(QLatin1String("XY")));
    QVERIFY(t.terminal.commands().OutBuf().isEmpty());
    QVERIFY(t.op.shown.isEmpty());
}

// Five sends leave three entries: sending a line again moves it to the front instead of adding a
// copy, and the command line keeps the last one sent.
void tst_SendCommand::historyKeepsOneEntryPerLineMostRecentFirst()
{
    TestTerminal t;
    t.terminal.input().autoQuery = false;
    for (const char *line : {"[ESC]@", "abc", "[ESC]@", "ABC", "abc"})
        sendLine(t, QString::fromLatin1(line));
    QCOMPARE(t.terminal.controls().commandHistory, QStringList({"abc", "ABC", "[ESC]@"}));
    QCOMPARE(t.terminal.controls().commandLine, QStringLiteral("abc"));
}

// Echo rules: <n> sends byte n and [NAME] a control byte. CR and LF are followed by a line break
// in the echo, and bytes above 127 are echoed with a space, as "< 200>". A value above 255 shows a
// box and sends a NUL in its place.
void tst_SendCommand::echoesWhatIsSent_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("echo");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("CR breaks the echo") << "<13>" << QByteArray("\r") << "\r\n[CR]\r\n"
                                        << QStringList();
    QTest::newRow("LF breaks the echo")
        << "A[LF]B" << QByteArray("A\nB") << "\r\nA[LF]\r\nB" << QStringList();
    QTest::newRow("byte above 127")
        << "<200>" << QByteArray("\xc8") << "\r\n< 200>" << QStringList();
    QTest::newRow("printer command") << "[ESC]a<1>Hi"
                                     << QByteArray("\x1b"
                                                   "a\x01Hi")
                                     << "\r\n[ESC]a[SOH]Hi" << QStringList();
    QTest::newRow("value too large") << "A<300>" << QByteArray("A\0", 2) << "\r\nA[NUL]"
                                     << QStringList{"Value is greater than 255. Press OK to "
                                                    "continue"};
    // A typed é goes out as the single byte 0xE9.
    QTest::newRow("typed Latin-1 letter")
        << QStringLiteral("\u00e9") << QByteArray("\xe9") << "\r\n< 233>" << QStringList();
}

void tst_SendCommand::echoesWhatIsSent()
{
    QFETCH(QString, line);
    QFETCH(QByteArray, sent);
    QFETCH(QString, echo);
    QFETCH(QStringList, boxes);
    TestTerminal t;
    t.terminal.input().autoQuery = false;
    sendLine(t, line);
    QCOMPARE(t.line().received, sent);
    // The whole line goes out in a single write call.
    QCOMPARE(t.line().writes.size(), 1);
    QCOMPARE(t.transcript, echo);
    QCOMPARE(t.op.texts(), boxes);
}

void tst_SendCommand::aCharacterTheCodePageCannotCarryRefusesTheLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("echo"); // empty with nothing sent
    // A refusal lists the bad characters with their 1-based position. A pair of UTF-16 units
    // counts as one character, so after the emoji and the four characters of "<27>" the zero-width
    // space sits at character 6. Characters that can be shown are quoted; U+200B and a lone
    // surrogate are named only by their code. From the sixth on they are only counted.
    QTest::addColumn<QString>("named"); // what the refusal names; empty when none
    // A byte that is no UTF-8 reaches the core as FileNames' stand-in for it.
    const QChar noUtf8E9(0xDCE9);
    const QString euro = QStringLiteral("\u20ac");
    QTest::newRow("Latin-1 letter")
        << QStringLiteral("caf\u00e9<10>") << QByteArray("caf\xe9\n") << "\r\ncaf< 233>[LF]\r\n"
        << "";
    QTest::newRow("euro sign") << "A" + euro + "B" << QByteArray() << ""
                               << "\"" + euro + "\" (U+20AC) at character 2";
    QTest::newRow("a byte that is no UTF-8 goes as that byte")
        << "A" + QString(noUtf8E9) << QByteArray("A\xe9") << "\r\nA< 233>" << "";
    // é and the 0xDCE9 character can be sent, but the euro sign and omega refuse the line whole.
    QTest::newRow("a mix is refused whole")
        << QStringLiteral("\u00e9") + euro + noUtf8E9 + QStringLiteral("\u03a9") << QByteArray()
        << ""
        << "\"" + euro + "\" (U+20AC) at character 2 and \"\u03a9\" (U+03A9) at character 4";
    QTest::newRow("beyond 16 bits, counted as one character")
        << QStringLiteral("\U0001F600<27>\u200b") << QByteArray() << ""
        << QStringLiteral("\"\U0001F600\" (U+1F600) at character 1 and U+200B at character 6");
    QTest::newRow("a lone surrogate that stands for no byte")
        << QString(QChar(0xD800)) << QByteArray() << "" << "U+D800 at character 1";
    QTest::newRow("more than five")
        << QString(7, QChar(0x3A9)) << QByteArray() << ""
        << "\"\u03a9\" (U+03A9) at character 1, \"\u03a9\" (U+03A9) at character 2, \"\u03a9\" "
           "(U+03A9) at character 3, \"\u03a9\" (U+03A9) at character 4, \"\u03a9\" (U+03A9) at "
           "character 5 and 2 more";
}

void tst_SendCommand::aCharacterTheCodePageCannotCarryRefusesTheLine()
{
    QFETCH(QString, line);
    QFETCH(QByteArray, sent);
    QFETCH(QString, echo);
    QFETCH(QString, named);
    TestTerminal t;
    sendLine(t, line);
    QCOMPARE(t.line().received, sent);
    // Accepted lines go out, and Auto Query, on by default, reads an empty answer after them.
    if (named.isEmpty()) {
        QCOMPARE(t.transcript, echo + QStringLiteral("\r\n** No Responce**\r\n"));
        QCOMPARE(t.op.texts(), QStringList());
        QCOMPARE(t.terminal.controls().commandHistory, QStringList{line});
        return;
    }
    // Refused whole: nothing opened, written or read, nothing shown, no history entry.
    QCOMPARE(t.op.texts(),
             QStringList{QStringLiteral("The command line holds %1, which the code page (Latin-1) "
                                        "cannot carry: nothing was sent. Press OK to continue")
                             .arg(named)});
    QCOMPARE(t.line().calls, QStringList());
    QCOMPARE(t.transcript, QString());
    QVERIFY(t.terminal.controls().commandHistory.isEmpty());
    QCOMPARE(t.terminal.commands().refusedLines(), 1);
}

// LoopButton_Click returns true, yet the refusal ends the loop after one box and with no port
// call.
void tst_SendCommand::aRefusedLineEndsLoop()
{
    TestTerminal t;
    t.terminal.input().commandLine = QStringLiteral("\u20ac");
    QVERIFY(t.session.LoopButton_Click());
    // One message, not one a pass: the Loop ends with the refusal.
    QCOMPARE(t.op.texts().size(), 1);
    QCOMPARE(t.line().calls, QStringList());
}

// Auto Query writes on a port opened for the send and closes it. After one 100 ms sleep it reopens
// the port for the read and closes it again. The scripted ACK BS answer gives the Cover is Closed
// line.
void tst_SendCommand::autoQueryClosesThePortAndReadsTheAnswer()
{
    TestTerminal t;
    t.line().onWrite = [&](const QByteArray &) { t.line().pending = "\x06\x08"; };
    int focused = 0;
    connect(&t.terminal, &Terminal::focusInteractive, this, [&] { ++focused; });
    sendLine(t, QStringLiteral("<x1D>r<1>"));
    const QString open = QStringLiteral("open baud=19200 parity=N data=8 stop=1");
    QCOMPARE(t.line().calls,
             QStringList({open, "flow 2", "write 1d7201", "close", open, "flow 2",
                          "read 65536 1000 0", "read 65536 10 0", "close"}));
    QCOMPARE(t.pacer.sleeps, QList<int>{100});
    QCOMPARE(t.transcript,
             QStringLiteral("\r\n[GS]r[SOH]\r\n[ACK][BS]\r\n**Cover is Closed**\r\n"));
    QVERIFY(t.terminal.lease().idle());
    // Get Response and Send Command each put the focus back.
    QCOMPARE(focused, 2);
}

// An empty line writes nothing and adds nothing to the history. The port is still opened once for
// the send, and a second time for Auto Query's read.
void tst_SendCommand::anEmptyLineOnlyQueries_data()
{
    QTest::addColumn<bool>("autoQuery");
    QTest::addColumn<QString>("shown");
    QTest::newRow("with Auto Query") << true << "\r\n** No Responce**\r\n";
    QTest::newRow("without Auto Query") << false << "";
}

void tst_SendCommand::anEmptyLineOnlyQueries()
{
    QFETCH(bool, autoQuery);
    QFETCH(QString, shown);
    TestTerminal t;
    t.terminal.input().autoQuery = autoQuery;
    sendLine(t, QString());
    QCOMPARE(t.transcript, shown);
    QVERIFY(t.line().calls.filter(QStringLiteral("write")).isEmpty());
    QCOMPARE(t.line().opens, autoQuery ? 2 : 1);
    QVERIFY(t.terminal.controls().commandHistory.isEmpty());
    QVERIFY(t.terminal.lease().idle());
}

void tst_SendCommand::macroModeLeavesThePortToTheMacros_data()
{
    QTest::addColumn<bool>("autoQuery");
    QTest::newRow("without Auto Query") << false;
    QTest::newRow("with Auto Query") << true;
}

// The port is prepared, held and in macro mode, so the write goes straight to it. The line's
// single open and the pacer's restart count stay as they were through the send, the answer read
// and a keystroke, and the lease never goes idle.
void tst_SendCommand::macroModeLeavesThePortToTheMacros()
{
    QFETCH(bool, autoQuery);
    TestTerminal t;
    t.terminal.lease().preparePort(); // macro mode holds the port open
    t.terminal.lease().enterMacroMode();
    t.terminal.lease().hold();
    t.line().calls.clear();
    const int restarts = t.pacer.restarts;
    t.terminal.input().autoQuery = autoQuery;
    sendLine(t, QStringLiteral("AB"));
    QCOMPARE(t.line().received, QByteArray("AB"));
    QCOMPARE(t.line().calls.first(), QStringLiteral("write 4142"));
    QVERIFY(!t.terminal.lease().idle());
    // Auto Query reads the answer on the held port: no reopening, no idle timer.
    QCOMPARE(t.line().opens, 1);
    QCOMPARE(t.pacer.restarts, restarts);
    t.session.Indata_KeyPress('x');
    QCOMPARE(t.line().opens, 1);
    QVERIFY(!t.terminal.lease().idle());
}

// Enter sends CR LF and clears the Interactive box once, while line feed sends LF CR without
// clearing it. DEL goes raw, and a byte above 127 echoes as "< 200>".
void tst_SendCommand::keysGoOutAtOnce_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("echo");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("letter") << int('a') << QByteArray("a") << "a" << false;
    QTest::newRow("Enter") << 13 << QByteArray("\r\n") << "[CR][LF]\r\n" << true;
    QTest::newRow("line feed") << 10 << QByteArray("\n\r") << "[LF][CR]\r\n" << false;
    QTest::newRow("escape") << 27 << QByteArray("\x1b") << "[ESC]" << false;
    QTest::newRow("DEL") << 127 << QByteArray("\x7f") << "\x7f" << false;
    QTest::newRow("above 127") << 200 << QByteArray("\xc8") << "< 200>" << false;
}

void tst_SendCommand::keysGoOutAtOnce()
{
    QFETCH(int, key);
    QFETCH(QByteArray, sent);
    QFETCH(QString, echo);
    QFETCH(bool, cleared);
    TestTerminal t;
    int clears = 0;
    connect(&t.terminal, &Terminal::interactiveCleared, this, [&] { ++clears; });
    t.session.Indata_KeyPress(quint8(key));
    QCOMPARE(t.line().received, sent);
    // Each byte of a key goes in its own write, so Enter makes two writes.
    QCOMPARE(t.line().writes.size(), sent.size());
    QCOMPARE(t.transcript, echo);
    QCOMPARE(clears, cleared ? 1 : 0);
    QCOMPARE(t.line().opens, 1);
    QVERIFY(t.terminal.lease().idle());
    QVERIFY(t.terminal.commands().OutBuf().isEmpty());
}

QTEST_GUILESS_MAIN(tst_SendCommand)
#include "tst_sendcommand.moc"
