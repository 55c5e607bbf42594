#pragma once

#include "receipt/ReceiptGlyphs.h"

#include <QImage>

// Draws receipt paper straight into a 1-bit image, as a receipt file holds it: the same
// places and sizes as the painter's, each pixel black or white, the gap of a cut white.
// Characters are copied from masks drawn once, pictures bit by bit: no painter per receipt.
class ReceiptBitmap
{
public:
    explicit ReceiptBitmap(PaperFormat format);

    // Format_Mono, colour 0 the paper and 1 the ink.
    QImage image(const QList<ReceiptLine> &lines);

    // The rows of a 1-bit image, MSB leftmost, a set bit ink.
    struct Canvas
    {
        uchar *bits = nullptr;
        qsizetype stride = 0;
        int width = 0;
        int height = 0;

        explicit Canvas(QImage &image);
        uchar *row(int y) const { return bits + y * stride; }
    };

private:
    void drawRuns(const Canvas &canvas, const ReceiptLine &line, int top);
    void drawUpsideDown(const Canvas &canvas, const ReceiptLine &line, int top);
    void drawPicture(const Canvas &canvas, const ReceiptLine &line, int top) const;

    PaperFormat m_format;
    ReceiptGlyphs m_glyphs;
};
