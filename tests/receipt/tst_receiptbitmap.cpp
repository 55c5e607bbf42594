/*
 * Each kind of receipt line is drawn twice, once by the painter and once by ReceiptBitmap straight
 * into a 1-bit image, and the two results must agree. The painter's image is first halved to black
 * and white by ReceiptFiles::fileImage, so both sides are compared in the form a receipt file
 * holds. The DataBar rows then take the 1-bit image alone: either the bars read back through
 * zbarimg, or the renderer refuses the data and traces why.
 */
#include "receipt/ReceiptBitmap.h"
#include "receipt/ReceiptFiles.h"
#include "receipt/ReceiptPainter.h"
#include "receipt/ReceiptRenderer.h"
#include "support/BarcodeReader.h"
#include "support/ImageDifference.h"

#include <QTest>

namespace {

// The paper format is passed in, so the same bytes can be laid out for either model. finishLine
// flushes a line the bytes left open, such as the bare barcode row that ends in no newline.
QList<ReceiptLine> render(const QByteArray &bytes, const PaperFormat &format)
{
    ReceiptRenderer renderer(format);
    renderer.feed(bytes);
    renderer.finishLine();
    return renderer.takeLines();
}

// Counts the dark pixels, those whose grey level is under 128. It is the measure of how much ink a
// drawing holds, and the allowed difference is scaled from it.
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
    void dataBarReadsBackFromTheFile_data();
    void dataBarReadsBackFromTheFile();
};

// Each row is a byte stream and a printer model. Only "narrow paper" uses R615DX; every other row
// uses CV4200, so each kind of line is tried on the default width.
void tst_ReceiptBitmap::drawsEachLineAsThePainterDoes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("model");
    const QByteArray text = "Sourdough loaf 14.20 {gq}|\n";
    QTest::newRow("plain") << text << QStringLiteral("CV4200");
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

// The painter's image is the reference here, not a stored golden file, so the test follows any
// change in how lines are laid out.
void tst_ReceiptBitmap::drawsEachLineAsThePainterDoes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, model);
    const PaperFormat format = PaperFormat::forModel(model);
    const QList<ReceiptLine> lines = render(bytes, format);
    const QImage expected = ReceiptFiles::fileImage(ReceiptPainter(format).image(lines));
    const QImage drawn = ReceiptBitmap(format).image(lines);
    QCOMPARE(drawn.format(), QImage::Format_Mono);
    // A size mismatch means the layout itself differs, whatever the pixels do, so it is checked
    // before any pixel is counted.
    QCOMPARE(drawn.size(), expected.size());
    // The line is there at all, not paper alone.
    QVERIFY(inked(expected) > 0);
    // Ink of two characters that overlap may halve differently, pixel by pixel.
    const qsizetype differing = differingPixels(drawn, expected);
    // At most one differing pixel for every hundred inked ones. For example, an expected image
    // with 4000 dark pixels allows up to 40 that differ.
    QVERIFY2(differing <= inked(expected) / 100,
             qPrintable(QStringLiteral("%1 of %2 pixels differ").arg(differing).arg(inked(expected))));
}

// The first column is the symbology byte written after GS k, and the data is sent in the counted
// form with a length byte. A row whose data is refused gives its refusal as the text instead.
void tst_ReceiptBitmap::dataBarReadsBackFromTheFile_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("data");
    // What zbarimg reads; empty where it cannot (it reads no DataBar Limited, and misreads
    // what follows an FNC1 in DataBar Expanded) or the data is refused.
    QTest::addColumn<QString>("read");
    // The text under the bars, or the refusal in the trace.
    QTest::addColumn<QString>("text");
    QTest::newRow("omnidirectional") << 75 << QByteArray("0061414199999")
                                     << QStringLiteral("DataBar:0100614141999996")
                                     << QStringLiteral("(01)00614141999996");
    QTest::newRow("truncated") << 76 << QByteArray("2001234567890")
                               << QStringLiteral("DataBar:0120012345678909")
                               << QStringLiteral("(01)20012345678909");
    QTest::newRow("limited") << 77 << QByteArray("1501234567890") << QString()
                             << QStringLiteral("(01)15012345678907");
    QTest::newRow("expanded") << 78 << QByteArray("0195012345678903310300012310ABC")
                              << QStringLiteral("DataBar-Exp:0195012345678903310300012310ABC")
                              << QStringLiteral("(01)95012345678903(3103)000123(10)ABC");
    QTest::newRow("expanded, FNC1 after a field")
        << 78 << QByteArray("10ABC{117261231") << QString()
        << QStringLiteral("(10)ABC(17)261231");
    QTest::newRow("too few digits")
        << 75 << QByteArray("123") << QString()
        << QStringLiteral("barcode refused: GS1 DataBar data needs 13 digits");
    QTest::newRow("limited above 1")
        << 77 << QByteArray("2001234567890") << QString()
        << QStringLiteral("barcode refused: GS1 DataBar Limited data needs 13 digits, the first "
                          "0 or 1");
    QTest::newRow("identifier cut short")
        << 78 << QByteArray("0195012345678903{13") << QString()
        << QStringLiteral("barcode refused: GS1 DataBar Expanded data has an application "
                          "identifier cut short");
}

void tst_ReceiptBitmap::dataBarReadsBackFromTheFile()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, data);
    QFETCH(QString, read);
    QFETCH(QString, text);
    const PaperFormat format;
    ReceiptRenderer renderer(format);
    QStringList trace;
    // Every trace message is collected. A refused symbol must leave exactly its refusal message,
    // and an accepted one must leave none.
    renderer.setTrace([&trace](const QString &t) { trace << t; });
    // Text under the bars, two dots a module, 80 dots tall.
    renderer.feed(QByteArrayLiteral("\x1dH\x02\x1dw\x02\x1dh\x50\x1dk") + char(kind) +
                  char(data.size()) + data);
    renderer.finishLine();
    const QList<ReceiptLine> lines = renderer.takeLines();
    // An empty result means the barcode was refused and nothing was laid out. The trace then has
    // to hold that one refusal message and nothing else.
    if (lines.isEmpty()) {
        QCOMPARE(trace, QStringList{text});
        return;
    }
    QCOMPARE(trace, QStringList());
    // The readable text is set to print under the bars, so it is the last line, shown with the
    // brackets around the application identifiers.
    QCOMPARE(lines.constLast().text(format), text);
    const QImage file = ReceiptBitmap(format).image(lines);
    // The bars alone are 80 dots tall, so anything taller shows the text line was drawn below
    // them.
    QVERIFY(file.height() > 80);
    if (!read.isEmpty())
        QCOMPARE(barcodesIn(file), QStringList{read});
}

QTEST_MAIN(tst_ReceiptBitmap)
#include "tst_receiptbitmap.moc"
