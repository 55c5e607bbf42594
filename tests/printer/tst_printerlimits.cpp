#include "PrinterBench.h"

#include "printer/MacroStore.h"
#include "printer/VirtualPrinter.h"

#include <QTest>

// The printer's memory is a printer's: a command that claims more than it holds is refused
// whole and the stream read on in step, a new connection is answered whatever the last one
// left unfinished, and macros stay within the macro area.
class tst_PrinterLimits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aCommandClaimingTooMuchIsRefusedWhole_data();
    void aCommandClaimingTooMuchIsRefusedWhole();
    void aNewConnectionIsAnsweredWhateverTheLastLeftUnfinished_data();
    void aNewConnectionIsAnsweredWhateverTheLastLeftUnfinished();
    void aMacroBeyondTheMacroAreaIsRefused_data();
    void aMacroBeyondTheMacroAreaIsRefused();
};

void tst_PrinterLimits::aCommandClaimingTooMuchIsRefusedWhole_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("name");
    const auto head = [](const char *bytes, qsizetype size) { return QByteArray(bytes, size); };
    // 1024 bytes by 257 rows: 263,168 bytes, a little over the image limit.
    QTest::newRow("raster image over 256 KiB")
        << head("\x1dv0\x00\x00\x04\x01\x01", 8) + dataWithQueries(1024 * 257) << "GS v 0";
    QTest::newRow("graphics block over 256 KiB") << head("\x1d"
                                                         "8L\x01\x00\x04\x00",
                                                         7) +
                                                        dataWithQueries(0x40001)
                                                 << "GS 8 L";
    QTest::newRow("downloaded image of 255 by 255")
        << head("\x1d*\xff\xff", 4) + dataWithQueries(255 * 255 * 8) << "GS *";
    // Two images of 128 KiB: the second one's header shows the whole is too large.
    const QByteArray image = head("\x20\x00\x00\x02", 4) + dataWithQueries(32 * 512 * 8);
    QTest::newRow("stored images together over 256 KiB")
        << head("\x1cq\x02", 3) + image + image << "FS q";
    // 95 characters 255 columns wide, 3 bytes a column: 72,770 bytes.
    QByteArray characters = head("\x1b&\x03\x20\x7e", 5);
    for (int c = 0x20; c <= 0x7e; ++c)
        characters += '\xff' + dataWithQueries(255 * 3);
    QTest::newRow("user characters over 64 KiB") << characters << "ESC &";
}

// The data are stepped over and dropped, the queries among them unanswered, and what follows
// is read as before, however the host's writes cut the bytes.
void tst_PrinterLimits::aCommandClaimingTooMuchIsRefusedWhole()
{
    QFETCH(QByteArray, command);
    QFETCH(QString, name);
    const QByteArray sent = "Before\n" + command + "\x05\x08" + "After\n";
    for (const qsizetype piece : {sent.size(), qsizetype(997), qsizetype(7)}) {
        Bench b;
        QStringList trace;
        connect(&b.printer, &VirtualPrinter::commandUnderstood, this,
                [&](const QString &line) { trace.append(line); });
        for (qsizetype at = 0; at < sent.size(); at += piece)
            b.printer.receive(sent.mid(at, piece));
        QCOMPARE(b.answers, QList<QByteArray>{"\x06\x08"});
        QCOMPARE(b.printer.paperRaw(), QByteArray("Before\nAfter\n"));
        QVERIFY2(trace.size() == 2 && trace.first().startsWith(name + QLatin1String(" refused: ")),
                 qPrintable(trace.join(QLatin1Char('\n'))));
    }
}

void tst_PrinterLimits::aNewConnectionIsAnsweredWhateverTheLastLeftUnfinished_data()
{
    QTest::addColumn<QByteArray>("unfinished");
    const QByteArray data = dataWithQueries(1000);
    QTest::newRow("raster image claiming 4 GB")
        << QByteArray("\x1dv0\x00\xff\xff\xff\xff", 8) + data;
    QTest::newRow("graphics block claiming 4 GB") << QByteArray("\x1d"
                                                                "8L\xff\xff\xff\xff"
                                                                "0p",
                                                                9) +
                                                         data;
    QTest::newRow("stored image claiming 34 GB")
        << QByteArray("\x1cq\x01\xff\xff\xff\xff", 7) + data;
    QTest::newRow("user characters cut off") << QByteArray("\x1b&\x03\x20\x7e\x0c", 6) + data;
    QTest::newRow("an image within the limit, cut off")
        << QByteArray("\x1dv0\x00\x48\x00\x00\x04", 8) + data;
    QTest::newRow("a command not yet whole") << QByteArray("\x1d(k\x10\x00\x31", 6);
}

// What the last host left unfinished swallows the rest of its own connection (the stream
// stays in step, ESC @ included), but not the next one's.
void tst_PrinterLimits::aNewConnectionIsAnsweredWhateverTheLastLeftUnfinished()
{
    QFETCH(QByteArray, unfinished);
    Bench b;
    QCOMPARE(b.ask(unfinished + "\x1b@\x05\x01"), QByteArray());
    QVERIFY(b.printer.newConnection());
    QCOMPARE(b.ask("\x10\x04\x01\x05\x01"), QByteArray("\x16\x06\x01"));
    // With nothing unfinished there is nothing to drop.
    QVERIFY(!b.printer.newConnection());
}

void tst_PrinterLimits::aMacroBeyondTheMacroAreaIsRefused_data()
{
    // Each recording NAME=SIZE, silent, or printing with a trailing "p".
    QTest::addColumn<QStringList>("recordings");
    QTest::addColumn<QByteArray>("directory");
    QTest::addColumn<int>("refusals");
    QTest::newRow("a silent recording longer than the area")
        << QStringList{"Big=70000", "Small=10"} << QByteArray("\r\n10     U      Small\r\n") << 1;
    QTest::newRow("a printing recording longer than the area")
        << QStringList{"Big=70000p"} << QByteArray("\r\n") << 1;
    QTest::newRow("no room beside the other macros")
        << QStringList{"A=40000", "B=30000"} << QByteArray("\r\n40000  U      A\r\n") << 1;
    QTest::newRow("the room of the macro it replaces counts")
        << QStringList{"A=40000", "A=65535"} << QByteArray("\r\n65535  U      A\r\n") << 0;
}

void tst_PrinterLimits::aMacroBeyondTheMacroAreaIsRefused()
{
    QFETCH(QStringList, recordings);
    QFETCH(QByteArray, directory);
    QFETCH(int, refusals);
    Bench b;
    QStringList trace;
    connect(&b.printer, &VirtualPrinter::commandUnderstood, this,
            [&](const QString &line) { trace.append(line); });
    for (const QString &recording : recordings) {
        const QByteArray name = recording.section(QLatin1Char('='), 0, 0).toLatin1();
        QString size = recording.section(QLatin1Char('='), 1);
        const bool printing = size.endsWith(QLatin1Char('p'));
        if (printing)
            size.chop(1);
        const QByteArray bytes(size.toInt(), 'x');
        if (printing)
            b.printer.receive("\x1bg\x01" + bytes + "\x1bg\x02" + macroCommand('m', name));
        else
            b.printer.receive(macroCommand('b', name) + bytes + macroCommand('e', name));
    }
    QCOMPARE(b.directory(), directory);
    QCOMPARE(trace.filter(QLatin1String("\" refused: ")).size(), refusals);
    QVERIFY(!b.printer.recording());
    QCOMPARE(b.ask("\x05\x01"), QByteArray("\x06\x01"));
}

QTEST_GUILESS_MAIN(tst_PrinterLimits)
#include "tst_printerlimits.moc"
