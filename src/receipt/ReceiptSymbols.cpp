#include "receipt/ReceiptSymbols.h"

#include "receipt/ReceiptCode128.h"

#include <zint.h>

#include <cstring>
#include <memory>

namespace {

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
        return n > 0 && n % 2 == 0 && allOf(data, Digits)
                   ? QString()
                   : QStringLiteral("needs an even number of digits");
    case B::Codabar:
        return n > 1 && allOf(data, "0123456789ABCDabcd$+-./:")
                   ? QString()
                   : QStringLiteral("has a character CODABAR cannot carry");
    case B::Code93:
        for (const char c : data) {
            if (quint8(c) > 127)
                return QStringLiteral("has a byte above 127");
        }
        return n > 0 ? QString() : QStringLiteral("is empty");
    case B::Code128:
    case B::Gs1_128:
    case B::Code128Auto:
        return {}; // checked as it is encoded
    }
    return {};
}

struct SymbolDeleter
{
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};

ReceiptSymbols::Result encode(int symbology, const QByteArray &data, int option1 = -1,
                              int option2 = 0, int option3 = 0)
{
    ReceiptSymbols::Result result;
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        result.error = QStringLiteral("encoder unavailable");
        return result;
    }
    symbol->symbology = symbology;
    symbol->input_mode = DATA_MODE;
    if (option1 >= 0)
        symbol->option_1 = option1;
    symbol->option_2 = option2;
    symbol->option_3 = option3;
    const int status = ZBarcode_Encode(
        symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()));
    if (status >= ZINT_ERROR || symbol->width <= 0 || symbol->rows <= 0) {
        result.error = QString::fromUtf8(symbol->errtxt);
        return result;
    }
    RasterImage &m = result.modules;
    m.width = symbol->width;
    m.height = symbol->rows;
    m.bits = QByteArray(m.bytesPerRow() * m.height, '\0');
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            // libzint keeps the modules of a row least significant bit first.
            if ((symbol->encoded_data[y][x >> 3] >> (x & 7)) & 1)
                m.setPixel(x, y);
        }
    }
    result.readable = QByteArray(reinterpret_cast<const char *>(symbol->text));
    return result;
}

} // namespace

ReceiptSymbols::Result ReceiptSymbols::barcode(Barcode type, const QByteArray &data)
{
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
        return encode(BARCODE_EANX, data);
    case Barcode::Code39: {
        // The start and stop characters are the encoder's; a host may send them too.
        QByteArray inner = data;
        if (inner.size() > 1 && inner.startsWith('*') && inner.endsWith('*'))
            inner = inner.mid(1, inner.size() - 2);
        return encode(BARCODE_CODE39, inner);
    }
    case Barcode::Itf:
        return encode(BARCODE_C25INTER, data);
    case Barcode::Codabar:
        return encode(BARCODE_CODABAR, data.toUpper());
    case Barcode::Code93:
        return encode(BARCODE_CODE93, data);
    case Barcode::Code128:
    case Barcode::Gs1_128:
    case Barcode::Code128Auto: {
        const ReceiptCode128::Symbol symbol = ReceiptCode128::encode(
            type == Barcode::Code128
                ? data
                : ReceiptCode128::withCodeSets(data, type == Barcode::Gs1_128));
        Result result;
        result.error = symbol.error;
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
    case Barcode::Code128Auto:
        return QStringLiteral("CODE128");
    case Barcode::Gs1_128:
        return QStringLiteral("GS1-128");
    }
    return {};
}
