/*
 * Holds the table of the commands the printers know and works out each command's length from its
 * first bytes. find walks the table in order for the row whose lead, second and (where given)
 * third byte match. length then passes that row to ruleLength, which reads any counts in the
 * parameters. A negative result is the total number of bytes needed before the length is known.
 * head and name turn a command's first bytes into the text traces show.
 */
#include "printer/ReceiptCommands.h"

#include <QStringList>

#include <iterator>

namespace {

using Rule = ReceiptCommands::Rule;
using Op = ReceiptCommands::Op;
using Command = ReceiptCommands::Command;

constexpr quint8 DLE = ReceiptCommands::DLE;
constexpr quint8 ESC = ReceiptCommands::ESC;
constexpr quint8 FS = ReceiptCommands::FS;
constexpr quint8 GS = ReceiptCommands::GS;

// A tab stop list holds at most 32 stops; a barcode at most 255 characters.
constexpr qsizetype MaxTabStops = 32;
constexpr qsizetype MaxBarcodeData = 255;

// Rows with a third byte come before the row for any third byte of the same command.
constexpr Command Table[] = {
    {DLE, 0x04, 0, Rule::Fixed, 3, Op::Answered, "real-time status"},
    {DLE, 0x05, 0, Rule::Fixed, 3, Op::Answered, "real-time request"},
    {DLE, 0x14, 0, Rule::RealTime, 3, Op::Answered, "real-time drawer pulse or request"},

    {ESC, 0x0C, 0, Rule::Fixed, 2, Op::NotDrawn, "print in page mode"},
    {ESC, ' ', 0, Rule::Fixed, 3, Op::RightSpacing, "right-side character spacing"},
    {ESC, '!', 0, Rule::Fixed, 3, Op::PrintMode, "print mode"},
    {ESC, '$', 0, Rule::Fixed, 4, Op::AbsolutePosition, "absolute print position"},
    {ESC, '%', 0, Rule::Fixed, 3, Op::NotDrawn, "user-defined character set"},
    {ESC, '&', 0, Rule::UserCharacters, 5, Op::NotDrawn, "define user-defined characters"},
    {ESC, '(', 0, Rule::Counted, 3, Op::NotDrawn, "beeper or extended setting"},
    {ESC, '*', 0, Rule::ColumnImage, 5, Op::ColumnImage, "column bit image"},
    {ESC, '-', 0, Rule::Fixed, 3, Op::Underline, "underline"},
    {ESC, '2', 0, Rule::Fixed, 2, Op::DefaultSpacing, "default line spacing"},
    {ESC, '3', 0, Rule::Fixed, 3, Op::Spacing, "line spacing"},
    {ESC, '4', 0, Rule::Fixed, 3, Op::Italic, "italic"},
    {ESC, '=', 0, Rule::Fixed, 3, Op::NotDrawn, "select peripheral device"},
    {ESC, '?', 0, Rule::Fixed, 3, Op::NotDrawn, "cancel a user-defined character"},
    {ESC, '@', 0, Rule::Fixed, 2, Op::Initialise, "initialise"},
    {ESC, 'B', 0, Rule::Fixed, 4, Op::NotDrawn, "buzzer"},
    {ESC, 'D', 0, Rule::NulEnded, 2, Op::TabStops, "tab stops"},
    {ESC, 'E', 0, Rule::Fixed, 3, Op::Bold, "emphasised"},
    {ESC, 'G', 0, Rule::Fixed, 3, Op::DoubleStrike, "double strike"},
    {ESC, 'J', 0, Rule::Fixed, 3, Op::FeedDots, "print and feed dots"},
    {ESC, 'L', 0, Rule::Fixed, 2, Op::NotDrawn, "page mode"},
    {ESC, 'M', 0, Rule::Fixed, 3, Op::Font, "character font"},
    {ESC, 'R', 0, Rule::Fixed, 3, Op::CharacterSet, "international character set"},
    {ESC, 'S', 0, Rule::Fixed, 2, Op::NotDrawn, "standard mode (the only mode drawn)"},
    {ESC, 'T', 0, Rule::Fixed, 3, Op::NotDrawn, "print direction in page mode"},
    {ESC, 'U', 0, Rule::Fixed, 3, Op::NotDrawn, "unidirectional printing"},
    {ESC, 'V', 0, Rule::Fixed, 3, Op::Rotate, "90-degree rotation"},
    {ESC, 'W', 0, Rule::Fixed, 10, Op::NotDrawn, "print area in page mode"},
    {ESC, '\\', 0, Rule::Fixed, 4, Op::RelativePosition, "relative print position"},
    {ESC, 'a', 0, Rule::Fixed, 3, Op::Align, "justification"},
    {ESC, 'c', 0, Rule::Fixed, 4, Op::NotDrawn, "paper sensors or panel buttons"},
    {ESC, 'd', 0, Rule::Fixed, 3, Op::FeedLines, "print and feed lines"},
    {ESC, 'e', 0, Rule::Fixed, 3, Op::NotDrawn, "print and feed backward"},
    {ESC, 'i', 0, Rule::Fixed, 2, Op::CutHere, "full cut"},
    {ESC, 'm', 0, Rule::Fixed, 2, Op::CutHere, "partial cut"},
    {ESC, 'p', 0, Rule::Fixed, 5, Op::Answered, "drawer pulse"},
    {ESC, 'r', 0, Rule::Fixed, 3, Op::NotDrawn, "print colour (all is printed black)"},
    {ESC, 't', 0, Rule::Fixed, 3, Op::CodePage, "code page"},
    {ESC, 'u', 0, Rule::Fixed, 3, Op::Answered, "peripheral status"},
    {ESC, 'v', 0, Rule::Fixed, 2, Op::Answered, "paper sensor status"},
    {ESC, '{', 0, Rule::Fixed, 3, Op::UpsideDown, "upside-down printing"},

    {FS, '!', 0, Rule::Fixed, 3, Op::NotDrawn, "two-byte character print mode"},
    {FS, '&', 0, Rule::Fixed, 2, Op::TwoByteOn, "two-byte character mode on"},
    {FS, '(', 0, Rule::Counted, 3, Op::NotDrawn, "two-byte character or printer setting"},
    {FS, '-', 0, Rule::Fixed, 3, Op::NotDrawn, "two-byte character underline"},
    {FS, '.', 0, Rule::Fixed, 2, Op::TwoByteOff, "two-byte character mode off"},
    {FS, '2', 0, Rule::Fixed, 76, Op::NotDrawn, "define a user two-byte character"},
    {FS, '?', 0, Rule::Fixed, 4, Op::NotDrawn, "cancel a user two-byte character"},
    {FS, 'C', 0, Rule::Fixed, 3, Op::NotDrawn, "two-byte code system"},
    {FS, 'S', 0, Rule::Fixed, 4, Op::NotDrawn, "two-byte character spacing"},
    {FS, 'W', 0, Rule::Fixed, 3, Op::NotDrawn, "two-byte quadruple size"},
    {FS, 'p', 0, Rule::Fixed, 4, Op::NotDrawn, "print a stored image"},
    {FS, 'q', 0, Rule::StoredImages, 3, Op::NotDrawn, "define stored images"},

    {GS, '!', 0, Rule::Fixed, 3, Op::CharacterSize, "character size"},
    {GS, '$', 0, Rule::Fixed, 4, Op::NotDrawn, "vertical position in page mode"},
    {GS, '(', 'k', Rule::Counted, 3, Op::TwoDimensional, "2-D code"},
    {GS, '(', 'L', Rule::Counted, 3, Op::Graphics, "graphics"},
    {GS, '(', 0, Rule::Counted, 3, Op::NotDrawn, "extended setting"},
    {GS, '*', 0, Rule::DefinedImage, 4, Op::DefineImage, "define downloaded image"},
    {GS, '/', 0, Rule::Fixed, 3, Op::PrintDefinedImage, "print downloaded image"},
    {GS, '8', 'L', Rule::Counted4, 3, Op::Graphics, "graphics"},
    {GS, ':', 0, Rule::Fixed, 2, Op::NotDrawn, "macro definition"},
    {GS, 'B', 0, Rule::Fixed, 3, Op::Reverse, "reverse printing"},
    {GS, 'E', 0, Rule::Fixed, 3, Op::NotDrawn, "print head control"},
    {GS, 'H', 0, Rule::Fixed, 3, Op::ReadablePosition, "barcode text position"},
    {GS, 'I', 0, Rule::Fixed, 3, Op::Answered, "printer ID"},
    {GS, 'L', 0, Rule::Fixed, 4, Op::LeftMargin, "left margin"},
    {GS, 'P', 0, Rule::Fixed, 4, Op::NotDrawn, "motion units (positions stay in dots)"},
    {GS, 'T', 0, Rule::Fixed, 3, Op::NotDrawn, "print position to the line start"},
    {GS, 'V', 0, Rule::Cut, 3, Op::Cut, "cut"},
    {GS, 'W', 0, Rule::Fixed, 4, Op::AreaWidth, "print area width"},
    {GS, '\\', 0, Rule::Fixed, 4, Op::NotDrawn, "vertical relative position in page mode"},
    {GS, '^', 0, Rule::Fixed, 5, Op::NotDrawn, "run macro"},
    {GS, 'a', 0, Rule::Fixed, 3, Op::Answered, "automatic status back"},
    {GS, 'b', 0, Rule::Fixed, 3, Op::NotDrawn, "smoothing"},
    {GS, 'f', 0, Rule::Fixed, 3, Op::ReadableFont, "barcode text font"},
    {GS, 'g', 0, Rule::Fixed, 6, Op::NotDrawn, "maintenance counter"},
    {GS, 'h', 0, Rule::Fixed, 3, Op::BarcodeHeight, "barcode height"},
    {GS, 'j', 0, Rule::Fixed, 3, Op::Answered, "automatic ink status back"},
    {GS, 'k', 0, Rule::Barcode, 3, Op::Barcode, "barcode"},
    {GS, 'r', 0, Rule::Fixed, 3, Op::Answered, "transmit status"},
    {GS, 'v', '0', Rule::RasterImage, 8, Op::RasterImage, "raster image"},
    {GS, 'w', 0, Rule::Fixed, 3, Op::ModuleWidth, "barcode module width"},
};

using ReceiptBytes::u;

// The caller gets the whole length once n bytes cover it, else minus that length as the number to
// wait for: need(3, 5) gives -5, need(7, 5) gives 5.
qsizetype need(qsizetype n, qsizetype total)
{
    return n >= total ? total : -total;
}

// ESC & y c1 c2: each character from c1 to c2 is its width x and x * y bytes of columns.
qsizetype userCharacters(const char *p, qsizetype n)
{
    // Fewer than five bytes leave y, c1 or c2 unread, so only the head's size can be asked for.
    if (n < 5)
        return -5;
    const qsizetype y = u(p, 2);
    qsizetype at = 5;
    // When c1 is above c2 the loop never runs and the command is its five head bytes. Each
    // character's width byte must have come before its columns can be counted: with y 3 and one
    // character of width 12, at goes from 5 to 5 + 1 + 36 = 42.
    for (int c = u(p, 3); c <= u(p, 4); ++c) {
        if (n < at + 1)
            return -(at + 1);
        at += 1 + y * u(p, at);
    }
    return need(n, at);
}

// FS q n: n images, each xL xH yL yH and x * 8 by y bytes.
qsizetype storedImages(const char *p, qsizetype n)
{
    if (n < 3)
        return -3;
    qsizetype at = 3;
    // An n of 0 makes the command its three head bytes.
    for (int i = 0; i < u(p, 2); ++i) {
        if (n < at + 4)
            return -(at + 4);
        // Both sizes are little-endian: an image with x 2 and y 3 adds 4 + 2 * 3 * 8 = 52 bytes.
        const qsizetype x = u(p, at) + 256 * u(p, at + 1);
        const qsizetype y = u(p, at + 2) + 256 * u(p, at + 3);
        at += 4 + x * y * 8;
    }
    return need(n, at);
}

// GS k m: m 0 to 6 carry data ended by NUL (a printer stops reading at 255 bytes), m 65
// and up a count; other m are the three bytes alone.
qsizetype barcode(const char *p, qsizetype n)
{
    if (n < 3)
        return -3;
    const int m = u(p, 2);
    if (m <= 6) {
        // Only the first 255 data bytes are searched for the NUL, and never past what has come.
        const qsizetype reach = qMin<qsizetype>(n, 3 + MaxBarcodeData + 1);
        for (qsizetype i = 3; i < reach; ++i) {
            if (p[i] == 0)
                return i + 1;
        }
        // Without a NUL in reach, the command is taken as 259 bytes once that many have come;
        // until then one byte more than has come is asked for.
        return n >= 3 + MaxBarcodeData + 1 ? 3 + MaxBarcodeData + 1 : -(n + 1);
    }
    // Here the count is byte 3: m 73 with a count of 10 is 4 + 10 = 14 bytes.
    if (m >= 65 && m <= 79)
        return n < 4 ? -4 : need(n, 4 + u(p, 3));
    // An m from 7 to 64 or above 79 has no data.
    return 3;
}

qsizetype ruleLength(const Command &c, const char *p, qsizetype n)
{
    const qsizetype s = c.size;
    switch (c.rule) {
    case Rule::Fixed:
        return need(n, s);
    // pL pH sit right after the head: GS ( L with pL 10 and pH 0 is 3 + 2 + 10 = 15 bytes.
    case Rule::Counted:
        if (n < s + 2)
            return -(s + 2);
        return need(n, s + 2 + u(p, s) + 256 * u(p, s + 1));
    // The four bytes are built into one count with the low byte first: 00 01 00 00 after GS 8 L
    // gives 3 + 4 + 256 = 263.
    case Rule::Counted4:
        if (n < s + 4)
            return -(s + 4);
        return need(n, s + 4 + qsizetype(u(p, s)) + (qsizetype(u(p, s + 1)) << 8) +
                           (qsizetype(u(p, s + 2)) << 16) + (qsizetype(u(p, s + 3)) << 24));
    case Rule::NulEnded: {
        // Parameters past the most a printer takes end the command: they are data.
        const qsizetype reach = qMin(n, s + MaxTabStops + 1);
        for (qsizetype i = s; i < reach; ++i) {
            if (p[i] == 0)
                return i + 1;
        }
        // With 33 bytes after ESC D and none of them NUL, the command ends after the 32 stops, at
        // 34 bytes; with fewer, one more byte is asked for to see whether it is the NUL.
        return n >= s + MaxTabStops + 1 ? s + MaxTabStops : -(n + 1);
    }
    // An m of 32 or more takes 3 bytes to a column, a lower m 1: m 33 with nL 200 and nH 0 is 5 +
    // 600 = 605 bytes.
    case Rule::ColumnImage:
        if (n < 5)
            return -5;
        return need(n, 5 + (u(p, 2) >= 32 ? 3 : 1) * (u(p, 3) + 256 * u(p, 4)));
    case Rule::RasterImage:
        if (n < 8)
            return -8;
        // xL 48 and yL 100, both high bytes 0, give 8 + 48 * 100 = 4808 bytes.
        return need(n, 8 + qsizetype(u(p, 4) + 256 * u(p, 5)) * (u(p, 6) + 256 * u(p, 7)));
    case Rule::DefinedImage:
        if (n < 4)
            return -4;
        // x 2 and y 3 give 4 + 2 * 3 * 8 = 52 bytes.
        return need(n, 4 + qsizetype(u(p, 2)) * u(p, 3) * 8);
    case Rule::Barcode:
        return barcode(p, n);
    case Rule::Cut: {
        if (n < 3)
            return -3;
        const int m = u(p, 2);
        // m 0, 1, '0' and '1' are the three bytes alone; every other m carries the extra n byte,
        // so GS V 65 n is 4 bytes.
        return m == 0 || m == 1 || m == '0' || m == '1' ? 3 : need(n, 4);
    }
    // Every fn other than 7 and 8 is taken as 5 bytes.
    case Rule::RealTime:
        if (n < 3)
            return -3;
        // fn 7 asks for one status; fn 8 clears the buffers with its fixed 7 bytes.
        return need(n, u(p, 2) == 7 ? 4 : u(p, 2) == 8 ? 10 : 5);
    case Rule::UserCharacters:
        return userCharacters(p, n);
    case Rule::StoredImages:
        return storedImages(p, n);
    }
    // Reached only for a rule value outside the enum; the command is then its lead and second
    // byte.
    return 2;
}

} // namespace

// begin and end expose the table so callers can walk every row with a range loop.
const ReceiptCommands::Command *ReceiptCommands::begin()
{
    return std::begin(Table);
}

const ReceiptCommands::Command *ReceiptCommands::end()
{
    return std::end(Table);
}

const ReceiptCommands::Command *ReceiptCommands::find(const char *p, qsizetype n, qsizetype *needed)
{
    // Reset first, so a caller reads a positive value only when more bytes are needed to decide.
    if (needed)
        *needed = 0;
    // No row can match before the second byte has come.
    if (n < 2) {
        if (needed)
            *needed = 2;
        return nullptr;
    }
    for (const Command &c : Table) {
        // The lead is compared as unsigned, since the table holds it as quint8 and p as char.
        if (c.lead != quint8(p[0]) || c.second != p[1])
            continue;
        // A row whose third byte is 0 matches whatever follows, so it stops the search for the
        // lead and second byte it shares with rows below it.
        if (c.third == 0)
            return &c;
        // A row that names a third byte cannot be ruled in or out on two bytes: "GS (" alone asks
        // for 3 rather than falling through to the catch-all row.
        if (n < 3) {
            if (needed)
                *needed = 3;
            return nullptr;
        }
        if (c.third == p[2])
            return &c;
    }
    // No matching row: an unknown command, with *needed left at 0.
    return nullptr;
}

// Every command's length follows from its first bytes; the ones that carry data say how
// much in their parameters.
qsizetype ReceiptCommands::length(const char *p, qsizetype n)
{
    qsizetype needed = 0;
    const Command *c = find(p, n, &needed);
    // The head is not yet long enough to pick a row, so its own need is passed back.
    if (needed > 0)
        return -needed;
    if (c)
        return ruleLength(*c, p, n);
    // An unknown command still has a length, so reading moves on past it.
    return quint8(p[0]) == DLE ? 1 : 2;
}

QByteArray ReceiptCommands::head(const char *p, qsizetype length)
{
    // Three bytes for ESC (, FS (, GS (, GS 8 and GS v heads, two for every other command: "GS (
    // L" but "ESC t".
    const bool three = length > 2 &&
                       (quint8(p[0]) == GS || quint8(p[0]) == ESC || quint8(p[0]) == FS) &&
                       (p[1] == '(' || (quint8(p[0]) == GS && (p[1] == '8' || p[1] == 'v')));
    // The qMin keeps a one-byte command such as a lone DLE at one byte.
    return QByteArray(p, qMin<qsizetype>(length, three ? 3 : 2));
}

QString ReceiptCommands::name(const QByteArray &head)
{
    QStringList parts;
    for (const char c : head) {
        const quint8 b = quint8(c);
        // Control leads and the space get their names; other printable ASCII bytes stand as
        // themselves.
        if (b == ESC)
            parts << QStringLiteral("ESC");
        else if (b == GS)
            parts << QStringLiteral("GS");
        else if (b == FS)
            parts << QStringLiteral("FS");
        else if (b == DLE)
            parts << QStringLiteral("DLE");
        else if (b == 0x20)
            parts << QStringLiteral("SP");
        else if (b > 0x20 && b < 0x7F)
            parts << QString(QLatin1Char(c));
        else
            parts << QStringLiteral("<%1>").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
    // The names are joined by single spaces, as in "ESC a".
    return parts.join(QLatin1Char(' '));
}
