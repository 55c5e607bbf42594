#pragma once

#include "receipt/ReceiptLine.h"

#include <QFont>
#include <QHash>
#include <QImage>

#include <array>
#include <vector>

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
        // The mask's rows, each in a word with its first pixel in the top bit, for masks up
        // to WordWidth wide (empty otherwise): a row is then laid with one shift.
        std::vector<quint64> words;
        static constexpr int WordWidth = 57;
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
    // The characters of one look found last, by code up to 255: a line of text is mostly
    // one look. Emptied whenever the cache grows, which may move what it holds.
    quint64 m_recentLook = ~quint64(0);
    std::array<const Glyph *, 256> m_recent{};
};
