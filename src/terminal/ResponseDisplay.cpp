/*
 * Renders received bytes as transcript text in the three display modes, and turns a two-byte ACK
 * or NAK status answer into its message. Each byte's text in each mode is built once into a static
 * table on first use. The per-byte and per-run functions index that table by mode. In Normal mode,
 * runs of printable bytes are copied whole and only the other bytes go through the table.
 */
#include "terminal/ResponseDisplay.h"

#include "terminal/CommandEncoding.h"
#include "terminal/Terminal.h"

namespace {

QString renderByte(quint8 byte, DisplayMode mode)
{
    switch (mode) {
    case DisplayMode::Hex:
        // Hex is upper case and unpadded, so 10 gives <A> and 27 gives <1B>.
        return QLatin1Char('<') + QString::number(byte, 16).toUpper() + QLatin1Char('>');
    case DisplayMode::Dec:
        return QLatin1Char('<') + QString::number(byte) + QLatin1Char('>');
    case DisplayMode::Normal:
        break;
    }
    // LF becomes CR LF and CR is dropped, so a CR LF from the printer shows as a single line
    // break.
    if (byte == '\n')
        return QStringLiteral("\r\n");
    if (byte == '\r')
        return {};
    // Bytes 0 to 31 index ControlMnemonics(). Byte 127 falls through and shows as its own
    // character.
    if (byte < 32)
        return QString::fromLatin1(ControlMnemonics()[byte]);
    if (byte > 127)
        return QLatin1Char('<') + QString::number(byte) + QLatin1Char('>');
    return QString(QChar(byte));
}

// Every rendering made once, as the Latin-1 bytes of its text (all of them are ASCII): a
// long answer then costs no allocation per byte.
struct RenderTable
{
    RenderTable()
    {
        const DisplayMode modes[] = {DisplayMode::Hex, DisplayMode::Dec, DisplayMode::Normal};
        for (int m = 0; m < 3; ++m)
            for (int b = 0; b < 256; ++b)
                texts[m][b] = renderByte(quint8(b), modes[m]).toLatin1();
    }
    // Indexed first by modeIndex(), then by the byte value.
    QByteArray texts[3][256];
};

const RenderTable &renderTable()
{
    // Built on the first call; a function-local static is initialised only once.
    static const RenderTable table;
    return table;
}

int modeIndex(DisplayMode mode)
{
    // Any mode other than Hex and Dec takes the Normal row.
    return mode == DisplayMode::Hex ? 0 : mode == DisplayMode::Dec ? 1 : 2;
}

// In Normal mode the bytes from space to 127 show as themselves.
bool showsAsItself(char byte)
{
    const auto u = static_cast<quint8>(byte);
    return u >= 32 && u <= 127;
}

} // namespace

QString receivedByteText(quint8 byte, DisplayMode mode)
{
    return QString::fromLatin1(renderTable().texts[modeIndex(mode)][byte]);
}

QByteArray receivedLatin1(QByteArrayView bytes, DisplayMode mode)
{
    const QByteArray *texts = renderTable().texts[modeIndex(mode)];
    QByteArray text;
    if (mode != DisplayMode::Normal) {
        // Hex and Dec take at most five characters a byte.
        text.reserve(bytes.size() * 5);
        for (const char byte : bytes)
            text += texts[static_cast<quint8>(byte)];
        return text;
    }
    // Printable runs, the bulk of most answers, are copied whole.
    text.reserve(bytes.size() + 16);
    const char *const end = bytes.data() + bytes.size();
    // Each pass copies the longest printable run, then renders the one byte that stopped it. For
    // example, "AB\r\nC" gives "AB", then "" for CR, then "\r\n" for LF, then "C".
    for (const char *p = bytes.data(); p < end;) {
        const char *run = p;
        while (p < end && showsAsItself(*p))
            ++p;
        if (p > run)
            text.append(run, p - run);
        if (p < end)
            text += texts[static_cast<quint8>(*p++)];
    }
    return text;
}

QString receivedText(QByteArrayView bytes, DisplayMode mode)
{
    return QString::fromLatin1(receivedLatin1(bytes, mode));
}

QString statusMessage(QByteArrayView answer)
{
    struct Item
    {
        quint8 code;
        const char *nak;
        const char *ack;
    };
    static constexpr Item items[] = {
        {0x01, "**Cash Drawer 1 Open**", "**Cash Drawer 1 Closed**"},
        {0x02, "**Cash Drawer 2 Open**", "**Cash Drawer 2 Closed**"},
        {0x03, "**Receipt Paper is Low**", "**Receipt Paper is not Low**"},
        {0x04, "**Receipt Paper is Out**", "**Receipt Paper is Present**"},
        {0x08, "**Cover is Open**", "**Cover is Closed**"},
        {0x09, "**Buffer is Not Empty**", "**Buffer is Empty**"},
        {0x0A, "**Reset Rejected**", "**Reset Accepted**"},
        {0x0B, "**Printer has not power cycled**", "**Printer has power cycled**"},
    };
    // Fewer than two bytes cannot hold both a kind and a code.
    if (answer.size() < 2)
        return {};
    const auto kind = static_cast<quint8>(answer.at(0));
    const auto code = static_cast<quint8>(answer.at(1));
    // 0x15 (NAK) takes an item's first text and 0x06 (ACK) its second. A code missing from the
    // table, such as 0x05, gives an empty result.
    if (kind != 0x15 && kind != 0x06)
        return {};
    for (const Item &item : items) {
        if (item.code == code)
            return QString::fromLatin1(kind == 0x15 ? item.nak : item.ack);
    }
    return {};
}
