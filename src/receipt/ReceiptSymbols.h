#pragma once

#include "receipt/ReceiptLine.h"

// Barcodes and QR codes as pictures of their modules (one dot a module), encoded by
// libzint. Data a printer would refuse is refused with the reason.
class ReceiptSymbols
{
public:
    // In the order of the printer's barcode numbers: GS k 65 is UPC-A, 73 CODE128, 74
    // GS1-128, 75 to 78 the GS1 DataBar kinds, 79 CODE128 with the code sets left to the
    // printer.
    enum class Barcode {
        UpcA,
        UpcE,
        Ean13,
        Ean8,
        Code39,
        Itf,
        Codabar,
        Code93,
        Code128,
        Gs1_128,
        DataBar,
        DataBarTruncated,
        DataBarLimited,
        DataBarExpanded,
        Code128Auto,
    };

    struct Result
    {
        RasterImage modules; // empty when refused
        QByteArray readable; // the human-readable text under or over a barcode
        QString error;

        bool ok() const { return modules.width > 0; }
    };

    static Result barcode(Barcode type, const QByteArray &data);
    // errorLevel 0 to 3: L, M, Q, H.
    static Result qrCode(const QByteArray &data, int errorLevel);
    // columns and rows 0: as the encoder sees fit; errorLevel 0 to 8, or -1 by the data.
    static Result pdf417(const QByteArray &data, int columns, int rows, int errorLevel,
                         bool truncated);
    static QString name(Barcode type);
};
