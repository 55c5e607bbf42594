#include "receipt/ReceiptBitmap.h"

#include "receipt/ReceiptPainter.h"

#include <QtEndian>

#include <cstring>

namespace {

constexpr int Margin = ReceiptPainter::Margin;

// Sets (ink) or clears the pixels from x0 up to x1 of a row, MSB leftmost.
void span(uchar *row, int x0, int x1, bool ink)
{
    while (x0 < x1 && (x0 & 7)) {
        const uchar bit = uchar(0x80 >> (x0 & 7));
        row[x0 >> 3] = ink ? row[x0 >> 3] | bit : row[x0 >> 3] & ~bit;
        ++x0;
    }
    const int whole = (x1 - x0) / 8;
    if (whole > 0) {
        std::memset(row + (x0 >> 3), ink ? 0xFF : 0, size_t(whole));
        x0 += whole * 8;
    }
    for (; x0 < x1; ++x0) {
        const uchar bit = uchar(0x80 >> (x0 & 7));
        row[x0 >> 3] = ink ? row[x0 >> 3] | bit : row[x0 >> 3] & ~bit;
    }
}

using Canvas = ReceiptBitmap::Canvas;

void fillRect(const Canvas &canvas, QRect r, bool ink)
{
    r = r.intersected(QRect(0, 0, canvas.width, canvas.height));
    for (int y = r.top(); y <= r.bottom(); ++y)
        span(canvas.row(y), r.left(), r.right() + 1, ink);
}

// The set bits of count pixels of source (MSB leftmost) laid on a row from x: set with
// ink, cleared without. Pixels outside 0..width are left out.
void layBits(uchar *row, int width, const uchar *source, int count, int x, bool ink)
{
    const int shift = x & 7;
    const bool inside = x >= 0 && x + count <= width;
    for (int j = 0; j * 8 < count; ++j) {
        uchar bits = source[j];
        if (count - j * 8 < 8)
            bits &= uchar(0xFF << (8 - (count - j * 8)));
        if (bits == 0)
            continue;
        const int at = x + j * 8;
        if (inside && at + 8 <= width) {
            const uchar high = uchar(bits >> shift);
            const uchar low = uchar(bits << (8 - shift));
            uchar *d = row + (at >> 3);
            d[0] = ink ? d[0] | high : d[0] & ~high;
            if (shift != 0)
                d[1] = ink ? d[1] | low : d[1] & ~low;
            continue;
        }
        for (int b = 0; b < 8; ++b) {
            const int px = at + b;
            if (!(bits & (0x80 >> b)) || px < 0 || px >= width)
                continue;
            const uchar bit = uchar(0x80 >> (px & 7));
            row[px >> 3] = ink ? row[px >> 3] | bit : row[px >> 3] & ~bit;
        }
    }
}

void layMask(const Canvas &canvas, const RasterImage &mask, int x, int y, bool ink)
{
    const int bytes = mask.bytesPerRow();
    const auto *bits = reinterpret_cast<const uchar *>(mask.bits.constData());
    for (int r = qMax(0, -y); r < mask.height && y + r < canvas.height; ++r)
        layBits(canvas.row(y + r), canvas.width, bits + r * bytes, mask.width, x, ink);
}

// A character's mask laid with its left top at x, y: a row at a time in one 64-bit word
// where the mask has its words and lies wholly across the row, bit by bit elsewhere.
void layGlyph(const Canvas &canvas, const ReceiptGlyphs::Glyph &glyph, int x, int y, bool ink)
{
    const int width = glyph.mask.width;
    if (glyph.words.empty() || x < 0 || x + width > canvas.width || canvas.stride < 8) {
        layMask(canvas, glyph.mask, x, y, ink);
        return;
    }
    // The word starts at x's byte, or 8 bytes before the row's end near the right edge.
    const qsizetype at = qMin<qsizetype>(x >> 3, canvas.stride - 8);
    const int shift = x - int(at) * 8;
    for (int r = qMax(0, -y); r < glyph.mask.height && y + r < canvas.height; ++r) {
        uchar *to = canvas.row(y + r) + at;
        const quint64 bits = glyph.words[size_t(r)] >> shift;
        const quint64 word = qFromBigEndian<quint64>(to);
        qToBigEndian(ink ? word | bits : word & ~bits, to);
    }
}

} // namespace

ReceiptBitmap::Canvas::Canvas(QImage &image)
    : bits(image.bits())
    , stride(image.bytesPerLine())
    , width(image.width())
    , height(image.height())
{
}

ReceiptBitmap::ReceiptBitmap(PaperFormat format)
    : m_format(format)
    , m_glyphs(format)
{
}

QImage ReceiptBitmap::image(const QList<ReceiptLine> &lines)
{
    QImage image(m_format.widthDots + 2 * Margin, ReceiptPainter::imageHeight(lines),
                 QImage::Format_Mono);
    image.setColorTable({ReceiptPainter::paperColor().rgb(), qRgb(0, 0, 0)});
    image.fill(0);
    const Canvas canvas(image);
    int top = Margin;
    for (const ReceiptLine &line : lines) {
        // Each band starts as clean paper, over any ink the band before left in it.
        fillRect(canvas, QRect(0, top, canvas.width, line.height), false);
        if (line.kind == ReceiptLine::Kind::Image)
            drawPicture(canvas, line, top);
        if (line.kind != ReceiptLine::Kind::Cut) {
            if (line.upsideDown)
                drawUpsideDown(canvas, line, top);
            else
                drawRuns(canvas, line, top);
        }
        top += line.height;
    }
    return image;
}

void ReceiptBitmap::drawRuns(const Canvas &canvas, const ReceiptLine &line, int top)
{
    int tallest = 0;
    for (const TextRun &run : line.runs)
        tallest = qMax(tallest, run.charHeight());
    for (const TextRun &run : line.runs) {
        // Characters of different heights stand on one base line.
        const int cellTop = top + tallest - run.charHeight();
        const int x = Margin + run.x;
        const int width = run.width(m_format);
        const bool ink = !run.reverse;
        if (run.reverse)
            fillRect(canvas, QRect(x, cellTop, width, run.charHeight()), true);
        const int step = run.charWidth(m_format);
        for (qsizetype i = 0; i < run.text.size(); ++i) {
            const ReceiptGlyphs::Glyph &glyph = m_glyphs.glyph(run.text.at(i), run);
            layGlyph(canvas, glyph, x + int(i) * step + glyph.offset.x(),
                     cellTop + glyph.offset.y(), ink);
        }
        if (run.underline > 0) {
            fillRect(canvas,
                     QRect(x, cellTop + run.charHeight() - run.underline, width, run.underline),
                     ink);
        }
    }
}

// Drawn in a band of its own, then turned half a turn about the band's middle.
void ReceiptBitmap::drawUpsideDown(const Canvas &canvas, const ReceiptLine &line, int top)
{
    QImage image(canvas.width, line.height, QImage::Format_Mono);
    image.fill(0);
    const Canvas band(image);
    drawRuns(band, line, 0);
    const int w = canvas.width;
    for (int y = 0; y < line.height && top + line.height - 1 - y < canvas.height; ++y) {
        const uchar *from = band.row(y);
        uchar *to = canvas.row(top + line.height - 1 - y);
        for (int x = 0; x < w; ++x) {
            if (from[x >> 3] & (0x80 >> (x & 7)))
                to[(w - 1 - x) >> 3] |= uchar(0x80 >> ((w - 1 - x) & 7));
        }
    }
}

void ReceiptBitmap::drawPicture(const Canvas &canvas, const ReceiptLine &line, int top) const
{
    const RasterImage &source = line.image;
    if (source.width <= 0 || source.height <= 0)
        return;
    // What does not fit on the paper is not printed.
    const int shown =
        qMin(source.width, (m_format.widthDots - line.x + line.scaleX - 1) / line.scaleX);
    if (shown <= 0)
        return;
    const int left = Margin + line.x;
    const int rowBytes = source.bytesPerRow();
    const auto *bits = reinterpret_cast<const uchar *>(source.bits.constData());
    // What the data does not reach is paper.
    for (int r = 0; r < source.height; ++r) {
        const qsizetype at = qsizetype(r) * rowBytes;
        const int count = int(qMin<qsizetype>(shown, (source.bits.size() - at) * 8));
        const int y = top + r * line.scaleY;
        if (count <= 0 || y >= canvas.height)
            return;
        uchar *row = canvas.row(y);
        const uchar *from = bits + at;
        if (line.scaleX == 1) {
            layBits(row, canvas.width, from, count, left, true);
        } else {
            for (int c = 0; c < count; ++c) {
                if (from[c >> 3] & (0x80 >> (c & 7)))
                    span(row, left + c * line.scaleX,
                         qMin(canvas.width, left + (c + 1) * line.scaleX), true);
            }
        }
        // The band is clean paper but for the picture: a row copies whole.
        for (int k = 1; k < line.scaleY && y + k < canvas.height; ++k)
            std::memcpy(canvas.row(y + k), row, size_t(canvas.stride));
    }
}
