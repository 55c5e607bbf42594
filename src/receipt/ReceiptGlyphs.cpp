/*
 * Builds the four grid fonts once, then draws each character on demand in the look a text run asks
 * for and keeps it in a hash keyed by character code and look. glyph() looks first in a 256-entry
 * array of pointers for the last look used, then in the hash, and calls draw() only on a miss.
 * draw() paints the character into a padded transparent sprite, crops it to its ink, and derives a
 * 1-bit mask thresholded on the run's paper colour, plus one 64-bit word per row for narrow masks.
 * The pointer array is emptied whenever the hash gains or loses entries, because that can move the
 * glyphs it stores.
 */
#include "receipt/ReceiptGlyphs.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

// Example: if 'M' advances 11.5 px and the cell is 12 dots, every character gets 0.5 px of extra
// spacing, so each one advances exactly one cell.
QFont gridFont(int pixelSize, qreal cellWidth, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Stretch the spacing so that every character takes exactly one cell of the grid.
    const qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('M'));
    font.setLetterSpacing(QFont::AbsoluteSpacing, cellWidth - advance);
    return font;
}

// Bits 0 to 15 hold the character code, bits 16 to 20 the flags, 24 to 31 the width multiple and
// 32 up the height multiple; clearing the low 16 bits leaves only the look.
quint64 key(QChar c, const TextRun &run)
{
    return quint64(c.unicode()) | quint64(run.fontB) << 16 | quint64(run.bold) << 17 |
           quint64(run.italic) << 18 | quint64(run.rotated) << 19 | quint64(run.reverse) << 20 |
           quint64(quint32(run.widthMultiple)) << 24 | quint64(quint32(run.heightMultiple)) << 32;
}

// The smallest rectangle holding every pixel with ink; empty when there is none.
QRect inked(const QImage &sprite)
{
    // Starting with right at -1 lets an image with no inked pixel be recognised after the scan.
    int left = sprite.width(), right = -1, top = sprite.height(), bottom = -1;
    for (int y = 0; y < sprite.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(sprite.constScanLine(y));
        for (int x = 0; x < sprite.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            left = qMin(left, x);
            right = qMax(right, x);
            top = qMin(top, y);
            bottom = qMax(bottom, y);
        }
    }
    // The two-point QRect includes both corners, so a single inked pixel gives a 1 by 1 rectangle.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

ReceiptGlyphs::ReceiptGlyphs(PaperFormat format)
    : m_format(format)
{
    const qreal cellA = format.cellWidth();
    // Font B's cell is three quarters of font A's: a 12-dot cell becomes 9.
    const qreal cellB = format.cellWidth() * 3 / 4;
    m_fonts[0] = gridFont(20, cellA, false);
    m_fonts[1] = gridFont(20, cellA, true);
    m_fonts[2] = gridFont(14, cellB, false);
    m_fonts[3] = gridFont(14, cellB, true);
    // Only the regular fonts are measured; index 0 is font A, 1 is font B.
    m_ascent[0] = QFontMetricsF(m_fonts[0]).ascent();
    m_ascent[1] = QFontMetricsF(m_fonts[2]).ascent();
}

QFont ReceiptGlyphs::font(const TextRun &run) const
{
    // Font B adds 2 and bold adds 1, so font B bold picks index 3.
    QFont font = m_fonts[(run.fontB ? 2 : 0) + (run.bold ? 1 : 0)];
    if (run.italic)
        font.setItalic(true);
    return font;
}

const ReceiptGlyphs::Glyph &ReceiptGlyphs::glyph(QChar c, const TextRun &run)
{
    const quint64 k = key(c, run);
    const quint64 look = k & ~quint64(0xFFFF);
    // Only codes below 256 can use the fast array.
    const bool recent = c.unicode() < m_recent.size();
    if (recent && look == m_recentLook && m_recent[c.unicode()] != nullptr)
        return *m_recent[c.unicode()];
    auto found = m_glyphs.constFind(k);
    if (found == m_glyphs.constEnd()) {
        // Dropping everything also invalidates references that earlier calls returned.
        if (m_glyphs.size() >= MaxGlyphs)
            m_glyphs.clear();
        found = m_glyphs.insert(k, draw(c, run));
        // Insertion may rehash the table and move existing glyphs, so the cached pointers must go.
        m_recent.fill(nullptr);
    }
    if (look != m_recentLook) {
        m_recent.fill(nullptr);
        m_recentLook = look;
    }
    if (recent)
        m_recent[c.unicode()] = &*found;
    return *found;
}

// Drawn as a painter draws the character in a line of text (same font, transformation and
// baseline), into a cell with room around it for ink past the cell: italic and large
// characters reach beyond it.
ReceiptGlyphs::Glyph ReceiptGlyphs::draw(QChar c, const TextRun &run) const
{
    // The pad grows with the larger multiple: a run 2 wide and 3 tall gets 24 dots on every side.
    const int pad = 8 * qMax(run.widthMultiple, run.heightMultiple);
    const int width = run.glyphWidth(m_format);
    const int height = run.charHeight();
    QImage sprite(width + 2 * pad, height + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    {
        QPainter painter(&sprite);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font(run));
        painter.setPen(run.reverse ? QColor(Qt::white) : QColor(Qt::black));
        const QPointF baseline(0, ascent(run.fontB));
        if (run.rotated) {
            // A quarter turn clockwise: the glyph's height runs across the cell, its width
            // down it.
            const qreal cell = width / qreal(run.widthMultiple);
            const qreal upright = height / qreal(run.heightMultiple);
            // Example for font A in a 12-dot cell, 24 tall, multiples 1: the advance direction now
            // runs down and is stretched by 24/12 = 2, while the glyph's height runs across and is
            // squeezed by 12/24 = 0.5.
            painter.translate(pad + width, pad);
            painter.rotate(90);
            painter.scale(height / cell, width / upright);
        } else {
            painter.translate(pad, pad);
            painter.scale(run.widthMultiple, run.heightMultiple);
        }
        painter.drawText(baseline, QString(c));
    }
    Glyph glyph;
    const QRect ink = inked(sprite);
    // A character with no ink, such as a space, yields an empty glyph with a null sprite and a
    // zero-size mask.
    if (ink.isEmpty())
        return glyph;
    glyph.sprite = sprite.copy(ink);
    // The offset is negative where ink reaches left of or above the cell.
    glyph.offset = ink.topLeft() - QPoint(pad, pad);

    // The mask: the ink laid on its paper (black under white ink), halved as a 1-bit file
    // halves a drawn receipt.
    const QColor under = run.reverse ? QColor(Qt::black) : QColor(Qt::white);
    QImage laid(ink.size(), QImage::Format_RGB32);
    laid.fill(under);
    QPainter(&laid).drawImage(0, 0, glyph.sprite);
    const QImage halved = laid.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    const bool underDark = qGray(under.rgb()) < 128;
    glyph.mask.width = ink.width();
    glyph.mask.height = ink.height();
    glyph.mask.bits = QByteArray(qsizetype(glyph.mask.bytesPerRow()) * ink.height(), '\0');
    for (int y = 0; y < ink.height(); ++y) {
        for (int x = 0; x < ink.width(); ++x) {
            // A bit is set where the thresholded pixel differs from the paper: dark on white
            // paper, or light on the black paper of a reversed run.
            if ((qGray(halved.pixel(x, y)) < 128) != underDark)
                glyph.mask.setPixel(x, y);
        }
    }
    if (ink.width() <= Glyph::WordWidth) {
        for (int y = 0; y < ink.height(); ++y) {
            quint64 word = 0;
            for (int x = 0; x < ink.width(); ++x) {
                if (glyph.mask.pixel(x, y))
                    word |= quint64(1) << (63 - x);
            }
            glyph.words.push_back(word);
        }
    }
    return glyph;
}
