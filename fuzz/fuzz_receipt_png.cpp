// The receipt files' PNG encoder: any 1-bit picture, of any width and height, reads back
// through Qt's PNG reader exactly as it was drawn. The first two bytes give the width, the
// next two the height; the rows are the bytes that follow, taken again from the start when
// they run out, so that a short input still makes tall pictures with repeated rows.

#include "FuzzCheck.h"

#include "receipt/ReceiptPng.h"

#include <QImage>

namespace {

constexpr int MostWidth = 640;
constexpr int MostHeight = 4096;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5)
        return 0;
    const int width = 1 + (data[0] | data[1] << 8) % MostWidth;
    const int height = 1 + (data[2] | data[3] << 8) % MostHeight;
    const uint8_t *bits = data + 4;
    const size_t count = size - 4;

    QImage picture(width, height, QImage::Format_Mono);
    picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    size_t at = 0;
    for (int y = 0; y < height; ++y) {
        uchar *row = picture.scanLine(y);
        for (qsizetype x = 0; x < picture.bytesPerLine(); ++x) {
            row[x] = bits[at];
            at = (at + 1) % count;
        }
    }

    ReceiptPng encoder;
    const QByteArray file = encoder.encode(picture);
    const QImage read = QImage::fromData(file, "PNG");
    FUZZ_CHECK(!read.isNull());
    FUZZ_CHECK(read.size() == picture.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            FUZZ_CHECK(read.pixel(x, y) == picture.pixel(x, y));
    }
    // The same picture packs to the same bytes: an encoder keeps no state between files.
    FUZZ_CHECK(encoder.encode(picture) == file);
    return 0;
}
