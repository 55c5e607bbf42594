/*
 * Drives a VirtualPrinter directly: bytes go in through receive(), conditions are set through its
 * setters, and answers, printed runs and trace lines are caught from its signals. Bench gathers
 * every answer the printer emits, so a test can compare the exact bytes sent back for one input.
 * The tests cover status items and the product answer, and macros recorded silently or while
 * printing, played, removed, listed and moved to the Extended Store. They also cover input split
 * at any byte, paper text against raw bytes, data held while the cover is open or the paper is
 * out, and the bounds on names, paper record and buffer.
 */
#include "sim/VirtualPrinter.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A printer with everything it says collected.
struct Bench
{
    // The model is set before any byte arrives, because the product answer and the Extended Store
    // behaviour depend on it.
    explicit Bench(const QString &model = QStringLiteral("CV4200"))
    {
        printer.setModel(model);
        // The lambda captures this, so a Bench must stay where it was built; the printer is the
        // context object, so the connection ends with the Bench.
        QObject::connect(&printer, &VirtualPrinter::answered, &printer,
                         [this](const QByteArray &a) { answers.append(a); });
    }
    // Clears earlier answers first, so the result holds only what this input caused, joined into
    // one array even when the printer emitted several answers.
    QByteArray ask(const QByteArray &bytes)
    {
        answers.clear();
        printer.receive(bytes);
        return answers.join();
    }
    // The answer to this query is the macro directory: a CR LF, then one CR LF line per macro with
    // size, store letter and name, as the tests below compare.
    QByteArray directory() { return ask("\x05\x17"); }

    VirtualPrinter printer;
    QList<QByteArray> answers;
};

// Builds ESC 0x1f, the command letter, the name and a NUL that ends the name; an empty name yields
// the command with only the NUL.
QByteArray macroCommand(char letter, const QByteArray &name)
{
    return QByteArray("\x1b\x1f") + letter + name + '\0';
}

// The model name as the terminal's product check takes it from an answer.
QString modelIn(const QByteArray &answer)
{
    // An answer of 10 bytes or fewer is taken to have no model.
    if (answer.size() <= 10)
        return {};
    const qsizetype cmd = answer.indexOf("CMD");
    // The model starts 4 bytes after "CMD", past the three letters and the one character after
    // them. With no "CMD", j is set past the end and the empty result follows.
    const qsizetype j = cmd < 0 ? answer.size() : cmd + 4;
    if (j >= answer.size())
        return {};
    // Always 6 characters: "CMD:CV4700 " gives "CV4700", while a 4-letter model brings 2 following
    // characters with it, which is why the TX88 row expects "TX88 F".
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

void tst_VirtualPrinter::statusQueryFollowsTheState_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<quint8>("item");
    QTest::addColumn<bool>("ack");
    // Condition words are drawer1, drawer2, low, out, cover and print; the items are independent,
    // so "drawer 2 closed" sets only drawer 1 and still gets an ACK for item 2.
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
    // Every setter below runs for every row, so a condition not named in the row is explicitly
    // off.
    const QStringList c = condition.split(QLatin1Char(' '));
    b.printer.setDrawerOpen(1, c.contains(QLatin1String("drawer1")));
    b.printer.setDrawerOpen(2, c.contains(QLatin1String("drawer2")));
    b.printer.setPaperLow(c.contains(QLatin1String("low")));
    b.printer.setPaperOut(c.contains(QLatin1String("out")));
    b.printer.setCoverOpen(c.contains(QLatin1String("cover")));
    // With the cover open this text stays in the buffer, which makes item 0x09 answer NAK and item
    // 0x0A answer ACK.
    if (c.contains(QLatin1String("print")))
        b.printer.receive("Receipt\n");
    // Drops anything the setup produced, so only the query's answer is compared.
    b.answers.clear();
    b.printer.receive(QByteArray(1, 0x05) + char(item));
    // One answer per query: the ACK or NAK byte followed by the item that was asked.
    QCOMPARE(b.answers, QList<QByteArray>{QByteArray(1, ack ? 0x06 : 0x15) + char(item)});
}

void tst_VirtualPrinter::powerCycledIsReportedOnceAndAgainAfterAReset()
{
    Bench b;
    QCOMPARE(b.ask("\x05\x0b"), QByteArray("\x06\x0b"));
    // The power-cycled flag is reported once and then cleared, so asking again gets a NAK.
    QCOMPARE(b.ask("\x05\x0b"), QByteArray("\x15\x0b"));
    QCOMPARE(b.ask("\x05\x0a"), QByteArray("\x06\x0a"));
    // An accepted reset (item 0x0A) sets the flag again.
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
    // The placement checks below ensure the model is neither at the start nor at the end, so
    // modelIn must find it through "CMD".
    QVERIFY2(answer.size() > 10, answer.constData());
    QVERIFY(!answer.startsWith("CMD"));
    QVERIFY(!answer.endsWith(model.toLatin1()));
    QCOMPARE(modelIn(answer), parsed);
    // A query is answered, never printed.
    QVERIFY(b.printer.paperRaw().isEmpty());
}

void tst_VirtualPrinter::aStreamSplitAnywhereActsAsAWhole()
{
    // Contains a silent recording with a query inside it, a product query, a printing recording
    // named Two, a play of Demo and a directory query: three answers and two macros.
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

    // Each cut point from 1 to size-1 splits the stream in two; parser state carried across
    // receive() calls must give the same answers, paper and recorded bytes as one call.
    for (qsizetype cut = 1; cut < stream.size(); ++cut) {
        Bench split;
        split.printer.receive(stream.left(cut));
        split.printer.receive(stream.mid(cut));
        QCOMPARE(split.answers, whole.answers);
        QCOMPARE(split.printer.paperRaw(), whole.printer.paperRaw());
        QCOMPARE(split.printer.macros().last().data, whole.printer.macros().last().data);
    }
    // The extreme case: every byte arrives on its own.
    Bench bytewise;
    for (const char c : stream)
        bytewise.printer.receive(QByteArray(1, c));
    QCOMPARE(bytewise.answers, whole.answers);
    // "Lo" is printed by the printing recording before Demo plays; ESC a 1 is left out of the
    // text.
    QCOMPARE(bytewise.printer.paperText(), QByteArray("LoHi\n"));
}

void tst_VirtualPrinter::silentRecordingThenPlayThenRemove()
{
    Bench b;
    b.printer.receive(macroCommand('b', "Demo") + "Hello\nWorld\n" + macroCommand('e', "Demo"));
    QVERIFY(b.printer.paperRaw().isEmpty());
    QVERIFY(!b.printer.recording());
    // Size 12 is the length of "Hello\nWorld\n"; U marks the User Store.
    QCOMPARE(b.directory(), QByteArray("\r\n12     U      Demo\r\n"));

    b.printer.receive(macroCommand('r', "Demo"));
    b.printer.receive(macroCommand('r', "Demo"));
    QCOMPARE(b.printer.paperText(), QByteArray("Hello\nWorld\nHello\nWorld\n"));

    // Names are case sensitive, so "demo" plays nothing, and removing a name that is not stored
    // changes nothing.
    b.printer.receive(macroCommand('r', "demo") + macroCommand('d', "Other"));
    QCOMPARE(b.printer.macros().size(), 1);
    b.printer.receive(macroCommand('d', "Demo"));
    QCOMPARE(b.directory(), QByteArray("\r\n"));
    // Playing a removed macro prints nothing, so the text stays at 24 bytes.
    b.printer.receive(macroCommand('r', "Demo"));
    QCOMPARE(b.printer.paperText().size(), 24);
}

void tst_VirtualPrinter::printingRecordingPrintsAndIsNamedAfterwards()
{
    Bench b;
    b.printer.receive("\x1bg\x01Logo\n\x1bg\x02");
    QCOMPARE(b.printer.paperText(), QByteArray("Logo\n"));
    QVERIFY(b.printer.macros().isEmpty());
    b.printer.receive(macroCommand('m', "Logo"));
    QCOMPARE(b.directory(), QByteArray("\r\n5      U      Logo\r\n"));

    // Started silently, ended the printing way, and recorded again under the same name.
    b.printer.receive(macroCommand('b', "Logo") + "New\n" + "\x1bg\x02" +
                      macroCommand('m', "Logo"));
    // A silent begin ended by ESC g 2 and then named with 'm' replaces the earlier Logo rather
    // than adding a second entry.
    QCOMPARE(b.printer.macros().size(), 1);
    QCOMPARE(b.printer.macros().first().data, QByteArray("New\n"));
    // A name with no recording ended before it stores nothing.
    b.printer.receive(macroCommand('m', "Stray"));
    // Naming with nothing recorded since the last name leaves the store unchanged.
    QCOMPARE(b.printer.macros().size(), 1);
}

void tst_VirtualPrinter::recordingKeepsTheBytesExactlyAsReceived()
{
    // Control sequences, NUL, bytes above 127, and near-commands the printer does not know.
    const QByteArray body("\x1b\x61\x01\x00\xff\x05\x00\x1b\x1fz\x1bg\x03\x0d\x0a", 15);
    // The 0x05 0x00 pair inside the body is stored, not answered; only the known 0x05 0x08 query
    // is answered, and it is kept out of the recorded data.
    Bench b;
    b.printer.receive(macroCommand('b', "Raw") + body + "\x05\x08" + macroCommand('e', "Raw"));
    QCOMPARE(b.answers, QList<QByteArray>{"\x06\x08"});
    QCOMPARE(b.printer.macros().first().data, body);
    b.printer.receive(macroCommand('r', "Raw"));
    QCOMPARE(b.printer.paperRaw(), body);
}

void tst_VirtualPrinter::extendedStoreOnlyOnTheCV4700_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("afterTransfer");
    QTest::addColumn<QByteArray>("afterRemove");
    QTest::addColumn<QByteArray>("afterClear");
    const QByteArray ext("\r\n2      E      A\r\n2      E      B\r\n");
    // On the CV4700 the transfer moves both macros to the Extended Store (type E), and removing A
    // later leaves that listing as it was.
    QTest::newRow("CV4700") << "CV4700" << ext << ext << QByteArray("\r\n");
    // On the CV4200 the transfer changes nothing, so removing A takes the only A and the clear
    // command has nothing to clear.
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
    // The explicit length is needed because the NUL ends the name; without it the literal would
    // stop before that byte.
    b.printer.receive(QByteArray("\x1b\x1f\x74\0", 4));
    QCOMPARE(b.directory(), afterTransfer);

    // A User Store macro goes before an Extended Store one of the same name, and Remove
    // takes only the User Store one.
    b.printer.receive(macroCommand('b', "A") + "new\n" + macroCommand('e', "A"));
    // The new User Store A is played, not the Extended one, while B is found in either store.
    b.printer.receive(macroCommand('r', "A") + macroCommand('r', "B"));
    QCOMPARE(b.printer.paperText(), QByteArray("new\nb\n"));
    b.printer.receive(macroCommand('d', "A"));
    QCOMPARE(b.directory(), afterRemove);

    // Neither "ext" nor an empty name clears anything; only "EXT" empties the Extended Store.
    b.printer.receive(macroCommand('f', "ext") + macroCommand('f', ""));
    QCOMPARE(b.directory(), afterRemove);
    b.printer.receive(macroCommand('f', "EXT"));
    QCOMPARE(b.directory(), afterClear);
    QCOMPARE(b.printer.paperText(), QByteArray("new\nb\n"));
}

void tst_VirtualPrinter::aTransferReplacesExtendedMacrosOfTheSameName()
{
    Bench b(QStringLiteral("CV4700"));
    const QByteArray transfer("\x1b\x1f\x74\0", 4);
    b.printer.receive(macroCommand('b', "A") + "old" + macroCommand('e', "A"));
    b.printer.receive(macroCommand('b', "C") + "c" + macroCommand('e', "C") + transfer);
    b.printer.receive(macroCommand('b', "B") + "b" + macroCommand('e', "B"));
    b.printer.receive(macroCommand('b', "A") + "new!" + macroCommand('e', "A") + transfer);
    // The second transfer replaces the old A, so the listing holds C, B, then A at size 4 for
    // "new!", with no entry for "old".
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
    // The printed directory has a header line and ends lines with LF, unlike the CR LF of the
    // queried one.
    QCOMPARE(b.printer.paperText(), QByteArray("Size   Type   Name\n2      U      Demo\n"));
    // Printing the directory sends nothing back to the host.
    QVERIFY(b.answers.isEmpty());
}

void tst_VirtualPrinter::paperShowsTextAndLineFeedsAndKeepsTheRest()
{
    Bench b;
    QSignalSpy printed(&b.printer, &VirtualPrinter::printed);
    const QByteArray bytes("A\x1b"
                           "E\x01"
                           "B\r\nC\x07\x1d"
                           "V\x01\xe9\x85\x7f\n");
    b.printer.receive(bytes);
    // CR, BEL, the ESC E and GS V sequences, 0x85 and 0x7f are left out of the text, while 0xe9
    // stays; paperRaw keeps every byte.
    QCOMPARE(b.printer.paperText(), QByteArray("AB\nC\xe9\n"));
    QCOMPARE(b.printer.paperRaw(), bytes);
    QCOMPARE(printed.size(), 1);

    // The next run's text is its own, and the text already reported stays as it was.
    b.printer.receive("\x07"
                      "D\n");
    QCOMPARE(printed.size(), 2);
    // The second signal argument is the text of that run alone.
    QCOMPARE(printed.at(0).at(1).toByteArray(), QByteArray("AB\nC\xe9\n"));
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
    // Closing the cover alone prints nothing while the paper is still out.
    b.printer.setCoverOpen(false);
    QVERIFY(b.printer.paperRaw().isEmpty());
    QVERIFY(!b.printer.bufferEmpty());
    b.printer.setPaperOut(false);
    // Both runs print in order once nothing blocks printing, and the emptied buffer then answers
    // item 0x09 with ACK.
    QCOMPARE(b.printer.paperText(), QByteArray("one\ntwo\n"));
    QCOMPARE(b.ask("\x05\x09"), QByteArray("\x06\x09"));
}

void tst_VirtualPrinter::aNameThatNeverEndsIsPrintedNotSwallowed()
{
    Bench b;
    // One byte longer than a name may be, with no NUL, so the command is given up.
    const QByteArray name(VirtualPrinter::MaxNameLength + 1, 'x');
    b.printer.receive("\x1b\x1fr" + name + "\n\x05\x08");
    // The abandoned command's bytes reach the paper as they came, and the query after them is
    // still answered.
    QCOMPARE(b.printer.paperRaw(), "\x1b\x1fr" + name + "\n");
    QCOMPARE(b.answers, QList<QByteArray>{"\x06\x08"});
}

void tst_VirtualPrinter::paperRecordStaysBounded()
{
    Bench b;
    // 64 bytes per line; the loop feeds twice PaperLimit in total.
    const QByteArray line = QByteArray(63, 'x') + '\n';
    for (int i = 0; i < 2 * VirtualPrinter::PaperLimit / line.size(); ++i)
        b.printer.receive(line);
    QVERIFY(b.printer.paperText().size() <= VirtualPrinter::PaperLimit);
    // Old text is trimmed from the front, keeping at least half the limit and the newest line at
    // the end.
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
    // Of the 3000 bytes sent, the first 10 'b' bytes fit, so 990 + 1000 + 1000 = 2990 are dropped.
    QCOMPARE(b.printer.droppedBytes(), qint64(3000 - 10));
    QCOMPARE(trace, QStringList{QStringLiteral("buffer full (%1 bytes): data dropped").arg(limit)});
    // A status query still gets through a full buffer.
    QCOMPARE(b.ask("\x05\x09"), QByteArray("\x15\x09"));

    b.printer.setCoverOpen(false);
    b.printer.setPaperOut(false);
    // Once printing can go on, only what fit is printed: the first block and 10 'b' bytes.
    QCOMPARE(b.printer.paperRaw(), first + QByteArray(10, 'b'));
    QCOMPARE(trace.last(), QStringLiteral("2990 bytes dropped while the buffer was full"));
    QVERIFY(b.printer.bufferEmpty());
    // Printing goes on normally once the buffer has room again.
    b.printer.receive("z");
    // The z follows directly after the last kept b.
    QVERIFY(b.printer.paperRaw().endsWith("bz"));
}

QTEST_GUILESS_MAIN(tst_VirtualPrinter)
#include "tst_virtualprinter.moc"
