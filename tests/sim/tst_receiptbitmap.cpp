/*
 * Checks that ReceiptBitmap, which draws receipt lines straight to 1-bit, matches ReceiptPainter's
 * image once ReceiptFiles::fileImage has reduced it to black and white. The bytes of each row go
 * through ReceiptRenderer into ReceiptLine values. Both drawers are given the same lines and the
 * same paper format, taken from the row's model. A few differing pixels are allowed, in proportion
 * to the ink.
 */
#include "sim/ReceiptBitmap.h"
#include "sim/ReceiptFiles.h"
#include "sim/ReceiptPainter.h"
#include "sim/ReceiptRenderer.h"
#include "support/ImageDifference.h"

#include <QTest>

namespace {

// finishLine runs before takeLines, so bytes that do not end in a newline still give their last
// line; the barcode, raster and cut rows end that way.
QList<ReceiptLine> render(const QByteArray &bytes, const PaperFormat &format)
{
    ReceiptRenderer renderer(format);
    renderer.feed(bytes);
    renderer.finishLine();
    return renderer.takeLines();
}

// Counts pixels darker than mid-grey, so the count works for both mono and colour images.
int inked(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 128;
    }
    return n;
}

} // namespace

// The receipt files are drawn 1-bit, without a painter: each kind of line must come out as
// the painter draws it, halved to black and white as a file holds it.
class tst_ReceiptBitmap : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void drawsEachLineAsThePainterDoes_data();
    void drawsEachLineAsThePainterDoes();
};

void tst_ReceiptBitmap::drawsEachLineAsThePainterDoes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("model");
    const QByteArray text = "Sourdough loaf 14.20 {gq}|\n";
    QTest::newRow("plain") << text << QStringLiteral("CV4200");
    // The same text twice, on the row's narrower paper format.
    QTest::newRow("narrow paper") << text + text << QStringLiteral("R615DX");
    QTest::newRow("font B, bold") << QByteArray("\x1b!\x09") + text << QStringLiteral("CV4200");
    QTest::newRow("italic") << QByteArray("\x1b" "4\x01") + text << QStringLiteral("CV4200");
    QTest::newRow("reversed, underlined")
        << QByteArray("\x1d" "B\x01\x1b-\x02") + text << QStringLiteral("CV4200");
    QTest::newRow("sizes on one base line")
        << QByteArray("a\x1d!\x11" "b\x1d!\x33" "c\x1d!\x70" "d\n") << QStringLiteral("CV4200");
    QTest::newRow("right spacing") << QByteArray("\x1b \x05") + text << QStringLiteral("CV4200");
    QTest::newRow("rotated") << QByteArray("\x1bV\x01") + text << QStringLiteral("CV4200");
    QTest::newRow("upside down") << QByteArray("\x1b{\x01") + text << QStringLiteral("CV4200");
    QTest::newRow("centred with a margin")
        << QByteArrayLiteral("\x1dL\x13\x00\x1b" "a\x01") + text << QStringLiteral("CV4200");
    QTest::newRow("barcode with its text")
        << QByteArrayLiteral("\x1dH\x02\x1dh\x30\x1dk\x02" "501234567890\x00")
        << QStringLiteral("CV4200");
    // 3 bytes across, 2 rows, doubled both ways.
    QTest::newRow("raster image, scaled")
        << QByteArrayLiteral("\x1dv0\x03\x03\x00\x02\x00\xf0\x0f\xa5\x81\x7e\xff")
        << QStringLiteral("CV4200");
    QTest::newRow("bit image in a line of text")
        << QByteArrayLiteral("ab\x1b*\x21\x02\x00\xff\x00\x81\x18\x3c\x7e" "cd\n")
        << QStringLiteral("CV4200");
    QTest::newRow("cut and partial cut")
        << text + QByteArrayLiteral("\x1dV\x00") + text + "\x1dV\x01" << QStringLiteral("CV4200");
}

void tst_ReceiptBitmap::drawsEachLineAsThePainterDoes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, model);
    // The format follows the model name, so each row picks its paper width.
    const PaperFormat format = PaperFormat::forModel(model);
    const QList<ReceiptLine> lines = render(bytes, format);
    const QImage expected = ReceiptFiles::fileImage(ReceiptPainter(format).image(lines));
    const QImage drawn = ReceiptBitmap(format).image(lines);
    QCOMPARE(drawn.format(), QImage::Format_Mono);
    QCOMPARE(drawn.size(), expected.size());
    // The line is there at all, not paper alone.
    QVERIFY(inked(expected) > 0);
    // Ink of two characters that overlap may halve differently, pixel by pixel.
    const qsizetype differing = differingPixels(drawn, expected);
    // At most one percent of the inked pixels may differ: with 5000 inked pixels up to 50 may
    // differ. Integer division means that under 100 inked pixels, none may differ.
    QVERIFY2(differing <= inked(expected) / 100,
             qPrintable(QStringLiteral("%1 of %2 pixels differ").arg(differing).arg(inked(expected))));
}

QTEST_MAIN(tst_ReceiptBitmap)
#include "tst_receiptbitmap.moc"
