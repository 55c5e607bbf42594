#pragma once

#include "receipt/ReceiptLine.h"

#include <QByteArrayView>

// The image data of a printer's picture commands decoded into pictures, pure and without
// state: bands of columns (bit images), rows (raster graphics) and columns (column graphics).
class ReceiptImages
{
public:
    // A bit image's mode: dots in a column (8 or 24) and how many printer dots each dot of
    // the data takes across and down.
    struct BitImageMode
    {
        int dots = 0; // 0: not a mode the printer has
        int scaleX = 1;
        int scaleY = 1;
    };
    // ESC * m: 0 and 1 are 8 dots, 32 and 33 are 24 dots; single density (0, 32) doubles
    // across, and the 8-dot modes print each dot three dots tall.
    static BitImageMode bitImageMode(int m);
    // columns columns of mode.dots dots, each column dots / 8 bytes, the top dot the top bit
    // of its first byte; the result is in printer dots, the mode's scale applied.
    static RasterImage bitImage(const BitImageMode &mode, int columns, QByteArrayView data);
    // width by height dots stored row after row, (width + 7) / 8 bytes a row.
    static RasterImage rows(int width, int height, QByteArrayView data);
    // width by height dots stored column after column, (height + 7) / 8 bytes a column.
    static RasterImage columns(int width, int height, QByteArrayView data);
    // Each dot made scaleX by scaleY dots.
    static RasterImage scaled(const RasterImage &image, int scaleX, int scaleY);
    // The dots of b set in a as well; b no larger than a.
    static void overlay(RasterImage &a, const RasterImage &b, int x = 0);
};
