#include "receipt/ReceiptPainter.h"

#include "receipt/ReceiptRenderer.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>

#include <cstring>
#include <memory>

namespace {

// Printer dots per inch: 8 dots to the millimetre.
constexpr qreal DotsPerInch = 203.2;

// The file a receipt is saved to. A regular file is written whole or not at all, so that a
// reader waiting for it never sees half of it; a device or pipe (or a link to one) is written
// in place, never replaced by a file of its name.
class ReceiptFile
{
public:
    explicit ReceiptFile(const QString &path)
    {
        const QFileInfo target(path);
        if (target.exists() && !target.isFile() && !target.isDir())
            m_file = std::make_unique<QFile>(path);
        else
            m_file = std::make_unique<QSaveFile>(path);
    }

    QIODevice *device() const { return m_file.get(); }
    bool open() { return m_file->open(QIODevice::WriteOnly); }
    // Ends the writing: false when any of it failed.
    bool finish()
    {
        if (auto *save = qobject_cast<QSaveFile *>(m_file.get()))
            return save->commit();
        m_file->close();
        return m_file->error() == QFileDevice::NoError;
    }
    // The file's own cause when it has one, else the writer's.
    QString failure(const QString &writerCause = {}) const
    {
        if (m_file->error() != QFileDevice::NoError || writerCause.isEmpty())
            return m_file->errorString();
        return writerCause;
    }

private:
    std::unique_ptr<QFileDevice> m_file;
};

} // namespace

ReceiptPainter::ReceiptPainter(PaperFormat format)
    : m_format(format)
    , m_glyphs(format)
{
}

void ReceiptPainter::paint(QPainter &painter, const ReceiptLine &line, int top) const
{
    switch (line.kind) {
    case ReceiptLine::Kind::Text:
        painter.fillRect(0, top, paperWidth(), line.height, paperColor());
        paintText(painter, line, top);
        return;
    case ReceiptLine::Kind::Image:
        painter.fillRect(0, top, paperWidth(), line.height, paperColor());
        paintImage(painter, line, top);
        // Text printed in the same line as bit images.
        paintText(painter, line, top);
        return;
    case ReceiptLine::Kind::Cut:
        paintCut(painter, line, top);
        return;
    }
}

void ReceiptPainter::paintText(QPainter &painter, const ReceiptLine &line, int top) const
{
    int tallest = 0;
    for (const TextRun &run : line.runs)
        tallest = qMax(tallest, run.charHeight());
    painter.save();
    if (line.upsideDown) {
        // Turned half a turn about the middle of its band of paper.
        painter.translate(paperWidth(), 2 * top + line.height);
        painter.scale(-1, -1);
    }
    for (const TextRun &run : line.runs) {
        // Characters of different heights stand on one base line.
        const int cellTop = top + tallest - run.charHeight();
        const int x = Margin + run.x;
        const int width = run.width(m_format);
        const QColor ink = run.reverse ? paperColor() : QColor(Qt::black);
        if (run.reverse)
            painter.fillRect(x, cellTop, width, run.charHeight(), Qt::black);
        painter.setFont(m_glyphs.font(run));
        painter.setPen(ink);
        if (run.rotated)
            paintRotated(painter, run, x, cellTop);
        else
            paintRun(painter, run, x, cellTop);
        if (run.underline > 0) {
            painter.fillRect(x, cellTop + run.charHeight() - run.underline, width, run.underline,
                             ink);
        }
    }
    painter.restore();
}

void ReceiptPainter::paintRun(QPainter &painter, const TextRun &run, int x, int top) const
{
    painter.save();
    painter.translate(x, top);
    painter.scale(run.widthMultiple, run.heightMultiple);
    if (run.rightSpacing > 0) {
        QFont spaced = painter.font();
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, spaced.letterSpacing() + run.rightSpacing);
        painter.setFont(spaced);
    }
    painter.drawText(QPointF(0, m_glyphs.ascent(run.fontB)), run.text);
    painter.restore();
}

// Each character turned a quarter turn clockwise, filling its own cell.
void ReceiptPainter::paintRotated(QPainter &painter, const TextRun &run, int x, int top) const
{
    const qreal cell = run.glyphWidth(m_format) / qreal(run.widthMultiple);
    const qreal height = run.charHeight() / qreal(run.heightMultiple);
    for (qsizetype i = 0; i < run.text.size(); ++i) {
        painter.save();
        painter.translate(x + i * run.charWidth(m_format) + run.glyphWidth(m_format), top);
        painter.rotate(90);
        // The glyph's height now runs across the cell and its width down it.
        painter.scale(run.charHeight() / cell, run.glyphWidth(m_format) / height);
        painter.drawText(QPointF(0, m_glyphs.ascent(run.fontB)), run.text.at(i));
        painter.restore();
    }
}

void ReceiptPainter::paintImage(QPainter &painter, const ReceiptLine &line, int top) const
{
    const RasterImage &source = line.image;
    if (source.width <= 0 || source.height <= 0)
        return;
    QImage image(source.width, source.height, QImage::Format_Mono);
    image.setColorTable({paperColor().rgb(), qRgb(0, 0, 0)});
    const int rowBytes = source.bytesPerRow();
    for (int y = 0; y < source.height; ++y) {
        const qsizetype at = qsizetype(y) * rowBytes;
        const qsizetype n = qBound<qsizetype>(0, source.bits.size() - at, qsizetype(rowBytes));
        uchar *row = image.scanLine(y);
        std::memset(row, 0, image.bytesPerLine());
        if (n > 0)
            std::memcpy(row, source.bits.constData() + at, n);
    }
    // What does not fit on the paper is not printed.
    const int shownColumns =
        qMin(source.width, (m_format.widthDots - line.x + line.scaleX - 1) / line.scaleX);
    if (shownColumns <= 0)
        return;
    painter.drawImage(
        QRect(Margin + line.x, top, shownColumns * line.scaleX, source.height * line.scaleY), image,
        QRect(0, 0, shownColumns, source.height));
}

// A cut shows as the gap between two receipts, each with a torn edge; a partial cut leaves
// the middle of the paper uncut.
void ReceiptPainter::paintCut(QPainter &painter, const ReceiptLine &line, int top) const
{
    const int w = paperWidth();
    const int h = line.height;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(0, top, w, h, m_gap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(paperColor());
    const int tooth = 8;
    QPainterPath upper, lower;
    upper.moveTo(0, top);
    lower.moveTo(0, top + h);
    for (int x = 0, i = 0; x <= w; x += tooth, ++i) {
        const int depth = i % 2 ? 4 : 0;
        upper.lineTo(x, top + h / 2 - 8 + depth);
        lower.lineTo(x, top + h / 2 + 8 - depth);
    }
    upper.lineTo(w, top + h / 2 - 8);
    upper.lineTo(w, top);
    upper.closeSubpath();
    lower.lineTo(w, top + h / 2 + 8);
    lower.lineTo(w, top + h);
    lower.closeSubpath();
    painter.drawPath(upper);
    painter.drawPath(lower);
    if (line.partialCut)
        painter.fillRect(w / 2 - w / 12, top + h / 2 - 10, w / 6, 20, paperColor());
    painter.restore();
}

int ReceiptPainter::imageHeight(const QList<ReceiptLine> &lines)
{
    int height = Margin;
    for (const ReceiptLine &line : lines)
        height += line.height;
    if (!lines.isEmpty() && lines.constLast().kind == ReceiptLine::Kind::Cut)
        return height - ReceiptRenderer::CutHeight / 2;
    return height + Margin;
}

QImage ReceiptPainter::image(const QList<ReceiptLine> &lines) const
{
    QImage image(paperWidth(), imageHeight(lines), QImage::Format_ARGB32_Premultiplied);
    image.fill(paperColor());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    int top = Margin;
    for (const ReceiptLine &line : lines) {
        paint(painter, line, top);
        top += line.height;
    }
    return image;
}

std::optional<QString> ReceiptPainter::savePng(const QList<ReceiptLine> &lines,
                                               const QString &path) const
{
    ReceiptFile file(path);
    if (!file.open())
        return file.failure();
    QImageWriter writer(file.device(), "PNG");
    if (!writer.write(image(lines)))
        return file.failure(writer.errorString());
    if (!file.finish())
        return file.failure();
    return std::nullopt;
}

std::optional<QString> ReceiptPainter::savePdf(const QList<ReceiptLine> &lines,
                                               const QString &path) const
{
    ReceiptFile file(path);
    if (!file.open())
        return file.failure();

    // A page of a PDF is at most 200 inches long: a longer receipt goes on to further pages.
    const int pageLimit = int(190 * DotsPerInch);
    QList<QList<ReceiptLine>> pages(1);
    int pageHeight = Margin;
    for (const ReceiptLine &line : lines) {
        if (pageHeight + line.height > pageLimit && !pages.constLast().isEmpty()) {
            pages.append(QList<ReceiptLine>());
            pageHeight = Margin;
        }
        pages.last().append(line);
        pageHeight += line.height;
    }
    const auto pageSize = [this](const QList<ReceiptLine> &page) {
        const qreal mm = 25.4 / DotsPerInch;
        return QPageSize(QSizeF(paperWidth() * mm, imageHeight(page) * mm), QPageSize::Millimeter);
    };
    QPdfWriter writer(file.device());
    writer.setResolution(int(DotsPerInch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(pageSize(pages.constFirst()));
    writer.setTitle(QStringLiteral("Receipt"));
    QPainter painter;
    if (!painter.begin(&writer))
        return file.failure(QStringLiteral("the PDF could not be started"));
    // The writer's resolution is a whole number of dots per inch; scale to exact dots.
    const qreal scale = writer.resolution() / DotsPerInch;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        if (p > 0) {
            writer.setPageSize(pageSize(pages.at(p)));
            writer.newPage();
        }
        painter.resetTransform();
        painter.scale(scale, scale);
        painter.fillRect(0, 0, paperWidth(), imageHeight(pages.at(p)), paperColor());
        int top = Margin;
        for (const ReceiptLine &line : pages.at(p)) {
            paint(painter, line, top);
            top += line.height;
        }
    }
    if (!painter.end())
        return file.failure(QStringLiteral("the PDF could not be finished"));
    if (!file.finish())
        return file.failure();
    return std::nullopt;
}
