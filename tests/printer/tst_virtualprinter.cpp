/*
 * Exercises VirtualPrinter through the Bench from PrinterBench.h: bytes go in through receive,
 * answers are collected from the answered signal, and paper, macros and state getters are checked
 * afterwards. Many tests feed the same stream whole, cut in two at every position, and byte by
 * byte, and require identical paper and answers, so the parser has to keep partial commands across
 * receive calls. Condition setters for drawers, paper and cover, together with a
 * ManualPrinterClock, drive the status answers and the timed closing of drawers. The data tables
 * pair a condition or command with the exact bytes expected back.
 */
#include "PrinterBench.h"

#include "printer/ManualPrinterClock.h"
#include "printer/VirtualPrinter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// The printer's condition from a list of words, as the test tables give it.
void setCondition(VirtualPrinter &printer, const QString &condition)
{
    // Every setter is called whatever the words are, so items not listed are reset to closed or
    // present. An empty condition splits into one empty word that matches nothing.
    const QStringList c = condition.split(QLatin1Char(' '));
    printer.setDrawerOpen(1, c.contains(QLatin1String("drawer1")));
    printer.setDrawerOpen(2, c.contains(QLatin1String("drawer2")));
    printer.setPaperLow(c.contains(QLatin1String("low")));
    printer.setPaperOut(c.contains(QLatin1String("out")));
    printer.setCoverOpen(c.contains(QLatin1String("cover")));
    // Receipt text is sent after the state is set, so with the cover open or paper out it stays in
    // the buffer instead of printing.
    if (c.contains(QLatin1String("print")))
        printer.receive("Receipt\n");
}

// The model name as the terminal's product check takes it from an answer.
QString modelIn(const QByteArray &answer)
{
    // Short answers carry no model. Example: for an 11-byte answer containing CMD at 2, j is 6 and
    // up to six bytes from there are taken.
    if (answer.size() <= 10)
        return {};
    const qsizetype cmd = answer.indexOf("CMD");
    // When CMD is absent, j is set to the answer's length, so the check below returns empty.
    // Otherwise j skips the three letters and one byte after them.
    const qsizetype j = cmd < 0 ? answer.size() : cmd + 4;
    if (j >= answer.size())
        return {};
    // A fixed six bytes are taken, so a four-letter name also brings along what follows it, as the
    // incompatible row's "TX88 F" shows.
    return QString::fromLatin1(answer.mid(j, 6));
}

} // namespace

// The virtual printer's answers, its macros, its Extended Store and its paper.
class tst_VirtualPrinter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void statusQueryFollowsTheState_data();
    void statusQueryFollowsTheState();
    void commandsAreSteppedOverWholeAndEveryByteIsPrinted_data();
    void commandsAreSteppedOverWholeAndEveryByteIsPrinted();
    void statusCommandsAnswerFromTheState_data();
    void statusCommandsAnswerFromTheState();
    void automaticStatusIsSentAtOnceAndAtEachChange();
    void aPulseOpensTheDrawerUntilItFallsShut_data();
    void aPulseOpensTheDrawerUntilItFallsShut();
    void clientJobsReachThePaperWhole_data();
    void clientJobsReachThePaperWhole();
    void powerCycledIsReportedOnceAndAgainAfterAReset();
    void productQueryNamesTheModel_data();
    void productQueryNamesTheModel();
    void aStreamSplitAnywhereActsAsAWhole();
    void silentRecordingThenPlayThenRemove();
    void printingRecordingPrintsAndIsNamedAfterwards();
    void recordingKeepsTheBytesExactlyAsReceived();
    void extendedStoreOnlyOnTheCV4700_data();
    void extendedStoreOnlyOnTheCV4700();
    void aTransferReplacesExtendedMacrosOfTheSameName();
    void directoryCanBePrinted();
    void paperShowsTextAndLineFeedsAndKeepsTheRest();
    void printingWaitsWhileTheCoverIsOpenOrPaperOut();
    void aNameThatNeverEndsIsPrintedNotSwallowed();
    void paperRecordStaysBounded();
    void aFullBufferDropsDataAndSaysSo_data();
    void aFullBufferDropsDataAndSaysSo();
};

// Each row gives the condition words, the item byte sent after ENQ, and whether the printer should
// answer ACK or NAK.
void tst_VirtualPrinter::statusQueryFollowsTheState_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<quint8>("item");
    QTest::addColumn<bool>("ack");
    const struct
    {
        const char *row;
        const char *condition;
        quint8 item;
        bool ack;
    } rows[] = {
        {"drawer 1 closed", "", 0x01, true},
        {"drawer 1 open", "drawer1", 0x01, false},
        {"drawer 2 closed", "drawer1", 0x02, true},
        {"drawer 2 open", "drawer2", 0x02, false},
        {"paper present is not low", "", 0x03, true},
        {"paper low", "low", 0x03, false},
        {"paper out is low too", "out", 0x03, false},
        {"paper present", "low", 0x04, true},
        {"paper out", "out", 0x04, false},
        {"cover closed", "drawer1 drawer2 low", 0x08, true},
        {"cover open", "cover", 0x08, false},
        {"buffer empty with the cover open", "cover", 0x09, true},
        {"buffer holds what could not print", "cover print", 0x09, false},
        {"reset accepted", "print", 0x0A, true},
        {"reset rejected with the cover open", "cover", 0x0A, false},
        {"power cycled at start", "", 0x0B, true},
    };
    for (const auto &r : rows)
        QTest::newRow(r.row) << QString::fromLatin1(r.condition) << r.item << r.ack;
}

void tst_VirtualPrinter::statusQueryFollowsTheState()
{
    QFETCH(QString, condition);
    QFETCH(quint8, item);
    QFETCH(bool, ack);
    Bench b;
    setCondition(b.printer, condition);
    // Cleared so that only the query's reply is compared, whatever setCondition did.
    b.answers.clear();
    // The reply is ACK (0x06) or NAK (0x15) followed by the same item byte.
    b.printer.receive(QByteArray(1, 0x05) + char(item));
    QCOMPARE(b.answers, QList<QByteArray>{QByteArray(1, ack ? 0x06 : 0x15) + char(item)});
}

void tst_VirtualPrinter::commandsAreSteppedOverWholeAndEveryByteIsPrinted_data()
{
    QTest::addColumn<QByteArray>("command");
    // Filler made of query bytes: if any data byte were parsed as a command, an extra answer would
    // appear.
    const QByteArray data = dataWithQueries(24);
    // 3 bytes across, 8 rows.
    QTest::newRow("raster image") << "\x1dv0" + QByteArray("\x00\x03\x00\x08\x00", 5) + data;
    // 8 columns of one byte, then 4 columns of three bytes.
    QTest::newRow("8-dot column image") << QByteArray("\x1b*\x00\x08\x00", 5) + data.left(8);
    // The mode byte selects 24-dot columns, so 4 columns take 4 by 3, which is 12 bytes.
    QTest::newRow("24-dot column image") << QByteArray("\x1b*\x21\x04\x00", 5) + data.left(12);
    // Graphics data stored: its length counts the 2 bytes of function and the data.
    QTest::newRow("graphics block") << QByteArray("\x1d(L\x1a\x00\x30\x70", 7) + data;
    // "\x1d" is split from "8L" because 8 is a hex digit. The four length bytes 02 08 00 00 are
    // 0x0802, which is 2050: 2 function bytes plus 2048 of data.
    QTest::newRow("long graphics block") << QByteArray("\x1d"
                                                       "8L\x02\x08\x00\x00\x30\x70",
                                                       9) +
                                                dataWithQueries(2048);
    // Width 0x40 by height 0x20 is 64 by 32, which is 2048 bytes.
    QTest::newRow("long raster image")
        << "\x1dv0" + QByteArray("\x00\x40\x00\x20\x00", 5) + dataWithQueries(64 * 32);
    // Each part's length shows only at its header: the parts are followed, not guessed.
    QTest::newRow("stored images of two parts")
        << "\x1cq\x02" + QByteArray("\x01\x00\x80\x00", 4) + dataWithQueries(1024) +
               QByteArray("\x01\x00\x01\x00", 4) + data.left(8);
    // 5 bytes a column, 255 columns: the first character alone is longer than a command held.
    QTest::newRow("user characters of two parts") << QByteArray("\x1b&\x05\x20\x21\xff", 6) +
                                                         dataWithQueries(1275) + "\xff" +
                                                         dataWithQueries(1275);
    // The length 0x0f is 15, made of three function bytes and 12 of data.
    QTest::newRow("QR code data") << QByteArray("\x1d(k\x0f\x00\x31\x50\x30", 8) + data.left(12);
    QTest::newRow("barcode ended by NUL") << "\x1dk\x04" + data.left(2) + '\0';
    // Parameter bytes 0x05 and 0x10 look like ENQ and DLE, but they belong to ESC 3, ESC p and GS
    // ! and must not be answered.
    QTest::newRow("parameters") << QByteArray("\x1b\x33\x05\x1bp\x05\x08\x10\x1d\x21\x10", 11);
    QTest::newRow("unknown command takes the next byte") << QByteArray("\x1b\x05", 2);
    QTest::newRow("lone DLE, then a command") << QByteArray("\x10\x1b\x61\x01", 4);
    QTest::newRow("ENQ that asks nothing, then a command") << QByteArray("\x05\x1b\x45\x05", 4);
    QTest::newRow("recording control that is not one") << QByteArray("\x1bg\x05", 3);
}

// Wherever the writes cut them, a command's parameters and data are print data: the paper
// holds every byte sent but the query after them, and only that query is answered.
void tst_VirtualPrinter::commandsAreSteppedOverWholeAndEveryByteIsPrinted()
{
    QFETCH(QByteArray, command);
    const QByteArray before = "Before\n";
    const QByteArray after = "AFTER\n";
    // The query sits between the command and the trailing text, so a command read too long would
    // swallow it and one read too short would answer its data.
    const QByteArray sent = before + command + "\x05\x08" + after;
    // The expected paper holds the command's own bytes but not the query, which is answered rather
    // than printed.
    const QByteArray paper = before + command + after;
    const QList<QByteArray> answers{"\x06\x08"};

    Bench whole;
    whole.printer.receive(sent);
    QCOMPARE(whole.printer.paperRaw(), paper);
    QCOMPARE(whole.answers, answers);
    // Each cut from 1 to size minus 1 splits the stream into two writes; the failure message names
    // the cut.
    for (qsizetype cut = 1; cut < sent.size(); ++cut) {
        Bench split;
        split.printer.receive(sent.left(cut));
        split.printer.receive(sent.mid(cut));
        QVERIFY2(split.printer.paperRaw() == paper, qPrintable(QString::number(cut)));
        QVERIFY2(split.answers == answers, qPrintable(QString::number(cut)));
    }
    // One byte per write is the hardest split: every pending state must survive between receive
    // calls.
    Bench bytewise;
    for (const char c : sent)
        bytewise.printer.receive(QByteArray(1, c));
    QCOMPARE(bytewise.printer.paperRaw(), paper);
    QCOMPARE(bytewise.answers, answers);
}

// Commands and answers are written in spaced hex, and fromHex skips the spaces. An empty answer
// means that no write is expected.
void tst_VirtualPrinter::statusCommandsAnswerFromTheState_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("answer");
    const struct
    {
        const char *row;
        const char *condition;
        const char *command; // in hexadecimal
        const char *answer;
    } rows[] = {
        {"printer status, ready", "", "10 04 01", "16"},
        {"printer status, drawer open", "drawer2", "10 04 01", "12"},
        {"printer status, cover open", "cover", "10 04 01", "1E"},
        {"printer status, paper out", "out", "10 04 01", "1E"},
        {"printer status, paper low", "low", "10 04 01", "16"},
        {"offline cause, none", "drawer1 low", "10 04 02", "12"},
        {"offline cause, cover open", "cover", "10 04 02", "16"},
        {"offline cause, paper out", "out", "10 04 02", "32"},
        {"errors, none", "cover out", "10 04 03", "12"},
        {"paper sensors, paper present", "", "10 04 04", "12"},
        {"paper sensors, paper low", "low", "10 04 04", "1E"},
        {"paper sensors, paper out", "out", "10 04 04", "7E"},
        {"real-time status of no kind", "cover", "10 04 05", ""},
        {"paper status, present", "cover", "1D 72 01", "00"},
        {"paper status, low", "low", "1D 72 31", "03"},
        {"paper status, out", "out", "1D 72 01", "0F"},
        {"drawer status, closed", "", "1D 72 02", "01"},
        {"drawer status, open", "drawer1", "1D 72 32", "00"},
        {"transmitted status of no kind", "", "1D 72 03", ""},
        {"model", "", "1D 49 01", "20"},
        {"type", "", "1D 49 32", "02"},
        {"firmware", "", "1D 49 03", "07"},
        {"firmware text", "", "1D 49 41", "5F 31 2E 30 37 00"},
        {"maker text", "", "1D 49 42", "5F 43 6F 72 76 61 6E 65 00"},
        {"model text", "", "1D 49 43", "5F 43 56 34 32 30 30 00"},
        {"identity of no kind", "", "1D 49 50", ""},
        {"automatic status, ready", "", "1D 61 0F", "14 00 00 00"},
        {"automatic status, cover open", "cover", "1D 61 0F", "3C 00 00 00"},
        {"automatic status, paper low", "low", "1D 61 08", "14 00 03 00"},
        {"automatic status, paper out, drawer", "out drawer1", "1D 61 01", "18 00 0F 00"},
        {"automatic status off", "cover", "1D 61 00", ""},
    };
    for (const auto &r : rows)
        QTest::newRow(r.row) << QString::fromLatin1(r.condition) << QByteArray::fromHex(r.command)
                             << QByteArray::fromHex(r.answer);
}

// Each answer is one write; with data waiting for the cover, the answer comes at once.
void tst_VirtualPrinter::statusCommandsAnswerFromTheState()
{
    QFETCH(QString, condition);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, answer);
    Bench b;
    // Receipt text is always sent after the condition, so for cover or paper-out rows the status
    // reply must come while data waits in the buffer.
    setCondition(b.printer, condition + QStringLiteral(" print"));
    b.answers.clear();
    b.printer.receive(command);
    // An empty answer must produce no write at all, not an empty one.
    QCOMPARE(b.answers, answer.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{answer});
    // The command's bytes print like any other command's.
    b.printer.setCoverOpen(false);
    b.printer.setPaperOut(false);
    QCOMPARE(b.printer.paperRaw(), "Receipt\n" + command);
}

void tst_VirtualPrinter::automaticStatusIsSentAtOnceAndAtEachChange()
{
    Bench b;
    ManualPrinterClock clock;
    b.printer.setClock(clock);
    b.printer.setPaperLow(true);
    // Enabling automatic status with mask 0x0f answers at once with the current state, here with
    // paper low.
    QCOMPARE(b.ask("\x1d\x61\x0f"), QByteArray("\x14\x00\x03\x00", 4));
    b.answers.clear();
    b.printer.setCoverOpen(true);
    // Setting the cover open twice yields one report, because only changes are sent. Clearing
    // paper low adds the second.
    b.printer.setCoverOpen(true);
    b.printer.setPaperLow(false);
    QCOMPARE(b.answers, (QList<QByteArray>{QByteArray("\x3c\x00\x03\x00", 4),
                                           QByteArray("\x3c\x00\x00\x00", 4)}));

    // Asked for the drawer alone: the cover is not reported, the drawer's pulse and fall are.
    b.printer.receive("\x1d\x61\x01");
    b.answers.clear();
    b.printer.setCoverOpen(false);
    QVERIFY(b.answers.isEmpty());
    b.printer.receive(QByteArray("\x1bp\x00\x19\xfa", 5));
    // Advancing by the printer's own close time makes the drawer fall shut, which gives the second
    // report.
    clock.advance(b.printer.drawerCloseMs());
    QCOMPARE(b.answers, (QList<QByteArray>{QByteArray("\x10\x00\x00\x00", 4),
                                           QByteArray("\x14\x00\x00\x00", 4)}));

    // Switched off, nothing more is sent.
    b.printer.receive(QByteArray("\x1d\x61\x00", 3));
    b.answers.clear();
    b.printer.setDrawerOpen(1, true);
    QVERIFY(b.answers.isEmpty());
}

void tst_VirtualPrinter::aPulseOpensTheDrawerUntilItFallsShut_data()
{
    QTest::addColumn<QByteArray>("pulse");
    QTest::addColumn<int>("drawer");
    // The expected drawer is 1 or 2, and 0 where the pulse targets no drawer or is of another
    // kind.
    QTest::newRow("ESC p 0") << QByteArray("\x1bp\x00\x19\xfa", 5) << 1;
    QTest::newRow("ESC p '1'") << QByteArray("\x1bp1\x19\xfa", 5) << 2;
    QTest::newRow("DLE DC4 1 0") << QByteArray("\x10\x14\x01\x00\x05", 5) << 1;
    QTest::newRow("DLE DC4 1 1") << QByteArray("\x10\x14\x01\x01\x05", 5) << 2;
    QTest::newRow("ESC p to no drawer") << QByteArray("\x1bp\x02\x19\xfa", 5) << 0;
    QTest::newRow("DLE DC4 of another kind") << QByteArray("\x10\x14\x02\x01\x08", 5) << 0;
}

void tst_VirtualPrinter::aPulseOpensTheDrawerUntilItFallsShut()
{
    QFETCH(QByteArray, pulse);
    QFETCH(int, drawer);
    Bench b;
    ManualPrinterClock clock;
    b.printer.setClock(clock);
    // The clock is advanced before the pulse so the closing time is measured from the pulse, not
    // from the clock's start.
    b.printer.setDrawerCloseMs(500);
    clock.advance(1000);
    b.printer.receive(pulse);
    // The pulse prints like any other command's bytes.
    QCOMPARE(b.printer.paperRaw(), pulse);
    QCOMPARE(b.printer.drawerOpen(1), drawer == 1);
    QCOMPARE(b.printer.drawerOpen(2), drawer == 2);
    // The real-time printer status reads 0x12 with a drawer open and 0x16 with both closed.
    QCOMPARE(b.ask("\x10\x04\x01"), QByteArray(drawer ? "\x12" : "\x16"));

    // At 499 ms the drawer is still open, and at exactly 500 it is shut, which pins the boundary.
    // For drawer 0, drawerOpen(0) is expected false.
    clock.advance(499);
    QCOMPARE(b.printer.drawerOpen(drawer), drawer != 0);
    clock.advance(1);
    QVERIFY(!b.printer.drawerOpen(1) && !b.printer.drawerOpen(2));
    QCOMPARE(b.ask("\x10\x04\x01"), QByteArray("\x16"));

    // A drawer opened by hand stays open through a pulse.
    b.printer.setDrawerOpen(1, true);
    b.printer.receive(QByteArray("\x10\x14\x01\x00\x05", 5));
    clock.advance(10000);
    QVERIFY(b.printer.drawerOpen(1));
}

void tst_VirtualPrinter::clientJobsReachThePaperWhole_data()
{
    QTest::addColumn<QString>("job");
    QTest::addColumn<QList<QByteArray>>("answers");
    // The manifest lists job files recorded from client libraries, and each entry becomes a row.
    QFile manifest(QStringLiteral(TEST_DATA_DIR "/clients/manifest.json"));
    QVERIFY(manifest.open(QIODevice::ReadOnly));
    const QJsonArray jobs = QJsonDocument::fromJson(manifest.readAll())["jobs"].toArray();
    QVERIFY(!jobs.isEmpty());
    // The only status commands outside image data: one library closes every job with
    // GS r 1 (GS r 49 in its impact set), and another's status job sends GS r 1.
    for (const QJsonValue &job : jobs) {
        const QString path = job["job"].toString();
        // Only jobs under one directory and one status job send a status request; each expects a
        // single NUL reply.
        const bool asks = path.startsWith(QLatin1String("receiptline/")) ||
                          path == QLatin1String("ntp/status.bin");
        QTest::newRow(qPrintable(path))
            << path << (asks ? QList<QByteArray>{QByteArray(1, '\0')} : QList<QByteArray>{});
    }
}

// Receipts as real client libraries send them: every byte reaches the paper, wherever the
// writes cut them, and nothing is answered but what the job asks.
void tst_VirtualPrinter::clientJobsReachThePaperWhole()
{
    QFETCH(QString, job);
    QFETCH(QList<QByteArray>, answers);
    QFile file(QStringLiteral(TEST_DATA_DIR "/clients/") + job);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QByteArray sent = file.readAll();
    Bench whole;
    whole.printer.receive(sent);
    // The paper must equal the file byte for byte, status requests included, since command bytes
    // print.
    QCOMPARE(whole.printer.paperRaw(), sent);
    QCOMPARE(whole.answers, answers);
    // Every two-piece split of a real job must give the same paper and the same reply.
    for (qsizetype cut = 1; cut < sent.size(); ++cut) {
        Bench split;
        split.printer.receive(sent.left(cut));
        split.printer.receive(sent.mid(cut));
        QVERIFY2(split.printer.paperRaw() == sent, qPrintable(QString::number(cut)));
        QVERIFY2(split.answers == answers, qPrintable(QString::number(cut)));
    }
}

void tst_VirtualPrinter::powerCycledIsReportedOnceAndAgainAfterAReset()
{
    Bench b;
    // The power-cycled item is ACKed once, then NAKed. After the reset item is ACKed, it is
    // reported as power-cycled again.
    QCOMPARE(b.ask("\x05\x0b"), QByteArray("\x06\x0b"));
    QCOMPARE(b.ask("\x05\x0b"), QByteArray("\x15\x0b"));
    QCOMPARE(b.ask("\x05\x0a"), QByteArray("\x06\x0a"));
    QCOMPARE(b.ask("\x05\x0b"), QByteArray("\x06\x0b"));
}

void tst_VirtualPrinter::productQueryNamesTheModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("parsed");
    QTest::newRow("CV4200") << "CV4200"
                            << "CV4200";
    QTest::newRow("CV4700") << "CV4700"
                            << "CV4700";
    QTest::newRow("R615DX") << "R615DX"
                            << "R615DX";
    // A model name shorter than six bytes is parsed with what follows it.
    QTest::newRow("incompatible") << "TX88"
                                  << "TX88 F";
}

void tst_VirtualPrinter::productQueryNamesTheModel()
{
    QFETCH(QString, model);
    QFETCH(QString, parsed);
    Bench b(model);
    b.printer.receive("\x05\x15");
    QCOMPARE(b.answers.size(), 1);
    const QByteArray answer = b.answers.first();
    // modelIn returns empty for answers of 10 bytes or fewer, so the length is checked first with
    // the answer shown on failure.
    QVERIFY2(answer.size() > 10, answer.constData());
    QVERIFY(!answer.startsWith("CMD"));
    // The name sits inside the answer, neither at its start nor at its end.
    QVERIFY(!answer.endsWith(model.toLatin1()));
    QCOMPARE(modelIn(answer), parsed);
    // The product query is answered, not printed.
    QVERIFY(b.printer.paperRaw().isEmpty());
}

void tst_VirtualPrinter::aStreamSplitAnywhereActsAsAWhole()
{
    // "Hi\x1b" is split from "a" because a is a hex digit. The three queries (05 08 during
    // recording, 05 15 and 05 17) give the three answers. The stream records Demo and Two.
    const QByteArray stream = macroCommand('b', "Demo") +
                              "Hi\x1b"
                              "a\x01\n" +
                              "\x05\x08" + macroCommand('e', "Demo") + "\x05\x15" +
                              "\x1bg\x01Lo\x1bg\x02" + macroCommand('m', "Two") +
                              macroCommand('r', "Demo") + "\x05\x17";
    Bench whole;
    whole.printer.receive(stream);
    QCOMPARE(whole.answers.size(), 3);
    QCOMPARE(whole.printer.macros().size(), 2);

    for (qsizetype cut = 1; cut < stream.size(); ++cut) {
        Bench split;
        split.printer.receive(stream.left(cut));
        split.printer.receive(stream.mid(cut));
        QCOMPARE(split.answers, whole.answers);
        QCOMPARE(split.printer.paperRaw(), whole.printer.paperRaw());
        // Compares the last macro's bytes at every cut, so a split inside a recording must not
        // change what is stored.
        QCOMPARE(split.printer.macros().last().data, whole.printer.macros().last().data);
    }
    Bench bytewise;
    for (const char c : stream)
        bytewise.printer.receive(QByteArray(1, c));
    QCOMPARE(bytewise.answers, whole.answers);
    // Lo prints during the printing recording, then playing Demo adds Hi and a line feed. ESC a 1
    // is kept raw but left out of the text.
    QCOMPARE(bytewise.printer.paperText(), QByteArray("LoHi\n"));
}

void tst_VirtualPrinter::silentRecordingThenPlayThenRemove()
{
    Bench b;
    // A silent recording stores the bytes without printing them.
    b.printer.receive(macroCommand('b', "Demo") + "Hello\nWorld\n" + macroCommand('e', "Demo"));
    QVERIFY(b.printer.paperRaw().isEmpty());
    QVERIFY(!b.printer.recording());
    // Size 12 is the length of "Hello\nWorld\n". Directory lines are CR LF framed.
    QCOMPARE(b.directory(), QByteArray("\r\n12     U      Demo\r\n"));

    b.printer.receive(macroCommand('r', "Demo"));
    b.printer.receive(macroCommand('r', "Demo"));
    QCOMPARE(b.printer.paperText(), QByteArray("Hello\nWorld\nHello\nWorld\n"));

    // Names are matched case for case, so "demo" plays nothing. Removing an absent name leaves the
    // store as it was.
    b.printer.receive(macroCommand('r', "demo") + macroCommand('d', "Other"));
    QCOMPARE(b.printer.macros().size(), 1);
    b.printer.receive(macroCommand('d', "Demo"));
    QCOMPARE(b.directory(), QByteArray("\r\n"));
    b.printer.receive(macroCommand('r', "Demo"));
    // Playing a removed macro prints nothing, so the text stays at the 24 bytes of two plays.
    QCOMPARE(b.printer.paperText().size(), 24);
}

void tst_VirtualPrinter::printingRecordingPrintsAndIsNamedAfterwards()
{
    Bench b;
    // ESC g 1 and ESC g 2 bracket a recording that prints as it records. It is not stored until a
    // name command follows.
    b.printer.receive("\x1bg\x01Logo\n\x1bg\x02");
    QCOMPARE(b.printer.paperText(), QByteArray("Logo\n"));
    QVERIFY(b.printer.macros().isEmpty());
    b.printer.receive(macroCommand('m', "Logo"));
    QCOMPARE(b.directory(), QByteArray("\r\n5      U      Logo\r\n"));

    // Started silently, ended the printing way, and recorded again under the same name.
    b.printer.receive(macroCommand('b', "Logo") + "New\n" + "\x1bg\x02" +
                      macroCommand('m', "Logo"));
    QCOMPARE(b.printer.macros().size(), 1);
    QCOMPARE(b.printer.macros().first().data, QByteArray("New\n"));
    // A name with no recording ended before it stores nothing.
    b.printer.receive(macroCommand('m', "Stray"));
    QCOMPARE(b.printer.macros().size(), 1);
}

void tst_VirtualPrinter::recordingKeepsTheBytesExactlyAsReceived()
{
    // Control sequences, NUL, bytes above 127, and near-commands the printer does not know.
    const QByteArray body("\x1b\x61\x01\x00\xff\x05\x00\x1b\x1fz\x1bg\x03\x0d\x0a", 15);
    Bench b;
    b.printer.receive(macroCommand('b', "Raw") + body + "\x05\x08" + macroCommand('e', "Raw"));
    QCOMPARE(b.answers, QList<QByteArray>{"\x06\x08"});
    QCOMPARE(b.printer.macros().first().data, body);
    b.printer.receive(macroCommand('r', "Raw"));
    // Playing the macro reproduces the body byte for byte on the paper.
    QCOMPARE(b.printer.paperRaw(), body);
}

void tst_VirtualPrinter::extendedStoreOnlyOnTheCV4700_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("afterTransfer");
    QTest::addColumn<QByteArray>("afterRemove");
    QTest::addColumn<QByteArray>("afterClear");
    // On the model with the Extended Store, the transfer moves both User Store macros there; on
    // the other model it changes nothing.
    const QByteArray ext("\r\n2      E      A\r\n2      E      B\r\n");
    QTest::newRow("CV4700") << "CV4700" << ext << ext << QByteArray("\r\n");
    QTest::newRow("CV4200") << "CV4200" << QByteArray("\r\n2      U      A\r\n2      U      B\r\n")
                            << QByteArray("\r\n2      U      B\r\n")
                            << QByteArray("\r\n2      U      B\r\n");
}

void tst_VirtualPrinter::extendedStoreOnlyOnTheCV4700()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, afterTransfer);
    QFETCH(QByteArray, afterRemove);
    QFETCH(QByteArray, afterClear);
    Bench b(model);
    b.printer.receive(macroCommand('b', "A") + "a\n" + macroCommand('e', "A"));
    b.printer.receive(macroCommand('b', "B") + "b\n" + macroCommand('e', "B"));
    // The transfer command carries an empty name: ESC, 0x1F, 't' and NUL.
    b.printer.receive(QByteArray("\x1b\x1f\x74\0", 4));
    QCOMPARE(b.directory(), afterTransfer);

    // A User Store macro goes before an Extended Store one of the same name, and Remove
    // takes only the User Store one.
    b.printer.receive(macroCommand('b', "A") + "new\n" + macroCommand('e', "A"));
    // With A in both stores, play takes the User Store copy, so "new" prints instead of "a".
    b.printer.receive(macroCommand('r', "A") + macroCommand('r', "B"));
    QCOMPARE(b.printer.paperText(), QByteArray("new\nb\n"));
    b.printer.receive(macroCommand('d', "A"));
    QCOMPARE(b.directory(), afterRemove);

    // Clearing the Extended Store needs the name EXT exactly; lowercase and empty names change
    // nothing.
    b.printer.receive(macroCommand('f', "ext") + macroCommand('f', ""));
    QCOMPARE(b.directory(), afterRemove);
    b.printer.receive(macroCommand('f', "EXT"));
    QCOMPARE(b.directory(), afterClear);
    // Clearing prints nothing, so the paper still holds only the two plays.
    QCOMPARE(b.printer.paperText(), QByteArray("new\nb\n"));
}

void tst_VirtualPrinter::aTransferReplacesExtendedMacrosOfTheSameName()
{
    Bench b(QStringLiteral("CV4700"));
    const QByteArray transfer("\x1b\x1f\x74\0", 4);
    b.printer.receive(macroCommand('b', "A") + "old" + macroCommand('e', "A"));
    b.printer.receive(macroCommand('b', "C") + "c" + macroCommand('e', "C") + transfer);
    b.printer.receive(macroCommand('b', "B") + "b" + macroCommand('e', "B"));
    // The second transfer replaces the extended A with the new one and appends it after C and B,
    // giving size 4 for "new!".
    b.printer.receive(macroCommand('b', "A") + "new!" + macroCommand('e', "A") + transfer);
    QCOMPARE(b.directory(), QByteArray("\r\n1      E      C\r\n"
                                       "1      E      B\r\n"
                                       "4      E      A\r\n"));
    b.printer.receive(macroCommand('r', "A"));
    QCOMPARE(b.printer.paperText(), QByteArray("new!"));
}

void tst_VirtualPrinter::directoryCanBePrinted()
{
    Bench b;
    b.printer.receive(macroCommand('b', "Demo") + "Hi" + macroCommand('e', "Demo"));
    b.printer.receive(macroCommand('q', "Demo"));
    // The printed directory has a heading and LF line ends, unlike the CR LF directory answer, and
    // nothing is sent back.
    QCOMPARE(b.printer.paperText(), QByteArray("Size   Type   Name\n2      U      Demo\n"));
    QVERIFY(b.answers.isEmpty());
}

void tst_VirtualPrinter::paperShowsTextAndLineFeedsAndKeepsTheRest()
{
    Bench b;
    // The printed signal is spied on to count print runs and read each run's text from its second
    // argument.
    QSignalSpy printed(&b.printer, &VirtualPrinter::printed);
    const QByteArray bytes("A\x1b"
                           "E\x01"
                           "B\r\nC\x07\x1d"
                           "V\x01\xe9\x85\x7f\n");
    b.printer.receive(bytes);
    // Text keeps printable bytes, line feeds and bytes such as 0xe9. It drops the ESC E and GS V
    // commands, CR, BEL, 0x7f and 0x85, while paperRaw keeps everything.
    QCOMPARE(b.printer.paperText(), QByteArray("AB\nC\xe9\n"));
    QCOMPARE(b.printer.paperRaw(), bytes);
    QCOMPARE(printed.size(), 1);

    // The next run's text is its own, and the text already reported stays as it was.
    b.printer.receive("\x07"
                      "D\n");
    QCOMPARE(printed.size(), 2);
    QCOMPARE(printed.at(0).at(1).toByteArray(), QByteArray("AB\nC\xe9\n"));
    // The second signal carries only the new run's text, and the first keeps the text it had.
    QCOMPARE(printed.at(1).at(1).toByteArray(), QByteArray("D\n"));
    QCOMPARE(b.printer.paperText(), QByteArray("AB\nC\xe9\nD\n"));
}

void tst_VirtualPrinter::printingWaitsWhileTheCoverIsOpenOrPaperOut()
{
    Bench b;
    b.printer.setCoverOpen(true);
    b.printer.receive("one\n");
    b.printer.setPaperOut(true);
    b.printer.receive("two\n");
    b.printer.setCoverOpen(false);
    // Closing the cover alone is not enough while the paper is out; nothing prints and the buffer
    // still holds both lines.
    QVERIFY(b.printer.paperRaw().isEmpty());
    QVERIFY(!b.printer.bufferEmpty());
    b.printer.setPaperOut(false);
    // Clearing the last blocking condition prints the buffered lines in the order received.
    QCOMPARE(b.printer.paperText(), QByteArray("one\ntwo\n"));
    QCOMPARE(b.ask("\x05\x09"), QByteArray("\x06\x09"));
}

void tst_VirtualPrinter::aNameThatNeverEndsIsPrintedNotSwallowed()
{
    Bench b;
    // One byte over the name limit with no NUL: the printer gives up on the command and prints its
    // bytes, and the query after them is still answered.
    const QByteArray name(VirtualPrinter::MaxNameLength + 1, 'x');
    b.printer.receive("\x1b\x1fr" + name + "\n\x05\x08");
    QCOMPARE(b.printer.paperRaw(), "\x1b\x1fr" + name + "\n");
    QCOMPARE(b.answers, QList<QByteArray>{"\x06\x08"});
}

void tst_VirtualPrinter::paperRecordStaysBounded()
{
    Bench b;
    const QByteArray line = QByteArray(63, 'x') + '\n';
    // Feeds twice the limit in 64-byte lines. The text must stay between half the limit and the
    // limit, and end with the latest line, so trimming drops from the front.
    for (int i = 0; i < 2 * VirtualPrinter::PaperLimit / line.size(); ++i)
        b.printer.receive(line);
    QVERIFY(b.printer.paperText().size() <= VirtualPrinter::PaperLimit);
    QVERIFY(b.printer.paperText().size() >= VirtualPrinter::PaperLimit / 2);
    QVERIFY(b.printer.paperText().endsWith(line));
}

void tst_VirtualPrinter::aFullBufferDropsDataAndSaysSo_data()
{
    QTest::addColumn<bool>("coverOpen");
    QTest::addColumn<bool>("paperOut");
    QTest::newRow("cover open") << true << false;
    QTest::newRow("paper out") << false << true;
}

void tst_VirtualPrinter::aFullBufferDropsDataAndSaysSo()
{
    QFETCH(bool, coverOpen);
    QFETCH(bool, paperOut);
    Bench b;
    QStringList trace;
    connect(&b.printer, &VirtualPrinter::commandUnderstood, this,
            [&](const QString &line) { trace.append(line); });
    b.printer.setCoverOpen(coverOpen);
    b.printer.setPaperOut(paperOut);
    const qsizetype limit = VirtualPrinter::BufferLimit;
    // Leaves room for exactly 10 more bytes.
    const QByteArray first(limit - 10, 'a');
    b.printer.receive(first);
    QVERIFY(trace.isEmpty());
    // Written in pieces, as a line delivers it: the overflow is told once.
    for (int i = 0; i < 3; ++i)
        b.printer.receive(QByteArray(1000, char('b' + i)));
    // Of the 3000 bytes in three writes, 10 fill the buffer and 990, 1000 and 1000 are dropped,
    // 2990 in all, with one trace line for the whole overflow.
    QCOMPARE(b.printer.droppedBytes(), qint64(3000 - 10));
    QCOMPARE(trace, QStringList{QStringLiteral("buffer full (%1 bytes): data dropped").arg(limit)});
    // A status query still gets through a full buffer.
    QCOMPARE(b.ask("\x05\x09"), QByteArray("\x15\x09"));

    b.printer.setCoverOpen(false);
    b.printer.setPaperOut(false);
    // Once printing resumes, the paper holds the first block and the 10 b bytes that fit, and the
    // trace gives the dropped total.
    QCOMPARE(b.printer.paperRaw(), first + QByteArray(10, 'b'));
    QCOMPARE(trace.last(), QStringLiteral("2990 bytes dropped while the buffer was full"));
    QVERIFY(b.printer.bufferEmpty());
    // Printing goes on normally once the buffer has room again.
    b.printer.receive("z");
    // A byte received after the buffer drains prints directly after the kept data.
    QVERIFY(b.printer.paperRaw().endsWith("bz"));
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(tst_VirtualPrinter)
#include "tst_virtualprinter.moc"
