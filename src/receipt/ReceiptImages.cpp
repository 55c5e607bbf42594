/*
 * Decodes the image data of picture commands into 1-bit RasterImages laid out row by row. Each
 * decoder starts from a zeroed image and only sets bits, so data shorter than the picture leaves
 * the rest white, and extra data is ignored. bitImage decodes columns and then scales by the mode,
 * and overlay merges planes by setting bits.
 */
#include "receipt/ReceiptImages.h"

namespace {

RasterImage blankImage(int width, int height)
{
    RasterImage image;
    image.width = width;
    image.height = height;
    image.bits = QByteArray(qsizetype(image.bytesPerRow()) * height, '\0');
    return image;
}

bool bitAt(QByteArrayView data, qsizetype byte, int bit)
{
    // Bytes past the end of the data read as unset dots.
    return byte < data.size() && (quint8(data[byte]) & (0x80 >> bit));
}

} // namespace

ReceiptImages::BitImageMode ReceiptImages::bitImageMode(int m)
{
    switch (m) {
    case 0:
        // Fields in order: dots per column, scale across, scale down.
        return {8, 2, 3};
    case 1:
        return {8, 1, 3};
    case 32:
        return {24, 2, 1};
    case 33:
        return {24, 1, 1};
    default:
        return {};
    }
}

RasterImage ReceiptImages::bitImage(const BitImageMode &mode, int columns, QByteArrayView data)
{
    if (mode.dots == 0 || columns <= 0)
        return {};
    return scaled(ReceiptImages::columns(columns, mode.dots, data), mode.scaleX, mode.scaleY);
}

RasterImage ReceiptImages::rows(int width, int height, QByteArrayView data)
{
    if (width <= 0 || height <= 0)
        return {};
    RasterImage image = blankImage(width, height);
    const qsizetype n = qMin(image.bits.size(), data.size());
    std::copy(data.begin(), data.begin() + n, image.bits.begin());
    // Dots past the width in a row's last byte are not part of the picture.
    if (width % 8) {
        // Example: width 10 leaves 10 % 8 = 2 dots in the last byte, so the mask is 0xC0.
        const char mask = char(0xFF << (8 - width % 8));
        for (int y = 0; y < height; ++y)
            image.bits[qsizetype(y + 1) * image.bytesPerRow() - 1] &= mask;
    }
    return image;
}

RasterImage ReceiptImages::columns(int width, int height, QByteArrayView data)
{
    if (width <= 0 || height <= 0)
        return {};
    RasterImage image = blankImage(width, height);
    const int perColumn = (height + 7) / 8;
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            // Example: height 24 gives 3 bytes per column; dot 10 of column x is bit 2 of byte x *
            // 3 + 1.
            if (bitAt(data, qsizetype(x) * perColumn + y / 8, y % 8))
                image.setPixel(x, y);
        }
    }
    return image;
}

RasterImage ReceiptImages::scaled(const RasterImage &image, int scaleX, int scaleY)
{
    if (scaleX == 1 && scaleY == 1)
        return image;
    RasterImage out = blankImage(image.width * scaleX, image.height * scaleY);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // Each output dot reads its source dot by integer division, so a scale of 3 repeats
            // every source dot three times.
            if (image.pixel(x / scaleX, y / scaleY))
                out.setPixel(x, y);
        }
    }
    return out;
}

void ReceiptImages::overlay(RasterImage &a, const RasterImage &b, int x)
{
    const int rows = qMin(a.height, b.height);
    // b is clipped to the part of a right of x and to the shorter height.
    const int columns = qMin(b.width, a.width - x);
    for (int y = 0; y < rows; ++y) {
        for (int i = 0; i < columns; ++i) {
            if (b.pixel(i, y))
                a.setPixel(x + i, y);
        }
    }
}
