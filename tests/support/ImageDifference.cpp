/*
 * Counts the pixels that differ clearly between two images, converting both to 32-bit ARGB first
 * so that each pixel's four channels can be read directly.
 */
#include "support/ImageDifference.h"

qsizetype differingPixels(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    qsizetype differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            // A pixel counts once when any channel differs by more than 64: red 200 against 130
            // (70) counts, 200 against 140 (60) does not.
            if (qAbs(qRed(p[col]) - qRed(q[col])) > 64 ||
                qAbs(qGreen(p[col]) - qGreen(q[col])) > 64 ||
                qAbs(qBlue(p[col]) - qBlue(q[col])) > 64 ||
                qAbs(qAlpha(p[col]) - qAlpha(q[col])) > 64)
                ++differing;
        }
    }
    return differing;
}
