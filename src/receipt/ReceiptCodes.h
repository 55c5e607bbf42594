#pragma once

#include "printer/ReceiptCommands.h"
#include "receipt/PictureOutcome.h"

#include <QByteArray>
#include <QString>

// Barcodes and 2-D codes (QR and PDF417): the settings their commands leave, and the symbol
// a print command makes with them, checked against the paper's width.
class ReceiptCodes
{
public:
    using Outcome = PictureOutcome;

    explicit ReceiptCodes(int paperWidthDots)
        : m_paperWidth(paperWidthDots)
    {
    }

    // The barcode settings (height, module width, readable text) and GS k, whole.
    Outcome barcodeCommand(ReceiptCommands::Op op, const char *p, qsizetype length);
    // GS ( k pL pH cn fn parameters, whole: QR codes (cn 49) and PDF417 (cn 48).
    Outcome twoDimensional(const char *p, qsizetype length);
    // Initialising the printer returns every setting to its default and forgets stored data.
    void initialise() { *this = ReceiptCodes(m_paperWidth); }

private:
    Outcome barcode(int type, const QByteArray &data) const;
    Outcome qrCode(int fn, int n, const char *p, qsizetype length);
    Outcome pdf417(int fn, const char *parameters, qsizetype size);
    // A symbol to print at scaleX by scaleY dots a module, or refused with tooWide when it is
    // wider than the paper.
    Outcome fitted(const RasterImage &modules, int scaleX, int scaleY,
                   const QString &tooWide) const;

    int m_paperWidth;
    int m_barcodeHeight = 162;
    int m_moduleWidth = 3;
    int m_readablePosition = 0; // 0 none, 1 above, 2 below, 3 both
    bool m_readableFontB = false;
    int m_qrModuleSize = 3;
    int m_qrErrorLevel = 0;
    QByteArray m_qrData;
    struct Pdf417Settings
    {
        int columns = 0; // 0: as many as fit
        int rows = 0;    // 0: as many as needed
        int moduleWidth = 3;
        int rowHeight = 3;   // in module widths
        int errorLevel = -1; // -1: by the amount of data
        bool truncated = false;
        QByteArray data;
    } m_pdf417;
};
