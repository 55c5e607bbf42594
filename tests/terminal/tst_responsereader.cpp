/*
 * Drives Get Response through a TestTerminal whose scripted line, pacer and operator are fakes.
 * Each case loads bytes into the line's pending buffer and picks a display mode or read limit. It
 * then clicks Getresp_Click, or calls Get_Answer on a prepared port, and checks the transcript,
 * the log file, the recorded port calls, the pacer's counters and the operator messages. The read
 * limit cases move the fake clock from the line's wait hook, so a printer that never stops sending
 * is cut off by time or by bytes.
 */
#include "support/TestTerminal.h"
#include "terminal/ReadLimit.h"
#include "terminal/ResponseReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Get Response: the waits, the display of each byte in each mode, the status messages, what
// is left of the port afterwards, and the limit of a read that never ends.
class tst_ResponseReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsTheAnswer_data();
    void showsTheAnswer();
    void readsWithTheLongWaitFirstThenClosesThePort_data();
    void readsWithTheLongWaitFirstThenClosesThePort();
    void aModeSwitchMidAnswerTakesEffectFromTheNextChunk();
    void everySplitOfAnAnswerGivesTheSameTranscriptAndLog_data();
    void everySplitOfAnAnswerGivesTheSameTranscriptAndLog();
    void aPrinterThatNeverFallsSilentIsLeftAtTheReadLimit_data();
    void aPrinterThatNeverFallsSilentIsLeftAtTheReadLimit();
};

// Rows pair an answer with a display mode and the exact transcript text. Normal mode names control
// bytes in brackets and writes bytes above 127 as a decimal in angle brackets. Hex and Dec write
// every byte in angle brackets. A status line is added only when the answer starts with ACK or NAK
// followed by a code that has a message. For example "\x15\x0a" in Hex gives <15><A> and then the
// Reset Rejected line.
void tst_ResponseReader::showsTheAnswer_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<DisplayMode>("mode");
    QTest::addColumn<QString>("shown");

    const auto N = DisplayMode::Normal;
    const auto H = DisplayMode::Hex;
    const auto D = DisplayMode::Dec;
    // An empty answer gives the same No Responce line whatever the mode.
    QTest::newRow("no answer") << QByteArray() << N << "\r\n** No Responce**\r\n";
    QTest::newRow("no answer, Hex") << QByteArray() << H << "\r\n** No Responce**\r\n";
    QTest::newRow("single ACK") << QByteArray("\x06") << N << "\r\n[ACK]";
    QTest::newRow("NAK drawer 1") << QByteArray("\x15\x01") << N
                                  << "\r\n[NAK][SOH]\r\n**Cash Drawer 1 Open**\r\n";
    QTest::newRow("ACK power cycled, Dec")
        << QByteArray("\x06\x0b") << D << "\r\n<6><11>\r\n**Printer has power cycled**\r\n";
    QTest::newRow("NAK reset, Hex")
        << QByteArray("\x15\x0a") << H << "\r\n<15><A>\r\n**Reset Rejected**\r\n";
    QTest::newRow("item code without message") << QByteArray("\x06\x05") << N << "\r\n[ACK][ENQ]";
    QTest::newRow("item code above the table") << QByteArray("\x15\x0c") << H << "\r\n<15><C>";
    // Only the first ACK/NAK pair is read as a status, so the second pair gets no line of its own.
    QTest::newRow("two status answers: first one only")
        << QByteArray("\x06\x08\x06\x01") << N
        << "\r\n[ACK][BS][ACK][SOH]\r\n**Cover is Closed**\r\n";
    QTest::newRow("status answer, Hex")
        << QByteArray("\x06\x08") << H << "\r\n<6><8>\r\n**Cover is Closed**\r\n";
    QTest::newRow("status answer, Dec")
        << QByteArray("\x06\x08") << D << "\r\n<6><8>\r\n**Cover is Closed**\r\n";
    // The pair must open the answer: after a leading "A" the bytes are only named.
    QTest::newRow("status bytes later in the answer")
        << QByteArray("A\x06\x08") << N << "\r\nA[ACK][BS]";
    QTest::newRow("line break, Normal") << QByteArray("A\r\nB") << N << "\r\nA\r\nB";
    QTest::newRow("line break, Hex") << QByteArray("A\r\nB") << H << "\r\n<41><D><A><42>";
    QTest::newRow("line break, Dec") << QByteArray("A\r\nB") << D << "\r\n<65><13><10><66>";
    QTest::newRow("NUL, Hex") << QByteArray("\0\x1b", 2) << H << "\r\n<0><1B>";
    QTest::newRow("NUL, Normal") << QByteArray("\0\x1b", 2) << N << "\r\n[NUL][ESC]";
    QTest::newRow("200, Normal") << QByteArray("\xc8") << N << "\r\n<200>";
    QTest::newRow("200, Hex") << QByteArray("\xc8") << H << "\r\n<C8>";
    QTest::newRow("200, Dec") << QByteArray("\xc8") << D << "\r\n<200>";
    QTest::newRow("255, Hex") << QByteArray("\xff") << H << "\r\n<FF>";
    // DEL is not bracketed in Normal mode; it goes to the transcript as the raw byte.
    QTest::newRow("DEL, Normal") << QByteArray("\x7f") << N << "\r\n\x7f";
}

void tst_ResponseReader::showsTheAnswer()
{
    QFETCH(QByteArray, answer);
    QFETCH(DisplayMode, mode);
    QFETCH(QString, shown);
    TestTerminal t;
    t.terminal.input().displayMode = mode;
    t.line().pending = answer;
    t.session.Getresp_Click();
    // Both copies must match: the one collected by the fixture and the terminal's own transcript
    // text.
    QCOMPARE(t.transcript, shown);
    QCOMPARE(t.terminal.transcript().text(), shown);
}

void tst_ResponseReader::readsWithTheLongWaitFirstThenClosesThePort_data()
{
    QTest::addColumn<bool>("macroMode");
    QTest::newRow("outside macro mode") << false;
    QTest::newRow("in macro mode") << true;
}

void tst_ResponseReader::readsWithTheLongWaitFirstThenClosesThePort()
{
    QFETCH(bool, macroMode);
    TestTerminal t;
    if (macroMode) {
        // Macro mode holds the port open.
        t.terminal.lease().preparePort();
        // Clearing the calls leaves only the calls made by Get Response itself to compare.
        t.line().calls.clear();
    }
    if (macroMode)
        t.terminal.lease().enterMacroMode();
    int focused = 0;
    // Counts how often focus is handed back to the Interactive box; one Get Response must emit it
    // exactly once.
    connect(&t.terminal, &Terminal::focusInteractive, this, [&] { ++focused; });
    t.line().pending = "OK";
    // One byte per read, so "OK" takes two reads and the third finds the line empty. Only the
    // first read waits 1000 ms; the later ones wait 10 ms.
    t.line().readLimit = 1;
    t.session.Getresp_Click();
    // Macro mode reads on the port it holds, neither opening nor closing it.
    const QStringList reads{"read 65536 1000 0", "read 65536 10 0", "read 65536 10 0"};
    const QStringList opened{"open baud=19200 parity=N data=8 stop=1", "flow 2"};
    QCOMPARE(t.line().calls, macroMode ? reads : opened + reads + QStringList({"close"}));
    QCOMPARE(t.pacer.restarts, 1); // the one open, by the read or by macro mode before it
    // Outside macro mode the read closes the port and the lease goes idle, while in macro mode the
    // lease stays held.
    QCOMPARE(t.terminal.lease().idle(), !macroMode);
    QCOMPARE(focused, 1);
}

void tst_ResponseReader::aModeSwitchMidAnswerTakesEffectFromTheNextChunk()
{
    TestTerminal t;
    t.line().pending = "AB\x1b";
    t.line().readLimit = 1;
    // Runs during the event pass between chunks. After "A" is on the transcript it switches to
    // Hex, so B and ESC, which arrive in later one-byte chunks, show as <42><1B>.
    t.pacer.onEvents = [&](int) {
        if (t.transcript.endsWith(QLatin1Char('A')))
            t.terminal.input().displayMode = DisplayMode::Hex;
    };
    t.session.Getresp_Click();
    QCOMPARE(t.transcript, QStringLiteral("\r\nA<42><1B>"));
}

void tst_ResponseReader::everySplitOfAnAnswerGivesTheSameTranscriptAndLog_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<DisplayMode>("mode");

    // All 256 byte values, so every naming rule meets a chunk boundary somewhere.
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte.append(char(b));
    QTest::newRow("status answer, Normal") << QByteArray("\x06\x08rest") << DisplayMode::Normal;
    QTest::newRow("status answer, Hex") << QByteArray("\x15\x04\r\n") << DisplayMode::Hex;
    QTest::newRow("every byte, Normal") << everyByte << DisplayMode::Normal;
    QTest::newRow("every byte, Dec") << everyByte << DisplayMode::Dec;
    QTest::newRow("long answer, Normal")
        << QByteArray("line one\r\n").repeated(3000) << DisplayMode::Normal;
}

// The answer delivered whole, byte by byte and in uneven pieces: the transcript and the log
// must not tell the difference.
void tst_ResponseReader::everySplitOfAnAnswerGivesTheSameTranscriptAndLog()
{
    QFETCH(QByteArray, answer);
    QFETCH(DisplayMode, mode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString wholeTranscript;
    QByteArray wholeLog;
    // The -1 pass delivers the answer whole and must come first, because it sets the reference
    // that the split passes 1, 2, 7 and 4096 are compared against.
    for (const qsizetype limit :
         {qsizetype(-1), qsizetype(1), qsizetype(2), qsizetype(7), qsizetype(4096)}) {
        TestTerminal t;
        const QString logPath = dir.filePath(QStringLiteral("split%1.log").arg(limit));
        QVERIFY(!t.terminal.log().open(logPath));
        t.terminal.input().displayMode = mode;
        t.line().pending = answer;
        t.line().readLimit = limit;
        t.session.Getresp_Click();
        t.terminal.log().close();
        QFile log(logPath);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray logged = log.readAll();
        // The log holds exactly the transcript's characters as Latin-1 bytes.
        QCOMPARE(logged, t.transcript.toLatin1());
        if (limit < 0) {
            wholeTranscript = t.transcript;
            wholeLog = logged;
            QVERIFY(wholeTranscript.startsWith(QStringLiteral("\r\n")));
            continue;
        }
        QCOMPARE(t.transcript, wholeTranscript);
        QCOMPARE(logged, wholeLog);
    }
}

void tst_ResponseReader::aPrinterThatNeverFallsSilentIsLeftAtTheReadLimit_data()
{
    QTest::addColumn<bool>("listing"); // the macro manager's read rather than Get Response
    QTest::addColumn<ReadLimit>("limit");
    // The printer sends piece bytes whenever the line has nothing left, taking pieceMs of the
    // clock for each, until it has sent total bytes (-1: it never stops).
    QTest::addColumn<int>("piece");
    QTest::addColumn<int>("pieceMs");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("read");
    QTest::addColumn<QString>("limitText"); // empty: the answer is read whole

    // The default limit, which the expected texts show as 30 seconds and 1048576 bytes.
    const ReadLimit defaults;
    const auto limit = [](qint64 ms, qint64 bytes) { return ReadLimit{ms, bytes}; };
    // Pieces that cost no clock time never reach the time limit, so the byte limit ends the read
    // at 1048576.
    QTest::newRow("flood: the default bytes")
        << false << defaults << 64 * 1024 << 0 << qint64(-1) << qint64(1024 * 1024)
        << "1048576 bytes";
    // 100 bytes every 10 ms for 30 seconds is 3000 pieces, or 300000 bytes.
    QTest::newRow("endless trickle: the default time")
        << false << defaults << 100 << 10 << qint64(-1) << qint64(300000) << "30 seconds";
    // 1000 is not a multiple of 64 (15 pieces make 960), so the read must stop in the middle of a
    // piece.
    QTest::newRow("bytes of its own, never one more")
        << false << limit(30000, 1000) << 64 << 1 << qint64(-1) << qint64(1000) << "1000 bytes";
    // 500 ms at 10 ms a piece is 50 pieces of 100 bytes, or 5000 bytes.
    QTest::newRow("time of its own")
        << false << limit(500, 1000000) << 100 << 10 << qint64(-1) << qint64(5000)
        << "0.5 seconds";
    // A long answer at 9600 baud (960 bytes a second) takes 21 seconds: the defaults keep
    // all of it.
    QTest::newRow("a 20 kB answer at 9600 baud is read whole")
        << false << defaults << 96 << 100 << qint64(20000) << qint64(20000) << "";
    QTest::newRow("listing: flood, bytes of its own")
        << true << limit(30000, 300) << 64 << 0 << qint64(-1) << qint64(300) << "300 bytes";
    // 200 ms at one 1-byte piece per millisecond is 200 bytes.
    QTest::newRow("listing: endless trickle, time of its own")
        << true << limit(200, 1000000) << 1 << 1 << qint64(-1) << qint64(200) << "0.2 seconds";
    QTest::newRow("listing: a 20 kB listing at 9600 baud is read whole")
        << true << defaults << 96 << 100 << qint64(20000) << qint64(20000) << "";
}

void tst_ResponseReader::aPrinterThatNeverFallsSilentIsLeftAtTheReadLimit()
{
    QFETCH(bool, listing);
    QFETCH(ReadLimit, limit);
    QFETCH(int, piece);
    QFETCH(int, pieceMs);
    QFETCH(qint64, total);
    QFETCH(qint64, read);
    QFETCH(QString, limitText);
    TestTerminal t;
    t.terminal.setReadLimit(limit);
    qint64 sent = 0;
    // Called when the line waits with nothing pending. It queues the next piece and moves the
    // clock on. With a finite total it queues nothing once all bytes are sent, so the line falls
    // silent and the read ends.
    t.line().onWait = [&](int) {
        const qint64 n = total < 0 ? piece : qMin<qint64>(piece, total - sent);
        if (n <= 0)
            return;
        t.line().pending = QByteArray(n, 'A');
        sent += n;
        t.pacer.advance(pieceMs);
    };
    qint64 got = 0;
    // The listing path reads with Get_Answer on a port it prepared itself and counts the A's in
    // the returned bytes. The Get Response path counts them on the transcript and must still end
    // by closing the port.
    if (listing) {
        t.terminal.lease().preparePort();
        got = t.terminal.Get_Answer().count('A');
    } else {
        t.session.Getresp_Click();
        got = t.transcript.count(QLatin1Char('A'));
        QCOMPARE(t.line().calls.constLast(), QStringLiteral("close"));
    }
    QCOMPARE(got, read);
    // A read that ended because the line went silent shows no message and leaves the not-silent
    // counter at zero.
    if (limitText.isEmpty()) {
        QCOMPARE(t.op.texts(), QStringList());
        QCOMPARE(t.terminal.notSilentReads(), 0);
        return;
    }
    // The same sentence goes into the operator's box, with a prompt, and onto the transcript
    // between asterisks.
    const QString said =
        QStringLiteral("The printer did not fall silent: reading stopped at the read limit of ") +
        limitText;
    QCOMPARE(t.op.texts(), QStringList{said + QStringLiteral(". Press OK to continue")});
    QVERIFY(t.transcript.endsWith(QStringLiteral("\r\n** ") + said + QStringLiteral(" **\r\n")));
    QCOMPARE(t.terminal.notSilentReads(), 1);
    // The run goes on: the next action is carried out.
    t.terminal.lease().releasePort();
    t.line().onWait = {};
    t.terminal.input().autoQuery = false;
    t.terminal.input().commandLine = QStringLiteral("Z");
    QVERIFY(t.session.SendCommand_Click());
    QVERIFY(t.line().received.endsWith('Z'));
}

QTEST_GUILESS_MAIN(tst_ResponseReader)
#include "tst_responsereader.moc"
