#pragma once

#include "receipt/ReceiptLine.h"

#include <QFont>
#include <QHash>
#include <QImage>

// The receipt's characters, each drawn once per look and kept: the fonts on the printer's
// character grid, and for each character a sprite in its ink for a painter and a 1-bit mask
// for a 1-bit image. A line of text is then copies of small images, not text layout.
class ReceiptGlyphs
{
public:
    explicit ReceiptGlyphs(PaperFormat format);

    // A character as drawn at the left top of its cell: the sprite and the mask hold only
    // the part with ink, offset from the cell's corner (ink may reach past the cell).
    struct Glyph
    {
        QImage sprite;    // premultiplied ARGB, the ink on transparent
        RasterImage mask; // a set bit where the ink is darker than half
        QPoint offset;
    };

    // The fonts the characters are drawn with: font A or B, bold, italic as the run asks.
    QFont font(const TextRun &run) const;
    qreal ascent(bool fontB) const { return m_ascent[fontB ? 1 : 0]; }

    // c in run's look (size, font, rotation) and ink (white when reversed).
    const Glyph &glyph(QChar c, const TextRun &run);

private:
    Glyph draw(QChar c, const TextRun &run) const;

    // Looks beyond this many characters start the cache again: memory stays bounded.
    static constexpr qsizetype MaxGlyphs = 8192;

    PaperFormat m_format;
    QFont m_fonts[4]; // font A, font A bold, font B, font B bold
    qreal m_ascent[2] = {};
    QHash<quint64, Glyph> m_glyphs;
};
