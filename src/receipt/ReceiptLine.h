#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The printable width of a model's paper roll, in printer dots (8 dots to the millimetre).
struct PaperFormat
{
    int widthDots = 576;
    int columns = 48;

    int cellWidth() const { return widthDots / columns; }
    // CV4200 and CV4700 take 80 mm rolls; R615DX takes 58 mm rolls.
    static PaperFormat forModel(const QString &model);
};

// A 1-bit picture: rows of (width + 7) / 8 bytes, most significant bit leftmost, a set bit
// black. The layout of a printer's raster image, so that one needs no conversion.
struct RasterImage
{
    int width = 0;
    int height = 0;
    QByteArray bits;

    int bytesPerRow() const { return (width + 7) / 8; }
    bool pixel(int x, int y) const
    {
        return quint8(bits.at(y * bytesPerRow() + x / 8)) & (0x80 >> (x % 8));
    }
    void setPixel(int x, int y)
    {
        bits[y * bytesPerRow() + x / 8] =
            char(quint8(bits.at(y * bytesPerRow() + x / 8)) | (0x80 >> (x % 8)));
    }
};

Q_DECLARE_TYPEINFO(RasterImage, Q_RELOCATABLE_TYPE);

// Characters printed with one set of attributes, starting at x dots from the left edge.
struct TextRun
{
    QString text; // one character to a cell
    int x = 0;
    bool bold = false;
    bool italic = false;
    int underline = 0; // dots: 0, 1 or 2
    bool reverse = false;
    bool fontB = false;
    bool rotated = false; // each character turned 90 degrees clockwise in its cell
    int widthMultiple = 1;
    int heightMultiple = 1;
    int rightSpacing = 0; // dots after each character, before the width multiple

    // The character's own width, without the spacing after it.
    int glyphWidth(const PaperFormat &format) const;
    // The width a character takes on the line: the glyph and the spacing after it.
    int charWidth(const PaperFormat &format) const;
    int charHeight() const { return (fontB ? 17 : 24) * heightMultiple; }
    int width(const PaperFormat &format) const { return int(text.size()) * charWidth(format); }
    bool sameLook(const TextRun &o) const
    {
        return bold == o.bold && italic == o.italic && underline == o.underline &&
               reverse == o.reverse && fontB == o.fontB && rotated == o.rotated &&
               widthMultiple == o.widthMultiple && heightMultiple == o.heightMultiple &&
               rightSpacing == o.rightSpacing;
    }
};

Q_DECLARE_TYPEINFO(TextRun, Q_RELOCATABLE_TYPE);

// One band of paper as the printer advanced it: a line of text (or a blank feed), a picture
// (barcode, 2-D code, raster image) or a cut.
struct ReceiptLine
{
    enum class Kind { Text, Image, Cut };

    Kind kind = Kind::Text;
    int height = 0; // dots of paper
    QList<TextRun> runs;
    // A picture's modules, each drawn scaleX by scaleY dots, from x dots.
    RasterImage image;
    int x = 0;
    int scaleX = 1;
    int scaleY = 1;
    bool partialCut = false;
    bool upsideDown = false; // a text line turned 180 degrees on the paper

    // The characters of a text line, runs apart by the blanks between them.
    QString text(const PaperFormat &format) const;
};

// Plain values and Qt's shared containers: a list of lines grows by moving memory, not by
// copying each line (a long feed makes thousands of them).
Q_DECLARE_TYPEINFO(ReceiptLine, Q_RELOCATABLE_TYPE);
