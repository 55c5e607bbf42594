#include "receipt/ReceiptBitmap.h"
#include "receipt/ReceiptPng.h"
#include "receipt/ReceiptRenderer.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <QTest>

#include <zlib.h>

namespace {

QImage drawn(const QByteArray &bytes)
{
    const PaperFormat format;
    ReceiptRenderer renderer(format);
    renderer.feed(bytes);
    renderer.finishLine();
    return ReceiptBitmap(format).image(renderer.takeLines());
}

QImage mono(int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    return image;
}

// Bits from a fixed seed: as little for the packer to copy as an image can hold.
QImage noise(int width, int height)
{
    QImage image = mono(width, height);
    QRandomGenerator random(27);
    for (int y = 0; y < height; ++y) {
        uchar *row = image.scanLine(y);
        for (qsizetype i = 0; i < image.bytesPerLine(); ++i)
            row[i] = uchar(random.bounded(256));
    }
    return image;
}

// The bytes of a chunk of the file, and whether its checksum is right.
QByteArray chunk(const QByteArray &png, const char *type, bool *checked)
{
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const auto length = qsizetype(qFromBigEndian<quint32>(png.constData() + at));
        const QByteArray typeAndData = png.mid(at + 4, length + 4);
        if (typeAndData.startsWith(type)) {
            const quint32 crc = qFromBigEndian<quint32>(png.constData() + at + 8 + length);
            *checked = crc == crc32(0, reinterpret_cast<const Bytef *>(typeAndData.constData()),
                                    uInt(typeAndData.size()));
            return typeAndData.mid(4);
        }
        at += length + 12;
    }
    *checked = false;
    return {};
}

} // namespace

// Receipt files are packed by our own PNG encoder: whatever the image, the file must read
// back, in Qt and in zlib, as exactly the pixels drawn.
class tst_ReceiptPng : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsBackAsDrawn_data();
    void readsBackAsDrawn();
    void keepsReceiptsSmall();
};

void tst_ReceiptPng::readsBackAsDrawn_data()
{
    QTest::addColumn<QImage>("image");
    QTest::newRow("blank paper") << mono(608, 300);
    QTest::newRow("text and a cut")
        << drawn("Sourdough loaf 14.20 {gq}|\n\x1d!\x11" "Big\n\x1dV\x01");
    QTest::newRow("barcode") << drawn("\x1dH\x02\x1dh\x50\x1dw\x03\x1dk\x02" "501234567890\x00");
    QTest::newRow("reversed and underlined")
        << drawn("\x1d" "B\x01\x1b-\x02" "Total 99.95\n\x1d" "B\x00Paid\n");
    QTest::newRow("picture")
        << drawn(QByteArrayLiteral("\x1dv0\x03\x03\x00\x02\x00\xf0\x0f\xa5\x81\x7e\xff"));
    // More rows alike than one copy reaches, and more tokens than one block holds.
    QTest::newRow("very tall")
        << drawn(QByteArray("Line of a long receipt\n\x1b" "d\x08").repeated(120));
    QTest::newRow("noise over several blocks") << noise(608, 900);
    QTest::newRow("one pixel wide") << noise(1, 700);
    QTest::newRow("one pixel") << noise(1, 1);
    QTest::newRow("width not a whole byte") << noise(13, 40);
    QImage blankAfterInk = mono(9, 400);
    blankAfterInk.setPixel(8, 0, 1);
    QTest::newRow("a dot, then one byte and a bit of paper per row") << blankAfterInk;
    // The stream's checksum takes rows up to 4096 bytes in one step and reduces its sums
    // every 64 rows: full ink at that width is the most the sums hold, wider rows go
    // another way.
    QImage fullInk = mono(4095 * 8, 66);
    fullInk.fill(1);
    QTest::newRow("full ink, rows as wide as the quick checksum takes") << fullInk;
    QTest::newRow("rows wider than the quick checksum takes") << noise(40000, 3);
    QImage lsb = noise(20, 20).convertToFormat(QImage::Format_MonoLSB);
    QTest::newRow("bits in the other order") << lsb;
}

void tst_ReceiptPng::readsBackAsDrawn()
{
    QFETCH(QImage, image);
    // Bits past the width are no pixel: whatever they hold, the file is the same.
    QImage dirty = image.convertToFormat(QImage::Format_Mono);
    if (dirty.width() % 8 != 0) {
        for (int y = 0; y < dirty.height(); ++y)
            dirty.scanLine(y)[dirty.width() / 8] |= uchar(0xFF >> (dirty.width() % 8));
    }
    ReceiptPng encoder;
    const QByteArray png = encoder.encode(image);
    QCOMPARE(encoder.encode(dirty), png);

    bool checked = false;
    const QByteArray header = chunk(png, "IHDR", &checked);
    QVERIFY(checked);
    QCOMPARE(header.mid(8, 2), QByteArray("\x01\x03", 2)); // 1 bit, a palette
    const QByteArray data = chunk(png, "IDAT", &checked);
    QVERIFY(checked);
    // zlib checks the stream's own checksum too.
    const qsizetype rows = qsizetype(image.height()) * ((image.width() + 7) / 8 + 1);
    QByteArray raw(rows + 1, '\0');
    uLongf rawLength = uLongf(raw.size());
    QCOMPARE(uncompress(reinterpret_cast<Bytef *>(raw.data()), &rawLength,
                        reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size())),
             Z_OK);
    QCOMPARE(qsizetype(rawLength), rows);

    const QImage read = QImage::fromData(png, "PNG");
    QCOMPARE(read.size(), image.size());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (read.pixel(x, y) != image.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel %1, %2 differs").arg(x).arg(y)));
        }
    }
}

// Rows of paper and rows that repeat the row above cost next to nothing; text costs a few
// bits a byte.
void tst_ReceiptPng::keepsReceiptsSmall()
{
    QByteArray receipt;
    for (int line = 0; line < 36; ++line)
        receipt += "Item " + QByteArray::number(line) + " the quick brown fox jumps over  4.45\n";
    receipt += "\x1dH\x02\x1dh\x40\x1dw\x02\x1dk\x02" "501234567890";
    receipt += QByteArray("\0\n\x1dV\x01", 6);
    const QImage image = drawn(receipt);
    const qsizetype pixelBytes = qsizetype(image.height()) * (image.width() / 8);
    const qsizetype size = ReceiptPng().encode(image).size();
    QVERIFY2(size < pixelBytes / 4, qPrintable(QStringLiteral("%1 bytes for %2 bytes of pixels")
                                                   .arg(size)
                                                   .arg(pixelBytes)));
    QVERIFY(ReceiptPng().encode(mono(608, 2000)).size() < 300);
}

QTEST_MAIN(tst_ReceiptPng)
#include "tst_receiptpng.moc"
