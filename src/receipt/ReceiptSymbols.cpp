/*
 * Turns barcode and 2-D code data into pictures of their modules. barcode() first holds the data
 * to what the printer takes for that symbology (checkData). It then either hands the data to
 * libzint through encode(), reshaping it where the encoder wants another form, or builds the
 * CODE128 kinds with ReceiptCode128. qrCode() and pdf417() refuse empty data and otherwise go
 * straight to encode(). A refusal comes back as a Result with the reason in error and no modules,
 * so ok() is false.
 */
#include "receipt/ReceiptSymbols.h"

#include "receipt/ReceiptCode128.h"

#include <zint.h>

#include <cctype>
#include <cstring>
#include <memory>

namespace {

// True when every byte of data is in allowed, and also true for empty data, so a caller that needs
// data checks its size itself. strchr finds the terminating NUL of allowed when asked for 0, so
// without c == 0 a NUL byte would pass every set.
bool allOf(const QByteArray &data, const char *allowed)
{
    for (const char c : data) {
        if (!std::strchr(allowed, c) || c == 0)
            return false;
    }
    return true;
}

constexpr const char *Digits = "0123456789";

// What the printer takes for each symbology, before the encoder sees it.
QString checkData(ReceiptSymbols::Barcode type, const QByteArray &data)
{
    using B = ReceiptSymbols::Barcode;
    const qsizetype n = data.size();
    // Lengths with and without the check digit are both let through: for example, UPC-A takes 11
    // or 12 digits and EAN13 takes 12 or 13.
    switch (type) {
    case B::UpcA:
        return allOf(data, Digits) && (n == 11 || n == 12)
                   ? QString()
                   : QStringLiteral("needs 11 or 12 digits");
    case B::UpcE:
        return allOf(data, Digits) && n >= 6 && n <= 8 ? QString()
                                                       : QStringLiteral("needs 6 to 8 digits");
    case B::Ean13:
        return allOf(data, Digits) && (n == 12 || n == 13)
                   ? QString()
                   : QStringLiteral("needs 12 or 13 digits");
    case B::Ean8:
        return allOf(data, Digits) && (n == 7 || n == 8) ? QString()
                                                         : QStringLiteral("needs 7 or 8 digits");
    case B::Code39:
        return n > 0 && allOf(data, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./")
                   ? QString()
                   : QStringLiteral("has a character CODE39 cannot carry");
    case B::Itf:
        // ITF interleaves digits in pairs, so an odd count is refused; empty data is refused too,
        // since allOf alone would pass it.
        return n > 0 && n % 2 == 0 && allOf(data, Digits)
                   ? QString()
                   : QStringLiteral("needs an even number of digits");
    case B::Codabar:
        // At least two bytes are needed; the letters A to D may come in either case and are made
        // capitals before encoding.
        return n > 1 && allOf(data, "0123456789ABCDabcd$+-./:")
                   ? QString()
                   : QStringLiteral("has a character CODABAR cannot carry");
    case B::Code93:
        for (const char c : data) {
            // The cast keeps a byte from 80 up from reading as negative where char is signed.
            if (quint8(c) > 127)
                return QStringLiteral("has a byte above 127");
        }
        return n > 0 ? QString() : QStringLiteral("is empty");
    case B::DataBar:
    case B::DataBarTruncated:
        return allOf(data, Digits) && n == 13 ? QString() : QStringLiteral("needs 13 digits");
    case B::DataBarLimited:
        // The length is checked before data.at(0), so the first byte is only read once 13 digits
        // are known to be there.
        return allOf(data, Digits) && n == 13 && data.at(0) <= '1'
                   ? QString()
                   : QStringLiteral("needs 13 digits, the first 0 or 1");
    case B::Code128:
    case B::Gs1_128:
    case B::DataBarExpanded:
    case B::Code128Auto:
        return {}; // checked as it is encoded
    }
    // A value outside the enum is let through unchecked.
    return {};
}

// The digits of the application identifier that data starts with: 2, 3 or 4 by its first
// digits, as GS1 numbers them.
int identifierLength(QByteArrayView data)
{
    // Callers make sure data starts with two digits. For example, 01 gives 2, 310 (two is 31)
    // gives 4, and 240 (two is 24) gives 3.
    const int two = (data.at(0) - '0') * 10 + (data.at(1) - '0');
    if (two <= 22 || two == 30 || two == 37 || two >= 90)
        return 2;
    if ((two >= 31 && two <= 36) || two == 39 || two == 70 || two == 72 || two >= 80)
        return 4;
    return 3;
}

// The data length of an identifier whose data has a fixed length (GS1's predefined
// lengths), or -1 when its data runs to an FNC1 or the end.
int fixedDataLength(QByteArrayView ai)
{
    const int two = (ai.at(0) - '0') * 10 + (ai.at(1) - '0');
    // For example, 01 gives 14 digits and 17 gives 6, while 10 gives -1, so its data runs to {1 or
    // to the end.
    if (two == 0)
        return 18;
    if (two >= 1 && two <= 3)
        return 14;
    if (two == 4)
        return 16;
    if (two >= 11 && two <= 19)
        return 6;
    if (two == 20)
        return 2;
    if (two >= 31 && two <= 36)
        return 6;
    if (two == 41)
        return 13;
    return -1;
}

// The printer's element string (identifiers and their data run together, "{1" ending a
// field of varying length) with each identifier in brackets, as the encoder reads GS1 data;
// empty when an identifier is cut short.
QByteArray bracketed(const QByteArray &data)
{
    QByteArray out;
    QByteArrayView rest(data);
    // Trace of 0112345678901231 followed by 10ABC: AI 01 takes its 14 fixed digits, giving
    // [01]12345678901231; AI 10 has no fixed length and no {1 follows, so ABC runs to the end,
    // giving [10]ABC. Empty data gives an empty result as well.
    while (!rest.isEmpty()) {
        if (rest.size() < 2 || !std::isdigit(quint8(rest.at(0))) ||
            !std::isdigit(quint8(rest.at(1))))
            return {};
        const int aiLength = identifierLength(rest);
        if (rest.size() < aiLength)
            return {};
        const QByteArrayView ai = rest.first(aiLength);
        rest = rest.sliced(aiLength);
        const int fixed = fixedDataLength(ai);
        // A fixed-length field shorter than its length takes what is left rather than being
        // refused.
        qsizetype end = fixed >= 0 ? qMin<qsizetype>(fixed, rest.size()) : rest.indexOf("{1");
        if (end < 0)
            end = rest.size();
        out += '[' + ai.toByteArray() + ']' + rest.first(end).toByteArray();
        rest = rest.sliced(end);
        // The {1 separator is dropped; after a fixed-length field it is passed over only if
        // present.
        if (rest.startsWith("{1"))
            rest = rest.sliced(2);
    }
    return out;
}

struct SymbolDeleter
{
    // Held in a unique_ptr so the zint symbol is freed on every return from encode().
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};

// Encodes data with one libzint symbology and copies the modules row by row into a RasterImage,
// one pixel per module. An option1 below 0 leaves the encoder's own option_1; option2 and option3
// are always set.
ReceiptSymbols::Result encode(int symbology, const QByteArray &data, int option1 = -1,
                              int option2 = 0, int option3 = 0, int inputMode = DATA_MODE)
{
    ReceiptSymbols::Result result;
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        result.error = QStringLiteral("encoder unavailable");
        return result;
    }
    symbol->symbology = symbology;
    symbol->input_mode = inputMode;
    if (option1 >= 0)
        symbol->option_1 = option1;
    symbol->option_2 = option2;
    symbol->option_3 = option3;
    const int status = ZBarcode_Encode(
        symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()));
    // A warning below ZINT_ERROR still gives a symbol and is accepted. An error, or a symbol with
    // no rows or columns, returns the encoder's error text with no modules.
    if (status >= ZINT_ERROR || symbol->width <= 0 || symbol->rows <= 0) {
        result.error = QString::fromUtf8(symbol->errtxt);
        return result;
    }
    RasterImage &m = result.modules;
    m.width = symbol->width;
    m.height = symbol->rows;
    // The bits start all clear, so only dark modules need setting.
    m.bits = QByteArray(m.bytesPerRow() * m.height, '\0');
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            // libzint keeps the modules of a row least significant bit first.
            if ((symbol->encoded_data[y][x >> 3] >> (x & 7)) & 1)
                m.setPixel(x, y);
        }
    }
    // symbol->text is the encoder's human-readable line, copied up to its first NUL.
    result.readable = QByteArray(reinterpret_cast<const char *>(symbol->text));
    return result;
}

} // namespace

ReceiptSymbols::Result ReceiptSymbols::barcode(Barcode type, const QByteArray &data)
{
    // A refusal by checkData returns before the encoder is touched.
    if (const QString error = checkData(type, data); !error.isEmpty()) {
        Result refused;
        refused.error = error;
        return refused;
    }
    switch (type) {
    case Barcode::UpcA:
        return encode(BARCODE_UPCA, data);
    case Barcode::UpcE:
        return encode(BARCODE_UPCE, data);
    case Barcode::Ean13:
    case Barcode::Ean8:
        // Both go to one symbology of the encoder; checkData has already held each to its own
        // lengths.
        return encode(BARCODE_EANX, data);
    case Barcode::Code39: {
        // The start and stop characters are the encoder's; a host may send them too.
        QByteArray inner = data;
        // For example, *ABC* becomes ABC; a lone * is kept, because stripping needs more than one
        // byte.
        if (inner.size() > 1 && inner.startsWith('*') && inner.endsWith('*'))
            inner = inner.mid(1, inner.size() - 2);
        return encode(BARCODE_CODE39, inner);
    }
    case Barcode::Itf:
        return encode(BARCODE_C25INTER, data);
    case Barcode::Codabar:
        // Capitals are needed because checkData lets a to d through in lower case.
        return encode(BARCODE_CODABAR, data.toUpper());
    case Barcode::Code93:
        return encode(BARCODE_CODE93, data);
    case Barcode::DataBar:
    case Barcode::DataBarTruncated:
        // A truncated symbol is the same modules, printed less tall.
        return encode(BARCODE_DBAR_OMN, data);
    case Barcode::DataBarLimited:
        return encode(BARCODE_DBAR_LTD, data);
    case Barcode::DataBarExpanded: {
        // bracketed returns empty both for a cut-short identifier and for empty data, so either
        // case is refused here.
        const QByteArray fields = bracketed(data);
        if (fields.isEmpty()) {
            Result refused;
            refused.error = QStringLiteral("has an application identifier cut short");
            return refused;
        }
        return encode(BARCODE_DBAR_EXP, fields, -1, 0, 0, GS1_MODE);
    }
    case Barcode::Code128:
    case Barcode::Gs1_128:
    case Barcode::Code128Auto: {
        // Plain CODE128 carries the host's own code-set choices as sent. GS1-128 and the automatic
        // kind get code sets chosen by withCodeSets, with the flag marking GS1 data.
        const ReceiptCode128::Symbol symbol = ReceiptCode128::encode(
            type == Barcode::Code128
                ? data
                : ReceiptCode128::withCodeSets(data, type == Barcode::Gs1_128));
        Result result;
        result.error = symbol.error;
        // Modules and readable text are taken only from a symbol with no error.
        if (symbol.error.isEmpty()) {
            result.modules = ReceiptCode128::modules(symbol.values);
            result.readable = symbol.readable;
        }
        return result;
    }
    }
    return {};
}

ReceiptSymbols::Result ReceiptSymbols::qrCode(const QByteArray &data, int errorLevel)
{
    if (data.isEmpty()) {
        Result refused;
        refused.error = QStringLiteral("no data stored");
        return refused;
    }
    // Levels 0 to 3 become the encoder's option_1 values 1 to 4; for example, 1 (M) gives 2.
    // Out-of-range levels are clamped, so 7 gives H.
    return encode(BARCODE_QRCODE, data, qBound(0, errorLevel, 3) + 1);
}

ReceiptSymbols::Result ReceiptSymbols::pdf417(const QByteArray &data, int columns, int rows,
                                              int errorLevel, bool truncated)
{
    if (data.isEmpty()) {
        Result refused;
        refused.error = QStringLiteral("no data stored");
        return refused;
    }
    // An errorLevel of -1 is not passed on, leaving the encoder's default. Columns go to option_2
    // and rows to option_3, and truncated picks compact PDF417.
    return encode(truncated ? BARCODE_PDF417COMP : BARCODE_PDF417, data, errorLevel, columns, rows);
}

QString ReceiptSymbols::name(Barcode type)
{
    switch (type) {
    case Barcode::UpcA:
        return QStringLiteral("UPC-A");
    case Barcode::UpcE:
        return QStringLiteral("UPC-E");
    case Barcode::Ean13:
        return QStringLiteral("EAN13");
    case Barcode::Ean8:
        return QStringLiteral("EAN8");
    case Barcode::Code39:
        return QStringLiteral("CODE39");
    case Barcode::Itf:
        return QStringLiteral("ITF");
    case Barcode::Codabar:
        return QStringLiteral("CODABAR");
    case Barcode::Code93:
        return QStringLiteral("CODE93");
    case Barcode::Code128:
    // The automatic kind shares the CODE128 name; it differs only in who picks the code sets.
    case Barcode::Code128Auto:
        return QStringLiteral("CODE128");
    case Barcode::Gs1_128:
        return QStringLiteral("GS1-128");
    case Barcode::DataBar:
        return QStringLiteral("GS1 DataBar");
    case Barcode::DataBarTruncated:
        return QStringLiteral("GS1 DataBar Truncated");
    case Barcode::DataBarLimited:
        return QStringLiteral("GS1 DataBar Limited");
    case Barcode::DataBarExpanded:
        return QStringLiteral("GS1 DataBar Expanded");
    }
    return {};
}
