/*
 * Keeps the settings that barcode, QR code and PDF417 commands leave, and turns a print command
 * into a PictureOutcome. The outcome is empty for a setting, refused with a message, not drawn for
 * an unknown function, or a module image with its scale. Each symbol is built by ReceiptSymbols
 * and passed through fitted(), which checks only its width against the paper.
 */
#include "receipt/ReceiptCodes.h"

#include "receipt/ReceiptRendering.h"
#include "receipt/ReceiptSymbols.h"

using namespace ReceiptRendering;

namespace {

// Shorthands for PictureOutcome's factories for a refused command and for one that draws nothing.
constexpr auto refused = &PictureOutcome::refused;
constexpr auto notDrawn = &PictureOutcome::notDrawn;

} // namespace

ReceiptCodes::Outcome ReceiptCodes::barcodeCommand(Op op, const char *p, qsizetype length)
{
    // Byte 2 is m for GS k and n for the setting commands; a shorter command reads as 0.
    const int n = length > 2 ? u(p, 2) : 0;
    switch (op) {
    case Op::BarcodeHeight:
        // Values outside each range leave the setting as it was.
        if (n > 0)
            m_barcodeHeight = n;
        return {};
    case Op::ModuleWidth:
        if (n >= 1 && n <= 6)
            m_moduleWidth = n;
        return {};
    case Op::ReadablePosition:
        if (digitArgument(n) <= 3)
            m_readablePosition = digitArgument(n);
        return {};
    case Op::ReadableFont:
        if (digitArgument(n) <= 1)
            m_readableFontB = digitArgument(n) == 1;
        return {};
    default:
        break;
    }
    // GS k m d1...dk NUL for m 0 to 6; GS k m n d1...dn for m 65 to 79.
    if (n <= 6) {
        if (p[length - 1] != 0)
            return refused(QStringLiteral("barcode refused: data not ended by NUL"));
        return barcode(n, QByteArray(p + 3, length - 4));
    }
    if (n >= 65 && n <= 79)
        return barcode(n - 65, QByteArray(p + 4, length - 4));
    return notDrawn();
}

ReceiptCodes::Outcome ReceiptCodes::barcode(int type, const QByteArray &data) const
{
    const auto symbology = ReceiptSymbols::Barcode(type);
    const ReceiptSymbols::Result symbol = ReceiptSymbols::barcode(symbology, data);
    const QString name = ReceiptSymbols::name(symbology);
    if (!symbol.ok()) {
        return refused(
            QStringLiteral("barcode refused: %1 data %2")
                .arg(name, symbol.error.isEmpty() ? QStringLiteral("not valid") : symbol.error));
    }
    Outcome outcome = fitted(symbol.modules, m_moduleWidth, m_barcodeHeight,
                             QStringLiteral("barcode refused: %1 wider than the paper").arg(name));
    outcome.caption = symbol.readable;
    // Bit 0 of the position puts the text above and bit 1 below, so 3 gives both.
    outcome.captionAbove = m_readablePosition & 1;
    outcome.captionBelow = m_readablePosition & 2;
    outcome.captionFontB = m_readableFontB;
    return outcome;
}

ReceiptCodes::Outcome ReceiptCodes::twoDimensional(const char *p, qsizetype length)
{
    // Byte 5 is cn and byte 6 is fn. PDF417 parameters start at byte 7, and QR needs byte 7 as its
    // n.
    if (length >= 7 && u(p, 5) == 48)
        return pdf417(u(p, 6), p + 7, length - 7);
    if (length < 8 || u(p, 5) != 49)
        return notDrawn();
    return qrCode(u(p, 6), u(p, 7), p, length);
}

// QR code settings, store and print: GS ( k pL pH 49 fn n ...
ReceiptCodes::Outcome ReceiptCodes::qrCode(int fn, int n, const char *p, qsizetype length)
{
    switch (fn) {
    case 65: // model
        return {};
    case 67:
        if (n >= 1 && n <= 16)
            m_qrModuleSize = n;
        return {};
    case 69:
        if (n >= 48 && n <= 51)
            m_qrErrorLevel = n - 48;
        return {};
    case 80:
        // The data begins after byte 7. It stays stored after printing, so fn 81 can print it
        // again.
        m_qrData = QByteArray(p + 8, length - 8);
        return {};
    case 81: {
        const ReceiptSymbols::Result symbol = ReceiptSymbols::qrCode(m_qrData, m_qrErrorLevel);
        if (!symbol.ok())
            return refused(QStringLiteral("QR code refused: ") + symbol.error);
        return fitted(symbol.modules, m_qrModuleSize, m_qrModuleSize,
                      QStringLiteral("QR code refused: wider than the paper"));
    }
    default:
        return notDrawn();
    }
}

// PDF417 settings, store and print: GS ( k pL pH 48 fn parameters.
ReceiptCodes::Outcome ReceiptCodes::pdf417(int fn, const char *parameters, qsizetype size)
{
    const int n = size > 0 ? u(parameters, 0) : -1;
    Pdf417Settings &s = m_pdf417;
    switch (fn) {
    case 65:
        if (n >= 0 && n <= 30)
            s.columns = n;
        return {};
    case 66:
        if (n == 0 || (n >= 3 && n <= 90))
            s.rows = n;
        return {};
    case 67:
        if (n >= 2 && n <= 8)
            s.moduleWidth = n;
        return {};
    case 68:
        if (n >= 2 && n <= 8)
            s.rowHeight = n;
        return {};
    case 69:
        // m 48: a level from 48 to 56; m 49: a share of the data, left to the encoder.
        if (size >= 2)
            s.errorLevel = n == 48 && u(parameters, 1) >= 48 && u(parameters, 1) <= 56
                               ? u(parameters, 1) - 48
                               : -1;
        return {};
    case 70:
        s.truncated = n == 1;
        return {};
    case 80:
        s.data = size > 1 ? QByteArray(parameters + 1, size - 1) : QByteArray();
        return {};
    case 81: {
        const ReceiptSymbols::Result symbol =
            ReceiptSymbols::pdf417(s.data, s.columns, s.rows, s.errorLevel, s.truncated);
        if (!symbol.ok())
            return refused(QStringLiteral("PDF417 refused: ") + symbol.error);
        // Rows are moduleWidth·rowHeight dots tall: widths 3 and 3 give 3-dot modules in 9-dot
        // rows.
        return fitted(symbol.modules, s.moduleWidth, s.moduleWidth * s.rowHeight,
                      QStringLiteral("PDF417 refused: wider than the paper"));
    }
    default:
        return notDrawn();
    }
}

ReceiptCodes::Outcome ReceiptCodes::fitted(const RasterImage &modules, int scaleX, int scaleY,
                                           const QString &tooWide) const
{
    // Only the width is checked. On paper 512 dots wide, 180 modules at scale 3 need 540 dots and
    // are refused; at scale 2 they need 360 and print.
    if (modules.width * scaleX > m_paperWidth)
        return refused(tooWide);
    return PictureOutcome::print(modules, scaleX, scaleY);
}
