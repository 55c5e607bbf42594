/*
 * Composes one line of receipt text in printer dots. place() appends characters as runs from the
 * print position, and it merges them into the last run when the look matches and that run ends
 * where the position stands. moveTo, moveBy, tab and placePicture move the position within the
 * area's width. m_end records the furthest point reached, so shift() can centre or right-align
 * what was placed within the room left. take() hands the runs over, moved by that shift, and
 * starts the next line at position 0. reset() also restores the margin, width and tab stops.
 */
#include "receipt/ReceiptTextLine.h"

namespace {

constexpr int DefaultTabEvery = 8;
constexpr int MaxTabStops = 32;

} // namespace

ReceiptTextLine::ReceiptTextLine(PaperFormat format)
    : m_format(format)
{
    reset();
}

void ReceiptTextLine::reset()
{
    m_left = 0;
    m_width = m_format.widthDots;
    m_runs.clear();
    m_position = 0;
    m_end = 0;
    setDefaultTabStops();
}

void ReceiptTextLine::setDefaultTabStops()
{
    m_tabStops.clear();
    // Stops sit at 8, 16, and so on up to 256 cells: with a cell 12 dots wide, the first is at 96
    // and the last at 3072. tab() cuts any stop past the area to the area's end.
    for (int i = 1; i <= MaxTabStops; ++i)
        m_tabStops.append(i * DefaultTabEvery * m_format.cellWidth());
}

bool ReceiptTextLine::setLeftMargin(int dots)
{
    if (!atLineStart())
        return false;
    // At least one character's room stays right of the margin.
    m_left = qBound(0, dots, m_format.widthDots - m_format.cellWidth());
    // The width shrinks so the area never runs past the paper. It is not widened again when the
    // margin later moves left.
    m_width = qMin(m_width, m_format.widthDots - m_left);
    return true;
}

bool ReceiptTextLine::setAreaWidth(int dots)
{
    if (!atLineStart())
        return false;
    // With 576-dot paper and a 100-dot margin, a request for 600 becomes 476, and 0 becomes 1.
    m_width = qBound(1, dots, m_format.widthDots - m_left);
    return true;
}

qsizetype ReceiptTextLine::place(QStringView text, const TextRun &look)
{
    const int w = look.charWidth(m_format);
    // Counts the whole characters that fit in what is left of the area: with 476 dots, position
    // 400 and 12-dot characters, 6 fit. A width of zero or less gives none.
    qsizetype fit = w > 0 ? (m_width - m_position) / w : 0;
    if (fit <= 0 && atLineStart() && m_left + look.glyphWidth(m_format) <= m_format.widthDots) {
        // The area widens to one character, as far as the paper allows, rather than lose it.
        fit = 1;
    }
    fit = qMin(fit, text.size());
    if (fit <= 0)
        return 0;
    // A run is extended only when it ends exactly at the position, so after a move or a tab a new
    // run starts at the new x.
    if (!m_runs.isEmpty() && m_runs.constLast().sameLook(look) &&
        m_runs.constLast().x + m_runs.constLast().width(m_format) == m_position) {
        m_runs.last().text.append(text.first(fit));
    } else {
        TextRun run = look;
        run.x = m_position;
        run.text = text.first(fit).toString();
        m_runs.append(std::move(run));
    }
    m_position += int(fit) * w;
    m_end = qMax(m_end, m_position);
    return fit;
}

bool ReceiptTextLine::moveTo(int x)
{
    if (x < 0 || x > m_width)
        return false;
    m_position = x;
    // Moving back keeps m_end, so justification counts the furthest point reached, not where the
    // position ends up.
    m_end = qMax(m_end, m_position);
    return true;
}

bool ReceiptTextLine::moveBy(int dx)
{
    return moveTo(m_position + dx);
}

void ReceiptTextLine::tab()
{
    for (const int stop : std::as_const(m_tabStops)) {
        if (stop > m_position) {
            // A stop past the area's width lands at its end. With no stop beyond the position, the
            // position stays where it is.
            moveTo(qMin(stop, m_width));
            return;
        }
    }
}

std::pair<int, int> ReceiptTextLine::placePicture(int width)
{
    const int x = m_position;
    // Columns past the area's right edge are not shown. A position already at or past the edge
    // gives 0.
    const int shown = qBound(0, width, m_width - x);
    m_position += shown;
    m_end = qMax(m_end, m_position);
    return {x, shown};
}

int ReceiptTextLine::shift(int align) const
{
    const int room = qMax(0, m_width - m_end);
    // room is the area's unused width. Align 1 halves it, 2 takes it all, and any other value
    // takes none: with a 476-dot area, 300 dots used and a 100-dot margin, centring gives 100 + 88
    // = 188.
    return m_left + (align == 1 ? room / 2 : align == 2 ? room : 0);
}

QList<TextRun> ReceiptTextLine::take(int align)
{
    const int shift = this->shift(align);
    QList<TextRun> runs = std::exchange(m_runs, {});
    // Not touched when empty: a blank line's list would allocate on being written to.
    if (!runs.isEmpty() && shift != 0) {
        for (TextRun &run : runs)
            run.x += shift;
    }
    // The margin, width and tab stops carry over to the next line; only the position and end are
    // cleared.
    m_position = 0;
    m_end = 0;
    return runs;
}
