#include "receipt/ReceiptFiles.h"
#include "receipt/ReceiptRenderer.h"

#include <QTemporaryDir>
#include <QTest>

// Receipt files are drawn and written by several threads: whatever order they finish in,
// each receipt has its file under its number, whole, and the first file that could not be
// written is the one reported.
class tst_ReceiptFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writesEachReceiptUnderItsNumber_data();
    void writesEachReceiptUnderItsNumber();
};

void tst_ReceiptFiles::writesEachReceiptUnderItsNumber_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A folder standing where a file is to go, so that that file cannot be written.
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<bool>("folderMissing");
    QTest::addColumn<int>("count");
    // The rows of paper in the first and the last file, where known (0 where not): a margin
    // of 16 above and below, 30 a line of text.
    QTest::addColumn<int>("firstHeight");
    QTest::addColumn<int>("lastHeight");
    QTest::addColumn<QString>("reported");
    // Why that file was not written.
    QTest::addColumn<QString>("cause");

    const QByteArray cut = "\x1dV\x01";
    const QByteArray receipt = "Coffee 3.20\nTotal 3.20\n" + cut;
    QTest::newRow("each cut ends a file, and what follows the last cut is one")
        << receipt.repeated(9) + "After\n"
        << QString() << false << 10 << 0 << 16 + 30 + 16 << QStringLiteral("receipt-0010.png")
        << QString();
    // More parts than may wait for a writer at once, by their lines.
    QTest::newRow("a receipt never cut, in parts")
        << QByteArray("Line\n").repeated(2600) << QString() << false << 6 << 16 + 500 * 30 + 16
        << 16 + 100 * 30 + 16 << QStringLiteral("receipt-0006.png") << QString();
    QTest::newRow("a file that cannot be written, the others are")
        << receipt.repeated(6) << QStringLiteral("receipt-0003.png") << false << 6 << 0 << 0
        << QStringLiteral("receipt-0003.png") << QStringLiteral("Is a directory");
    QTest::newRow("no folder: the first file is reported")
        << receipt.repeated(6) << QString() << true << 6 << 0 << 0
        << QStringLiteral("receipt-0001.png") << QStringLiteral("No such file or directory");
}

void tst_ReceiptFiles::writesEachReceiptUnderItsNumber()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, blocked);
    QFETCH(bool, folderMissing);
    QFETCH(int, count);
    QFETCH(int, firstHeight);
    QFETCH(int, lastHeight);
    QFETCH(QString, reported);
    QFETCH(QString, cause);
    QTemporaryDir temporary;
    const QDir dir(folderMissing ? temporary.filePath(QStringLiteral("gone")) : temporary.path());
    if (!blocked.isEmpty())
        QVERIFY(dir.mkdir(blocked));

    const PaperFormat format;
    ReceiptRenderer renderer(format);
    bool finished = false;
    {
        ReceiptFiles files(dir.path(), format);
        // Fed as the printer takes data: in pieces.
        for (qsizetype at = 0; at < bytes.size(); at += 100) {
            renderer.feed(bytes.mid(at, 100));
            files.add(renderer.takeLines());
        }
        renderer.finishLine();
        files.add(renderer.takeLines());
        finished = files.finish();
        QCOMPARE(files.lastPath(), dir.filePath(reported));
        if (!cause.isEmpty())
            QCOMPARE(files.errorText(),
                     QStringLiteral("cannot write %1: %2").arg(dir.filePath(reported), cause));
    }
    QCOMPARE(finished, blocked.isEmpty() && !folderMissing);
    if (folderMissing) {
        QVERIFY(!dir.exists());
        return;
    }
    // Nothing half-written is left.
    QCOMPARE(dir.entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
    const QStringList written =
        dir.entryList({QStringLiteral("receipt-*.png")}, QDir::Files, QDir::Name);
    QCOMPARE(written.size(), count - (blocked.isEmpty() ? 0 : 1));
    for (int number = 1; number <= count; ++number) {
        const QString name = QStringLiteral("receipt-%1.png").arg(number, 4, 10, QLatin1Char('0'));
        if (name == blocked)
            continue;
        const QImage image(dir.filePath(name));
        QVERIFY2(!image.isNull(), qPrintable(name));
        QCOMPARE(image.width(), format.widthDots + 32);
        if (number == 1 && firstHeight > 0)
            QCOMPARE(image.height(), firstHeight);
        if (number == count && lastHeight > 0)
            QCOMPARE(image.height(), lastHeight);
    }
}

QTEST_MAIN(tst_ReceiptFiles)
#include "tst_receiptfiles.moc"
