#pragma once

#include "receipt/ReceiptLine.h"

// The line of text being composed: characters placed in the print area from the print
// position, in printer dots, until the line is printed. The print area runs from the left
// margin over the print area width; positions and tab stops count from its left edge.
class ReceiptTextLine
{
public:
    explicit ReceiptTextLine(PaperFormat format);

    // Nothing placed and the position at the start of the line.
    bool atLineStart() const { return m_runs.isEmpty() && m_position == 0; }
    // No character placed yet.
    bool isEmpty() const { return m_runs.isEmpty(); }
    int position() const { return m_position; }
    int leftMargin() const { return m_left; }
    int areaWidth() const { return m_width; }

    // The margin and width take effect only at the start of a line, as on the printers:
    // false, and nothing changed, elsewhere. Values past the paper are cut to it.
    bool setLeftMargin(int dots);
    bool setAreaWidth(int dots);
    // Stops in dots from the area's left edge, ascending; none: a tab does nothing.
    void setTabStops(const QList<int> &stops) { m_tabStops = stops; }
    // A stop every 8 characters of font A.
    void setDefaultTabStops();

    // Places the first characters of text with look's attributes, as many as fit before the
    // area's right edge; returns how many (0: the line is full, or a character is wider
    // than the area even at its start and cannot be printed).
    qsizetype place(QStringView text, const TextRun &look);
    // To x dots from the area's left edge, or by dx dots: false (not moved) past the area.
    bool moveTo(int x);
    bool moveBy(int dx);
    // To the next tab stop; past the last one in the area, to the end of the area.
    void tab();

    // Room for a picture width dots wide at the print position: its x from the area's left
    // edge and how many of its columns fit in the area (0: none); the position moves past.
    std::pair<int, int> placePicture(int width);
    // How far take() moves what is placed, for the justification.
    int shift(int align) const;

    // The runs placed, moved to the paper's place for the justification (0 left, 1 centre,
    // 2 right within the print area); the next line starts empty.
    QList<TextRun> take(int align);
    // Margin, width and tab stops as at power on; the line dropped.
    void reset();

private:
    PaperFormat m_format;
    int m_left = 0;
    int m_width = 0;
    QList<int> m_tabStops;
    QList<TextRun> m_runs;
    int m_position = 0;
    int m_end = 0; // the right end of what is placed, or of where the position has been
};
