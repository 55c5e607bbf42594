#pragma once

#include "receipt/PictureOutcome.h"
#include "receipt/ReceiptLine.h"

#include <QByteArrayView>
#include <QHash>

// The printer's graphics memory behind GS ( L and GS 8 L: the graphics stored in the print
// buffer until printed, and the graphics kept under two-byte key codes (NV and download).
class ReceiptGraphics
{
public:
    using Outcome = PictureOutcome;

    // body: the command after its length bytes (m fn and the function's parameters).
    Outcome command(QByteArrayView body);
    // Initialising the printer empties the print buffer; keyed graphics stay.
    void clearBuffer() { m_buffer = {}; }

private:
    struct Stored
    {
        RasterImage image;
        int scaleX = 1;
        int scaleY = 1;
    };

    Outcome store(QByteArrayView params, bool columnFormat);
    Outcome define(QByteArrayView params, bool columnFormat, QHash<QByteArray, RasterImage> &into);
    Outcome printKeyed(QByteArrayView params, const QHash<QByteArray, RasterImage> &from);

    Stored m_buffer;
    QHash<QByteArray, RasterImage> m_nv;
    QHash<QByteArray, RasterImage> m_download;
};
