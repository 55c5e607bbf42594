/*
 * Each test builds fixture files in a temporary Folder, types a file name into the script box
 * through runScript, and runs it with SendScript_Click. The run ends before the click returns, so
 * results are checked right after: the bytes and write sizes the test line received, the echo in
 * the transcript, the pacer's sleeps and the operator's message texts. The table-driven
 * runSendsAndEchoes covers line syntax, commands, counters, nesting, graphics and raw .PRN mode.
 * The other tests hook the pacer, line or operator callbacks to look at, or change, what happens
 * partway through a run. fillFolder must run before any script that names a fixture file or one of
 * the generated logo files.
 */
#include "script/ScriptRunner.h"
#include "script/ScriptState.h"
#include "support/SystemErrors.h"
#include "support/TestTerminal.h"
#include "terminal/CommandEncoding.h"
#include "terminal/CommandSender.h"
#include "terminal/FileNames.h"

#include <cerrno>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

// The script interpreter and its commands: what the printer receives and what the
// transcript shows for each kind of line, command and file.
class tst_ScriptInterpreter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void runSendsAndEchoes_data();
    void runSendsAndEchoes();
    void pauseCountsDownOneSecondAtATime();
    void dataBeforeACommandIsWrittenBeforeItActs();
    void packetsFillToTheirSizeFromRunsOfText_data();
    void packetsFillToTheirSizeFromRunsOfText();
    void aCancelledPacketEndsTheRun();
    void aStopDuringAPrintFileEndsItBeforeTheNextWrite_data();
    void aStopDuringAPrintFileEndsItBeforeTheNextWrite();
    void aCancelBeforeACommandDropsThePendingBytesAndGoesOn();
    void nestingDeeperThan32RunsIsRefused();
    void namesThatAreNotUtf8OpenTheFilesTheyName_data();
    void namesThatAreNotUtf8OpenTheFilesTheyName();

private:
    // A folder holding the fixture scripts and the files a row needs.
    struct Folder
    {
        // Removed with all its files when the Folder goes out of scope, so each test starts from
        // an empty folder.
        QTemporaryDir dir;
        // Only joins the name to the folder; it does not check that the file exists.
        QString path(const QString &name) const { return dir.filePath(name); }
        // Opening WriteOnly truncates, so writing a name that fillFolder already copied replaces
        // that fixture.
        void write(const QString &name, const QByteArray &bytes) const;
    };
    // Copies every file from the fixture directory into the folder, then adds the two generated
    // graphic files that the GRAPHIC rows name.
    static void fillFolder(Folder &folder);
    // Stands in for the operator: it sets the file-name box and clicks Send Script.
    static void runScript(TestTerminal &t, const QString &boxText);
};

void tst_ScriptInterpreter::Folder::write(const QString &name, const QByteArray &bytes) const
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

void tst_ScriptInterpreter::fillFolder(Folder &folder)
{
    QVERIFY(folder.dir.isValid());
    // TEST_DATA_DIR comes from the build; the fixtures named by rows (inner.prn, cycle_b.dmo and
    // others) are read from its scripts folder.
    const QDir fixtures(QStringLiteral(TEST_DATA_DIR "/scripts"));
    for (const QString &name : fixtures.entryList(QDir::Files))
        QVERIFY(QFile::copy(fixtures.filePath(name), folder.path(name)));
    QByteArray graphic;
    // Bytes 0 to 250 repeating; runSendsAndEchoes_data rebuilds the same 4500 bytes as the
    // expected output, so the two loops must stay in step.
    for (int i = 0; i < 4500; ++i)
        graphic.append(static_cast<char>(i % 251));
    folder.write(QStringLiteral("logo4500.bin"), graphic);
    // 2001 bytes, exactly one graphic write, against 4500, which spans several writes.
    folder.write(QStringLiteral("logo2001.bin"), graphic.left(2001));
}

void tst_ScriptInterpreter::runScript(TestTerminal &t, const QString &boxText)
{
    // The box text is used as typed, so a full path works and so does a name with non-UTF-8
    // characters decoded by FileNames.
    t.terminal.input().fileName = boxText;
    t.session.SendScript_Click();
}

namespace {

// Cycles the digits so a cut can be placed by eye: digits(12) is "012345678901", and a line cut at
// 256 ends in "5".
QByteArray digits(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text.append(static_cast<char>('0' + i % 10));
    return text;
}

// Builds a missing-file message with the folder written as $DIR; the tests replace the real folder
// path in the shown texts before comparing.
QString notFound(const QString &what, const QString &name)
{
    return QStringLiteral("Cannot read %1 $DIR/%2: %3. Press OK to continue")
        .arg(what, name, systemError(ENOENT));
}

} // namespace

void tst_ScriptInterpreter::runSendsAndEchoes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("shown");
    // Sizes of the writes; empty where they do not matter.
    QTest::addColumn<QList<int>>("writes");
    // Sleep lengths handed to the pacer, in milliseconds, as the pause test's elapsedMs shows.
    QTest::addColumn<QList<int>>("sleeps");
    // Message boxes, with the folder shown as $DIR.
    QTest::addColumn<QStringList>("messages");

    // In the writes column an empty list skips the size check. In the sleeps column it is
    // compared, so it means no sleep at all.
    const QList<int> none;
    const QStringList quiet;
    const QString recursive = QStringLiteral("Recursive DO Press OK to continue");
    // DATE and TIME rows expect the text of this fixed instant in the system locale, so the run
    // must see the same instant; only its formatting is checked.
    const QDateTime clock(QDate(2026, 3, 14), QTime(17, 45, 12));
    const QByteArray date =
        toLatin1Bytes(QLocale::system().toString(clock.date(), QLocale::ShortFormat));
    QByteArray time =
        toLatin1Bytes(QLocale::system().toString(clock.time(), QStringLiteral("HH:mm")));
    const QString shortTime = QLocale::system().timeFormat(QLocale::ShortFormat);
    // A locale whose short time format uses dots and no colon gets its separator swapped, for
    // example "17:45" becomes "17.45".
    if (shortTime.contains(u'.') && !shortTime.contains(u':'))
        time.replace(':', '.');

    // The CR LF ending a line is not sent. The three bytes never fill a 20-byte packet, so they go
    // out together in one write when the run ends.
    QTest::newRow("CR LF, packet size 20: one write at the end")
        << "T.DMO" << QByteArray("AB\r\nC") << QByteArray("ABC") << "ABC" << QList<int>{3} << none
        << quiet;
    // <27> sends that byte value and [lf] sends LF, whatever its case. The echo names control
    // bytes in brackets, and an echoed LF is followed by a CR LF line break.
    QTest::newRow("number group and mnemonics") << "T.DMO" << QByteArray("<27>a[lf]\r\n")
                                                << QByteArray("\x1b"
                                                              "a\n")
                                                << "[ESC]a[LF]\r\n"
                                                << none << none << quiet;
    // \n sends CR LF and is echoed as a plain line break. \N is a plain N, and \t sends a TAB,
    // echoed [HT].
    QTest::newRow("backslash n, N and t")
        << "T.DMO" << QByteArray("A\\nB\\NC\\tD\r\n") << QByteArray("A\r\nBNC\tD")
        << "A\r\nBNC[HT]D" << none << none << quiet;
    // A back-quote drops the rest of its line, and a whole-line comment sends nothing; \` sends a
    // literal back-quote.
    QTest::newRow("back-quote comments")
        << "T.DMO" << QByteArray("ABC`note\r\n`whole line\r\nD\\`E\r\n") << QByteArray("ABCD`E")
        << "ABCD`E" << none << none << quiet;
    // The raw TAB byte is not sent, but CD after it still is.
    QTest::newRow("a TAB ends the line") << "T.DMO" << QByteArray("AB\tCD\r\n")
                                         << QByteArray("ABCD") << "ABCD" << none << none << quiet;
    // A backslash before the line end sends a CR, echoed [CR], and the LF is dropped.
    QTest::newRow("backslash at the end of a CR LF line")
        << "T.DMO" << QByteArray("ABC\\\r\nD\r\n") << QByteArray("ABC\rD") << "ABC[CR]D" << none
        << none << quiet;
    // Only the first 256 bytes of a line are sent and echoed; the last 44 of the 300 are dropped,
    // and the next line is read as usual.
    QTest::newRow("300 characters: the first 256 are sent")
        << "T.DMO" << digits(300) + "\r\nE\r\n"
        << digits(256) + "E" << QString::fromLatin1(digits(256) + "E") << none << none << quiet;
    // A number group counts toward the 256: ESC plus 255 digits makes 256 bytes.
    QTest::newRow("<27> then 300 characters: ESC and the next 255")
        << "T.DMO"
        << "<27>" + digits(300) + "\r\n"
        << "\x1b" + digits(255) << "[ESC]" + QString::fromLatin1(digits(255)) << none << none
        << quiet;
    // A byte above 127 is sent unchanged and echoed as its decimal value in angle brackets, with
    // the padding shown.
    QTest::newRow("byte 200") << "T.DMO"
                              << QByteArray("A\xc8"
                                            "B\r\n")
                              << QByteArray("A\xc8"
                                            "B")
                              << "A< 200>B" << none << none << quiet;
    // A value above 255 shows valueTooLargeMessage and sends a NUL in its place.
    QTest::newRow("value above 255")
        << "T.DMO" << QByteArray("<300>A\r\n") << QByteArray("\0A", 2) << "[NUL]A" << none << none
        << QStringList{valueTooLargeMessage()};
    // The transcript gets only the CR LF that opens each run, which runSendsAndEchoes prepends to
    // shown.
    QTest::newRow("empty file") << "T.DMO" << QByteArray() << QByteArray() << "" << none << none
                                << quiet;

    // The length is given because the bytes include a NUL: 4 + 3 + 2 + 8 + 4 + 4 + 2 = 27.
    const QByteArray raw("AB\r\nC`d\\n{WAIT:5}<27>[LF]\0\xff", 27);
    QTest::newRow("X.PRN is sent unchanged, no echo")
        << "X.PRN" << raw << raw << "" << none << none << quiet;
    // 150000 bytes go out as 65536, 65536 and 18928.
    QTest::newRow("raw mode writes in blocks of 64 KiB")
        << "X.PRN" << digits(150000) << digits(150000) << ""
        << QList<int>{65536, 65536, 150000 - 2 * 65536} << none << quiet;
    // The file-name box decides the mode: a DO of a .prn file from a .DMO run is still
    // interpreted, and the ESC comes from the fixture inner.prn.
    QTest::newRow("DO of a .PRN under a .DMO box is interpreted")
        << "A.DMO" << QByteArray("a{DO:inner.prn}z\r\n") << QByteArray("a\x1bz") << "a[ESC]z"
        << none << none << quiet;
    // Under a .PRN box the DO group is plain bytes, and nothing is echoed.
    QTest::newRow("nothing is interpreted under a .PRN box")
        << "A.PRN" << QByteArray("a{DO:inner.dmo}z") << QByteArray("a{DO:inner.dmo}z") << "" << none
        << none << quiet;

    QTest::newRow("WAIT with a colon")
        << "T.DMO" << QByteArray("{WAIT:500}AB\r\n") << QByteArray("AB") << "AB" << none
        << QList<int>{500} << quiet;
    QTest::newRow("wait with a dot, lower case")
        << "T.DMO" << QByteArray("{wait.500}AB\r\n") << QByteArray("AB") << "AB" << none
        << QList<int>{500} << quiet;
    // Spaces before the name are skipped, so WAIT is still recognised, and the line sends nothing.
    QTest::newRow("leading space in the name")
        << "T.DMO" << QByteArray("{ WAIT:500}\r\n") << QByteArray() << "" << none << QList<int>{500}
        << quiet;
    // A space after the name makes it unknown; the group is dropped with no sleep and no message.
    QTest::newRow("trailing space: unknown name")
        << "T.DMO" << QByteArray("{WAIT :500}AB\r\n") << QByteArray("AB") << "AB" << none << none
        << quiet;
    QTest::newRow("unknown command before data")
        << "T.DMO" << QByteArray("{FOO}ABC\r\n") << QByteArray("ABC") << "ABC" << none << none
        << quiet;
    // When a command ends a CR LF line, the line still sends a CR, echoed [CR].
    QTest::newRow("unknown command at the end of a CR LF line")
        << "T.DMO" << QByteArray("X{FOO}\r\nY\r\n") << QByteArray("X\rY") << "X[CR]Y" << none
        << none << quiet;
    QTest::newRow("unknown command at the end of the file")
        << "T.DMO" << QByteArray("X{FOO}") << QByteArray("X") << "X" << none << none << quiet;
    // Ten letters in the name: the whole group, braces included, is sent as text.
    QTest::newRow("name past position 10")
        << "T.DMO" << QByteArray("{ABCDEFGHIJ}Z\r\n") << QByteArray("{ABCDEFGHIJ}Z")
        << "{ABCDEFGHIJ}Z" << none << none << quiet;
    // Two spaces plus BREAKON is nine characters and is still read as a command.
    QTest::newRow("nine-character name is read") << "T.DMO" << QByteArray("{  BREAKON}Z\r\n")
                                                 << QByteArray("Z") << "Z" << none << none << quiet;
    // With no } within 30 characters of the argument, "{WAIT:" is consumed and the 31 digits and
    // the } are sent as text, with no sleep.
    QTest::newRow("argument without } within 30 characters")
        << "T.DMO"
        << "{WAIT:" + digits(31) + "}\r\n"
        << digits(31) + "}" << QString::fromLatin1(digits(31) + "}") << none << none << quiet;

    QTest::newRow("DATE") << "T.DMO" << QByteArray("{DATE}\r\n") << date
                          << QString::fromLatin1(date) + "\r\n"
                          << none << none << quiet;
    QTest::newRow("TIME") << "T.DMO" << QByteArray("{TIME}\r\n") << time
                          << QString::fromLatin1(time) + "\r\n"
                          << none << none << quiet;
    // {A=:7} sets counter A and {A} sends its value; a one-digit value is echoed twice.
    QTest::newRow("one-digit counter is echoed twice")
        << "T.DMO" << QByteArray("{A=:7}{A}\r\n") << QByteArray("7") << "77" << none << none
        << quiet;
    QTest::newRow("two-digit counter is followed by a line break")
        << "T.DMO" << QByteArray("{A=:12}{A}\r\n") << QByteArray("12") << "12\r\n"
        << none << none << quiet;
    // The assignment needs the colon, so "A=7" is an unknown name and only X is sent.
    QTest::newRow("{A=7} is an unknown name")
        << "T.DMO" << QByteArray("{A=7}X\r\n") << QByteArray("X") << "X" << none << none << quiet;
    // Spaces are trimmed, so B is 5; &HA adds 10 for 15; 20.5 counts as 20, so B is -5. A was
    // never set and sends 0. The echo is "-5" plus a line break, then "00".
    QTest::newRow("counters add, subtract and go negative")
        << "T.DMO" << QByteArray("{B=: 5 }{B+:&HA}{B-:20.5}{B}{A}\r\n") << QByteArray("-50")
        << "-5\r\n00" << none << none << quiet;
    // The bad value shows the message and {A} then sends 0.
    QTest::newRow("counter argument that is not a number")
        << "T.DMO" << QByteArray("{A=:7x}{A}\r\n") << QByteArray("0") << "00" << none << none
        << QStringList{"Counter value \"7x\" is not a number from -32768 to 32767. Press OK "
                       "to continue"};
    // The addition is refused, so A keeps 32767 and sends it.
    QTest::newRow("counter that would leave the range")
        << "T.DMO" << QByteArray("{A=:32767}{A+:1}{A}\r\n") << QByteArray("32767") << "32767\r\n"
        << none << none
        << QStringList{"Counter A cannot become 32768: counters hold -32768 to 32767. Press "
                       "OK to continue"};
    // Out of range: the message is shown, no sleep, and the line goes on with A.
    QTest::newRow("number value out of range")
        << "T.DMO" << QByteArray("{WAIT:99999}A\r\n") << QByteArray("A") << "A" << none << none
        << QStringList{"Value \"99999\" is not a number from -32768 to 32767. Press OK to "
                       "continue"};

    QTest::newRow("RPT 3") << "T.DMO" << QByteArray("{RPT:3}XY\r\nZ\r\n") << QByteArray("XYXYXYZ")
                           << "XYXYXYZ" << none << none << quiet;
    // RPT:0 skips the next line entirely; only Z is sent.
    QTest::newRow("RPT 0") << "T.DMO" << QByteArray("{RPT:0}XY\r\nZ\r\n") << QByteArray("Z") << "Z"
                           << none << none << quiet;
    // RPT also repeats a last line that has no line end: A, then AB twice.
    QTest::newRow("RPT 2 after the end of a file without a line end")
        << "T.DMO" << QByteArray("A\r\n{RPT:2}AB") << QByteArray("AABAB") << "AABAB" << none << none
        << quiet;

    // A DO of a file already in the chain shows the message and is skipped; the rest of the line
    // is sent.
    QTest::newRow("DO of the running file")
        << "T.DMO" << QByteArray("a{DO:T.DMO}b\r\n") << QByteArray("ab") << "ab" << none << none
        << QStringList{recursive};
    // b and c come from the fixture chain; the DO that would reopen A.DMO is refused, and A's own
    // z still follows.
    QTest::newRow("A runs B runs A")
        << "A.DMO" << QByteArray("a{DO:cycle_b.dmo}z\r\n") << QByteArray("abcz") << "abcz" << none
        << none << QStringList{recursive};
    // A missing DO file shows the message and the run goes on.
    QTest::newRow("DO of a missing file")
        << "T.DMO" << QByteArray("a{DO:none.dmo}b\r\n") << QByteArray("ab") << "ab" << none << none
        << QStringList{notFound(QStringLiteral("script file"), "none.dmo")};

    QByteArray logo;
    for (int i = 0; i < 4500; ++i)
        logo.append(static_cast<char>(i % 251));
    // Pending bytes are flushed before the graphic, which goes out unechoed in writes of at most
    // 2001 bytes: 1, then 2001 + 2001 + 498 = 4500, then b.
    QTest::newRow("GRAPHIC of 4500 bytes")
        << "T.DMO" << QByteArray("a{GRAPHIC:logo4500.bin}b\r\n") << "a" + logo + "b"
        << "ab" << QList<int>{1, 2001, 2001, 498, 1} << none << quiet;
    QTest::newRow("GRAPHIC of 2001 bytes")
        << "T.DMO" << QByteArray("{GRAPHIC:logo2001.bin}\r\n") << logo.left(2001) << ""
        << QList<int>{2001} << none << quiet;
    // The graphic's absence still splits a and b into two writes, with the message between.
    QTest::newRow("GRAPHIC of a missing file")
        << "T.DMO" << QByteArray("a{GRAPHIC:none.bin}b\r\n") << QByteArray("ab") << "ab"
        << QList<int>{1, 1} << none
        << QStringList{notFound(QStringLiteral("graphic file"), "none.bin")};

    // After the operator's OK the line goes on and ABC is sent.
    QTest::newRow("STOP") << "T.DMO" << QByteArray("{STOP}ABC\r\n") << QByteArray("ABC") << "ABC"
                          << none << none << QStringList{"Script Stopped Press OK to continue"};
    // The rest of the line becomes a message box and nothing is sent.
    QTest::newRow("ECHO") << "T.DMO" << QByteArray("{ECHO}Hello\r\n") << QByteArray() << "" << none
                          << none << QStringList{"Hello"};
    QTest::newRow("REM, also without a line end")
        << "T.DMO" << QByteArray("{REM}Hello\r\n{REM}Hello") << QByteArray() << "" << none << none
        << quiet;
    // The pending A is written before the response is read. The test line gives no answer, so the
    // transcript shows the no-response text between A and B.
    QTest::newRow("GET1284, then more data")
        << "T.DMO" << QByteArray("A{GET1284}B\r\n") << QByteArray("AB")
        << "A\r\n** No Responce**\r\nB" << QList<int>{1, 1} << none << quiet;
    // BREAK:250 sleeps 250 ms; BREAKON and BREAKOFF add no sleep.
    QTest::newRow("BREAK") << "T.DMO" << QByteArray("{BREAK:250}{BREAKON}{BREAKOFF}\r\n")
                           << QByteArray() << "" << none << QList<int>{250} << quiet;
}

void tst_ScriptInterpreter::runSendsAndEchoes()
{
    QFETCH(QString, box);
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, sent);
    QFETCH(QString, shown);
    QFETCH(QList<int>, writes);
    QFETCH(QList<int>, sleeps);
    QFETCH(QStringList, messages);

    Folder folder;
    fillFolder(folder);
    // Written after fillFolder, so a row's script replaces any fixture of the same name.
    folder.write(box, script);
    TestTerminal t;
    // A refused write is given up at once rather than retried for ever.
    t.op.onMessage = [&](const TestOperator::Shown &shown) {
        if (shown.buttons == Operator::Buttons::OkCancel)
            t.op.answers.prepend(Operator::Answer::Cancel);
    };
    runScript(t, folder.path(box));

    QCOMPARE(t.line().received, sent);
    // Each run opens its echo with a CR LF.
    QCOMPARE(t.transcript, QStringLiteral("\r\n") + shown);
    if (!writes.isEmpty()) {
        QList<int> sizes;
        for (const QByteArray &w : t.line().writes)
            sizes.append(int(w.size()));
        QCOMPARE(sizes, writes);
    }
    QCOMPARE(t.pacer.sleeps, sleeps);
    QStringList texts = t.op.texts();
    // The real folder path differs between runs, so it is written as $DIR before comparing.
    texts.replaceInStrings(folder.dir.path(), QStringLiteral("$DIR"));
    QCOMPARE(texts, messages);
    // Whatever the row, the run leaves the buttons enabled and nothing pending in the output
    // buffer.
    QVERIFY(t.terminal.controls().sendCommandEnabled);
    QVERIFY(t.terminal.controls().getrespEnabled);
    QVERIFY(t.terminal.commands().OutBuf().isEmpty());
}

void tst_ScriptInterpreter::pauseCountsDownOneSecondAtATime()
{
    Folder folder;
    fillFolder(folder);
    // PAUSE:3 counts down 3, 2, 1 with a second's sleep between each; PAUSE:0 hides at once
    // without sleeping, hence the second "hide at 3000 ms".
    folder.write(QStringLiteral("P.DMO"), "{PAUSE:3}A{PAUSE:0}B\r\n");
    TestTerminal t;
    QStringList seen;
    connect(&t.session.scripts().state(), &ScriptState::pauseShown, this, [&](int left) {
        seen.append(QStringLiteral("show %1 at %2 ms").arg(left).arg(t.pacer.elapsedMs));
    });
    connect(&t.session.scripts().state(), &ScriptState::pauseHidden, this,
            [&] { seen.append(QStringLiteral("hide at %1 ms").arg(t.pacer.elapsedMs)); });
    // Starts below any pass count, so the first sleep passes only if an event pass came before it.
    int passesAtSleep = -1;
    t.pacer.onSleep = [&](int) {
        // The window is repainted before each second's sleep.
        QVERIFY(t.pacer.eventPasses > passesAtSleep);
        passesAtSleep = t.pacer.eventPasses;
    };
    runScript(t, folder.path(QStringLiteral("P.DMO")));
    QCOMPARE(seen, QStringList({"show 3 at 0 ms", "show 2 at 1000 ms", "show 1 at 2000 ms",
                                "hide at 3000 ms", "hide at 3000 ms"}));
    QCOMPARE(t.line().received, QByteArray("AB"));
}

void tst_ScriptInterpreter::dataBeforeACommandIsWrittenBeforeItActs()
{
    Folder folder;
    fillFolder(folder);
    // AB is buffered when WAIT is read; the check in onSleep proves the WAIT flushes it before
    // sleeping.
    folder.write(QStringLiteral("W.DMO"), "AB{WAIT:5}CD\r\n");
    TestTerminal t;
    QByteArray atWait;
    t.pacer.onSleep = [&](int) { atWait = t.line().received; };
    runScript(t, folder.path(QStringLiteral("W.DMO")));
    QCOMPARE(atWait, QByteArray("AB"));
    QCOMPARE(t.line().received, QByteArray("ABCD"));
}

void tst_ScriptInterpreter::packetsFillToTheirSizeFromRunsOfText_data()
{
    QTest::addColumn<QString>("packetSize");
    QTest::addColumn<QList<int>>("writes");
    // Tokens: ten letters, ESC, five letters, CR LF (two bytes), two letters.
    const QList<int> each{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1};
    // A size of 1 or less writes each token alone; the \n's CR LF is one two-byte token.
    QTest::newRow("-1: every token at once") << "-1" << each;
    QTest::newRow("0: every token at once") << "0" << each;
    QTest::newRow("1") << "1" << each;
    // 20 bytes in packets of 3 fill across token boundaries: six of 3, then the last 2 at the end.
    QTest::newRow("3") << "3" << QList<int>{3, 3, 3, 3, 3, 3, 2};
    QTest::newRow("4: CR LF and two letters fill one") << "4" << QList<int>{4, 4, 4, 4, 4};
    QTest::newRow("20: one write") << "20" << QList<int>{20};
    // The 20 bytes never fill 21, so all go out together when the run ends.
    QTest::newRow("21: the rest at the end") << "21" << QList<int>{20};
}

void tst_ScriptInterpreter::packetsFillToTheirSizeFromRunsOfText()
{
    QFETCH(QString, packetSize);
    QFETCH(QList<int>, writes);
    Folder folder;
    fillFolder(folder);
    folder.write(QStringLiteral("P.DMO"), "ABCDEFGHIJ<27>KLMNO\\nPQ\r\n");
    TestTerminal t;
    // The size is set as text, just as the operator types it into the box.
    t.terminal.input().packSize = packetSize;
    runScript(t, folder.path(QStringLiteral("P.DMO")));
    QList<int> sizes;
    for (const QByteArray &w : t.line().writes)
        sizes.append(int(w.size()));
    QCOMPARE(sizes, writes);
    QCOMPARE(t.line().received, QByteArray("ABCDEFGHIJ\x1b"
                                           "KLMNO\r\nPQ"));
    QCOMPARE(t.transcript, QStringLiteral("\r\nABCDEFGHIJ[ESC]KLMNO\r\nPQ"));
}

void tst_ScriptInterpreter::aCancelledPacketEndsTheRun()
{
    Folder folder;
    fillFolder(folder);
    folder.write(QStringLiteral("C.DMO"), "ABC\r\nDEF\r\n");
    TestTerminal t;
    t.terminal.input().packSize = QStringLiteral("2");
    // The line takes nothing, and the operator's Cancel gives the packet up.
    t.line().acceptPerWrite = 0;
    t.op.answers = {Operator::Answer::Cancel};
    runScript(t, folder.path(QStringLiteral("C.DMO")));
    QCOMPARE(t.op.texts(), QStringList{"Unable to output data. Press OK to continue."});
    // A was echoed; B filled the packet that was refused; nothing more was read. The
    // transcript says that none of the packet went out.
    QCOMPARE(t.transcript,
             QStringLiteral("\r\nA\r\n** Output given up: 0 of 2 bytes were taken, 2 not sent: AB "
                            "**\r\n"));
    // Giving up clears the output buffer and hands the buttons back.
    QVERIFY(t.terminal.commands().OutBuf().isEmpty());
    QVERIFY(t.terminal.controls().sendCommandEnabled);
}

void tst_ScriptInterpreter::aStopDuringAPrintFileEndsItBeforeTheNextWrite_data()
{
    // Bytes the line takes per write; negative takes a whole block.
    QTest::addColumn<qint64>("perWrite");
    QTest::addColumn<int>("sent");
    // A line that takes everything gets the whole first block of 65536 before stop takes effect.
    QTest::newRow("a fast line: the block written, no other") << qint64(-1) << 65536;
    // A line that takes 1000 bytes a write gets only those; the rest of the block is not written
    // again.
    QTest::newRow("a slow line: no more of the block") << qint64(1000) << 1000;
}

void tst_ScriptInterpreter::aStopDuringAPrintFileEndsItBeforeTheNextWrite()
{
    QFETCH(qint64, perWrite);
    QFETCH(int, sent);
    Folder folder;
    QVERIFY(folder.dir.isValid());
    const QByteArray print = digits(200000);
    folder.write(QStringLiteral("big.prn"), print);
    TestTerminal t;
    t.line().acceptPerWrite = perWrite;
    // Stops on the first write, so that write is the only one.
    t.line().onWrite = [&t](const QByteArray &) { t.session.stop(); };
    runScript(t, folder.path(QStringLiteral("big.prn")));

    QCOMPARE(t.line().received, print.left(sent));
    QCOMPARE(t.line().writes.size(), 1);
    QVERIFY(t.transcript.endsWith(Session::stoppedText()));
    // A stop ends the run with no message box.
    QCOMPARE(t.op.texts(), QStringList());
    QVERIFY(!t.session.busy());
}

void tst_ScriptInterpreter::aCancelBeforeACommandDropsThePendingBytesAndGoesOn()
{
    Folder folder;
    fillFolder(folder);
    folder.write(QStringLiteral("C.DMO"), "AB{STOP}CD\r\n");
    TestTerminal t;
    // AB is refused when STOP flushes it; after Cancel the onMessage hook lets the line take
    // everything, so AB is dropped and CD goes out after the STOP message.
    t.line().acceptPerWrite = 0;
    t.op.answers = {Operator::Answer::Cancel};
    t.op.onMessage = [&](const TestOperator::Shown &) { t.line().acceptPerWrite = -1; };
    runScript(t, folder.path(QStringLiteral("C.DMO")));
    QCOMPARE(t.op.texts(), QStringList({"Unable to output data. Press OK to continue.",
                                        "Script Stopped Press OK to continue"}));
    QCOMPARE(t.line().received, QByteArray("CD"));
}

void tst_ScriptInterpreter::nestingDeeperThan32RunsIsRefused()
{
    Folder folder;
    fillFolder(folder);
    for (int i = 1; i <= 40; ++i)
        folder.write(QStringLiteral("d%1.dmo").arg(i),
                     QStringLiteral("%1{DO:d%2.dmo}\r\n").arg(i % 10).arg(i + 1).toLatin1());
    TestTerminal t;
    runScript(t, folder.path(QStringLiteral("d1.dmo")));
    QCOMPARE(t.op.texts(), QStringList{"DO nesting deeper than 32"});
    // Files d1 to d32 each send their digit, 32 bytes from "1234567890" to "...012"; the DO of
    // d33.dmo is refused.
    QCOMPARE(t.line().received, digits(33).mid(1));
    // The refusal unwinds every run, leaving the chain empty.
    QVERIFY(t.session.scripts().chain().isEmpty());
}

void tst_ScriptInterpreter::namesThatAreNotUtf8OpenTheFilesTheyName_data()
{
    QTest::addColumn<QByteArray>("top");
    QTest::addColumn<QByteArray>("script");
    // The other file on disk, by its bytes, and what it holds.
    QTest::addColumn<QByteArray>("other");
    QTest::addColumn<QByteArray>("otherHolds");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QStringList>("messages");
    // The same name as Latin-1 bytes and as UTF-8 bytes, so a row can have one spelling on disk
    // and the other in the script.
    const QByteArray latin1 = "caf\xe9.dmo";
    const QByteArray utf8 = "caf\xc3\xa9.dmo";
    const QStringList none;
    QTest::newRow("DO, file named by the script's bytes")
        << QByteArray("top.dmo") << "{DO:" + latin1 + "}\r\n"
        << latin1 << QByteArray("L\r\n") << QByteArray("L") << none;
    // Only the UTF-8 spelling exists, and the Latin-1 bytes in the script still find it.
    QTest::newRow("DO, file named in UTF-8")
        << QByteArray("top.dmo") << "{DO:" + latin1 + "}\r\n"
        << utf8 << QByteArray("U\r\n") << QByteArray("U") << none;
    QTest::newRow("DO in a UTF-8 script") << QByteArray("top.dmo") << "{DO:" + utf8 + "}\r\n"
                                          << utf8 << QByteArray("U\r\n") << QByteArray("U") << none;
    QTest::newRow("GRAPHIC, file named by the script's bytes")
        << QByteArray("top.dmo") << QByteArray("{GRAPHIC:logo\xe9.bin}\r\n")
        << QByteArray("logo\xe9.bin") << QByteArray("\x01G") << QByteArray("\x01G") << none;
    QTest::newRow("GRAPHIC, file named in UTF-8")
        << QByteArray("top.dmo") << QByteArray("{GRAPHIC:logo\xe9.bin}\r\n")
        << QByteArray("logo\xc3\xa9.bin") << QByteArray("\x01G") << QByteArray("\x01G") << none;
    QTest::newRow("script named by bytes that are not UTF-8")
        << latin1 << QByteArray("{DO:sub.dmo}A\r\n") << QByteArray("sub.dmo") << QByteArray("S\r\n")
        << QByteArray("SA") << none;
    // The chain knows a file by the name it was opened with, so a DO of the top file's own bytes
    // is caught as recursion.
    QTest::newRow("recursion through such a name")
        << latin1 << "X{DO:" + latin1 + "}\r\n"
        << QByteArray("unused") << QByteArray() << QByteArray("X")
        << QStringList{"Recursive DO Press OK to continue"};
    // With neither spelling on disk, the message shows the name read as Latin-1.
    QTest::newRow("neither name exists")
        << QByteArray("top.dmo") << QByteArray("{DO:gone\xe9.dmo}\r\n") << QByteArray("unused")
        << QByteArray() << QByteArray()
        << QStringList{notFound(QStringLiteral("script file"), QStringLiteral("gone\u00e9.dmo"))};
}

void tst_ScriptInterpreter::namesThatAreNotUtf8OpenTheFilesTheyName()
{
    QFETCH(QByteArray, top);
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, other);
    QFETCH(QByteArray, otherHolds);
    QFETCH(QByteArray, sent);
    QFETCH(QStringList, messages);
    QTemporaryDir dir;
    // The native bytes of the folder path, so names are joined as bytes, with no text conversion.
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    const auto create = [&](const QByteArray &name, const QByteArray &bytes) {
        // O_EXCL fails if the name exists, so in each row top and other must differ as bytes; rows
        // with no other file use "unused".
        const int fd = ::open((folder + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    };
    // QTemporaryDir cannot remove names that are not UTF-8.
    const auto removeFiles = qScopeGuard([&] {
        ::unlink((folder + top).constData());
        ::unlink((folder + other).constData());
    });
    create(top, script);
    create(other, otherHolds);
    TestTerminal t;
    // fromNative turns the native bytes into the box's text, so the runner must map it back to the
    // same bytes to open the file.
    runScript(t, FileNames::fromNative(folder + top));
    QCOMPARE(t.line().received, sent);
    QStringList shown = t.op.texts();
    shown.replaceInStrings(dir.path(), QStringLiteral("$DIR"));
    QCOMPARE(shown, messages);
}

QTEST_GUILESS_MAIN(tst_ScriptInterpreter)
#include "tst_scriptinterpreter.moc"
