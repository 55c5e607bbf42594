/*
 * Measures and names receipt-printer commands from their raw bytes. length() looks at the prefix
 * byte and the byte after it, then returns either a fixed size or one worked out from the
 * command's count parameters; a negative result is how many bytes must be buffered before asking
 * again. name() turns a command head into spaced text, each prefix byte by its name.
 */
#include "sim/ReceiptCommands.h"

#include <QStringList>

namespace {

// Reads byte i as 0 to 255, so counts above 127 do not turn negative through a signed char.
int u(const char *p, int i)
{
    return quint8(p[i]);
}

} // namespace

QString ReceiptCommands::name(const QByteArray &head)
{
    QStringList parts;
    // Prefix bytes become their names, printable ASCII stays as it is, and space or control bytes
    // become upper-case hex: the bytes 1B 07 give "ESC <07>".
    for (const char c : head) {
        const quint8 b = quint8(c);
        if (b == ESC)
            parts << QStringLiteral("ESC");
        else if (b == GS)
            parts << QStringLiteral("GS");
        else if (b == FS)
            parts << QStringLiteral("FS");
        else if (b == DLE)
            parts << QStringLiteral("DLE");
        else if (b > 0x20 && b < 0x7F)
            parts << QString(QLatin1Char(c));
        else
            parts << QStringLiteral("<%1>").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
    return parts.join(QLatin1Char(' '));
}

// Every command's length follows from its first bytes; the ones that carry data say how
// much in their parameters.
qsizetype ReceiptCommands::length(const char *p, qsizetype n)
{
    // Full length when enough bytes are there, otherwise its negative: ESC a with only 2 bytes
    // available gives -3.
    const auto need = [n](qsizetype total) { return n >= total ? total : -total; };
    // Without the second byte the command cannot be told apart, so at least two are asked for.
    if (n < 2)
        return -2;
    const quint8 first = quint8(p[0]);
    const char c = p[1];
    if (first == DLE) {
        if (c == 0x04 || c == 0x05)
            return need(3);
        if (c == 0x14)
            return need(5);
        // Any other DLE sequence counts as the DLE byte alone; the next byte is measured on its
        // own.
        return 1;
    }
    if (first == ESC) {
        switch (c) {
        case '!':
        case '-':
        case '3':
        case 'E':
        case 'G':
        case 'J':
        case 'M':
        case 'a':
        case 'd':
        case ' ':
        case '%':
        case '=':
        case '?':
        case 'R':
        case 'U':
        case 'V':
        case 'e':
        case 'r':
        case 't':
        case 'u':
        case '{':
        case 'T':
            return need(3);
        case '$':
        case '\\':
        case 'c':
            return need(4);
        case 'p':
            return need(5);
        case 'W':
            return need(10);
        case '*':
            if (n < 5)
                return -5;
            // Mode 32 or above takes three bytes per column, lower modes one, and the column count
            // is nL + 256 * nH: ESC * 33 with columns 10 and 0 gives 5 + 3 * 10 = 35.
            return need(5 + (u(p, 2) >= 32 ? 3 : 1) * (u(p, 3) + 256 * u(p, 4)));
        default:
            // Unknown ESC commands are taken as two bytes.
            return 2;
        }
    }
    if (first == FS) {
        switch (c) {
        case '!':
        case '-':
        case 'C':
        case 'W':
            return need(3);
        case 'p':
        case 'S':
            return need(4);
        case '(':
            if (n < 5)
                return -5;
            // Count bytes 3 and 4 give the data that follows the five-byte head.
            return need(5 + u(p, 3) + 256 * u(p, 4));
        default:
            return 2;
        }
    }
    // Any other first byte is measured as a GS command.
    switch (c) {
    case '!':
    case 'B':
    case 'H':
    case 'h':
    case 'w':
    case 'f':
    case 'a':
    case 'r':
    case 'I':
    case 'b':
    case '/':
    case 'E':
    case 'T':
        return need(3);
    case 'L':
    case 'W':
    case 'P':
    case '\\':
    case '$':
        return need(4);
    case 'V': {
        if (n < 3)
            return -3;
        const int m = u(p, 2);
        // Cut modes 0, 1, '0' and '1' end after the mode; the others carry one more byte.
        return m == 0 || m == 1 || m == '0' || m == '1' ? 3 : need(4);
    }
    case 'k': {
        if (n < 3)
            return -3;
        const int m = u(p, 2);
        if (m <= 6) {
            // Data ends with NUL; a printer stops reading at 255 bytes.
            const qsizetype reach = qMin<qsizetype>(n, 3 + 256);
            for (qsizetype i = 3; i < reach; ++i) {
                if (p[i] == 0)
                    return i + 1;
            }
            // No NUL in reach: with 259 bytes it stops there; with fewer it asks for one more byte
            // than it has, so 10 bytes give -11.
            return n >= 3 + 256 ? 3 + 256 : -(n + 1);
        }
        // These modes carry their data length in byte 3: 4 + n.
        if (m >= 65 && m <= 79)
            return n < 4 ? -4 : need(4 + u(p, 3));
        // Other modes are only the three head bytes.
        return 3;
    }
    case '(':
        if (n < 5)
            return -5;
        return need(5 + u(p, 3) + 256 * u(p, 4));
    case 'v':
        if (n < 3)
            return -3;
        // GS v with anything but '0' counts as two bytes.
        if (p[2] != '0')
            return 2;
        if (n < 8)
            return -8;
        // Width in bytes times height in dots, widened before multiplying so 65535 * 65535 cannot
        // overflow int: width 48 and height 100 give 8 + 4800 = 4808.
        return need(8 + qsizetype(u(p, 4) + 256 * u(p, 5)) * (u(p, 6) + 256 * u(p, 7)));
    case '8':
        if (n < 3)
            return -3;
        if (p[2] != 'L')
            return 2;
        if (n < 7)
            return -7;
        // A four-byte little-endian count, each byte shifted as qsizetype so the top byte cannot
        // overflow int.
        return need(7 + qsizetype(u(p, 3)) + (qsizetype(u(p, 4)) << 8) +
                    (qsizetype(u(p, 5)) << 16) + (qsizetype(u(p, 6)) << 24));
    case '*':
        if (n < 4)
            return -4;
        // x times y times 8 data bytes: x 2 and y 3 give 4 + 48 = 52.
        return need(4 + qsizetype(u(p, 2)) * u(p, 3) * 8);
    default:
        return 2;
    }
}
