#pragma once

#include "receipt/ReceiptGlyphs.h"

#include <QColor>
#include <QFont>
#include <QImage>

#include <optional>

class QPainter;

// Draws receipt paper, one printer dot to a unit: onto the window, into a PNG image or a
// PDF page. Text uses DejaVu Sans Mono on the printer's character grid.
class ReceiptPainter
{
public:
    explicit ReceiptPainter(PaperFormat format);

    // Dots of paper beside the printable width, on either side.
    static constexpr int Margin = 16;

    const PaperFormat &format() const { return m_format; }
    int paperWidth() const { return m_format.widthDots + 2 * Margin; }
    // What shows between two receipts torn apart.
    void setGapColor(const QColor &color) { m_gap = color; }

    // One line with its top at top; x 0 is the paper's left edge (margin included).
    void paint(QPainter &painter, const ReceiptLine &line, int top) const;
    // The whole of a receipt; a cut at its end shows as the torn edge.
    QImage image(const QList<ReceiptLine> &lines) const;
    // Write the receipt to path, whole or not at all; the cause when that fails.
    std::optional<QString> savePng(const QList<ReceiptLine> &lines, const QString &path) const;
    std::optional<QString> savePdf(const QList<ReceiptLine> &lines, const QString &path) const;

    static QColor paperColor() { return QColor(255, 255, 255); }
    // The height an image of these lines needs: a cut at the end keeps only its upper edge.
    static int imageHeight(const QList<ReceiptLine> &lines);

private:
    void paintText(QPainter &painter, const ReceiptLine &line, int top) const;
    void paintImage(QPainter &painter, const ReceiptLine &line, int top) const;
    void paintCut(QPainter &painter, const ReceiptLine &line, int top) const;
    void paintRun(QPainter &painter, const TextRun &run, int x, int top) const;
    void paintRotated(QPainter &painter, const TextRun &run, int x, int top) const;

    PaperFormat m_format;
    QColor m_gap = Qt::transparent;
    ReceiptGlyphs m_glyphs;
};
