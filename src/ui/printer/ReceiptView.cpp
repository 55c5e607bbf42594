#include "ui/printer/ReceiptView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

const QColor Desk(96, 100, 108);
constexpr qsizetype PendingLimit = 1 << 20;

// The paper as assistive technology sees it: a document whose text is what was printed,
// read when asked for, so that printing costs nothing while nobody listens.
class ReceiptAccessible : public QAccessibleWidget
{
public:
    explicit ReceiptAccessible(ReceiptView *view)
        : QAccessibleWidget(view, QAccessible::Document)
        , m_view(view)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return m_view->accessibleName().isEmpty() ? QStringLiteral("Receipt paper")
                                                      : m_view->accessibleName();
        case QAccessible::Description:
        case QAccessible::Value:
            return m_view->plainText();
        default:
            return QAccessibleWidget::text(t);
        }
    }

private:
    ReceiptView *m_view;
};

// True when a line puts something on the paper: a picture, or characters that are not all
// plain blanks. A feed, a blank line and a cut do not.
bool showsInk(const ReceiptLine &line)
{
    switch (line.kind) {
    case ReceiptLine::Kind::Image:
        return line.image.width > 0 && line.image.height > 0;
    case ReceiptLine::Kind::Cut:
        return false;
    case ReceiptLine::Kind::Text:
        break;
    }
    return std::any_of(line.runs.begin(), line.runs.end(), [](const TextRun &run) {
        if (run.text.isEmpty())
            return false;
        return run.reverse || run.underline > 0 ||
               std::any_of(run.text.begin(), run.text.end(), [](QChar c) { return !c.isSpace(); });
    });
}

QAccessibleInterface *receiptAccessible(const QString &key, QObject *object)
{
    if (key == QLatin1String("ReceiptView") && object->isWidgetType())
        return new ReceiptAccessible(static_cast<ReceiptView *>(object));
    return nullptr;
}

} // namespace

ReceiptView::ReceiptView(PaperFormat format, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_renderer(format)
    , m_painter(format)
{
    static const bool accessible = [] {
        QAccessible::installFactory(&receiptAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    m_painter.setGapColor(Desk);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(ReceiptRenderer::DefaultSpacing);
    setMinimumWidth(m_painter.paperWidth() + 24 + verticalScrollBar()->sizeHint().width() +
                    2 * frameWidth());
    m_frame.setSingleShot(true);
    connect(&m_frame, &QTimer::timeout, this, &ReceiptView::showFrame);
}

QSize ReceiptView::sizeHint() const
{
    return {minimumWidth(), 480};
}

void ReceiptView::print(const QByteArray &raw)
{
    m_pending += raw;
    // Without event passes (a long synchronous print) the paper still keeps up, in bounded
    // memory.
    if (m_pending.size() >= PendingLimit)
        catchUp();
    scheduleFrame();
}

// What was printed since the last frame is rendered and added in one go.
void ReceiptView::catchUp() const
{
    if (m_pending.isEmpty())
        return;
    m_renderer.feed(std::exchange(m_pending, {}));
    QList<ReceiptLine> lines = m_renderer.takeLines();
    for (ReceiptLine &line : lines) {
        const int height = line.height;
        m_lines.push_back({std::move(line), m_bottom});
        m_bottom += height;
    }
    while (m_lines.size() > ShownLines)
        m_lines.pop_front();
}

// At most one update a frame, however many writes came: a flood of print data costs one
// scroll-range change and one repaint per frame, not one per write.
void ReceiptView::scheduleFrame()
{
    if (m_frame.isActive())
        return;
    const qint64 since = m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : m_frameMs;
    m_frame.start(int(qBound<qint64>(0, m_frameMs - since, qint64(m_frameMs))));
}

void ReceiptView::showFrame()
{
    m_sinceFrame.start();
    // A screen reader that follows the paper reads it anew.
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
    QScrollBar *bar = verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();
    const qint64 firstBefore = m_lines.empty() ? m_bottom : m_lines.front().top;
    catchUp();
    const qint64 first = m_lines.empty() ? m_bottom : m_lines.front().top;
    // Keep the lines in view where they are when older ones go.
    if (!atEnd && first > firstBefore)
        bar->setValue(bar->value() - int(first - firstBefore));
    bar->setRange(0, qMax(0, contentHeight() - viewport()->height()));
    bar->setPageStep(viewport()->height());
    if (atEnd)
        bar->setValue(bar->maximum());
    viewport()->update();
}

int ReceiptView::contentHeight() const
{
    const qint64 first = m_lines.empty() ? m_bottom : m_lines.front().top;
    return int(qMin<qint64>(m_bottom - first + 2 * ReceiptPainter::Margin, INT_MAX / 2));
}

int ReceiptView::paperLeft() const
{
    return qMax(0, (viewport()->width() - m_painter.paperWidth()) / 2);
}

void ReceiptView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_frame.stop();
    showFrame();
}

void ReceiptView::paintEvent(QPaintEvent *event)
{
    catchUp();
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Desk);
    const int scroll = verticalScrollBar()->value();
    const int height = viewport()->height();
    const qint64 first = m_lines.empty() ? m_bottom : m_lines.front().top;
    // Content y of a line: its top less the first kept line's, below the top margin.
    const auto contentY = [&](qint64 top) { return int(top - first) + ReceiptPainter::Margin; };
    painter.translate(paperLeft(), -scroll);
    // The paper goes on past the last line, out of the printer.
    painter.fillRect(0, 0, m_painter.paperWidth(), qMax(contentHeight(), scroll + height),
                     ReceiptPainter::paperColor());
    const auto begin = std::partition_point(m_lines.begin(), m_lines.end(), [&](const Shown &s) {
        return contentY(s.top) + s.line.height <= scroll;
    });
    for (auto it = begin; it != m_lines.end(); ++it) {
        const int y = contentY(it->top);
        if (y >= scroll + height)
            break;
        m_painter.paint(painter, it->line, y);
    }
}

int ReceiptView::lineCount() const
{
    catchUp();
    return int(m_lines.size());
}

QString ReceiptView::plainText() const
{
    catchUp();
    QString text;
    for (const Shown &s : m_lines) {
        if (s.line.kind == ReceiptLine::Kind::Text)
            text += s.line.text(m_renderer.format()) + QLatin1Char('\n');
    }
    return text;
}

QList<ReceiptLine> ReceiptView::receiptToSave() const
{
    catchUp();
    auto end = m_lines.end();
    while (end != m_lines.begin()) {
        // [start, end) is one receipt; a cut ending it belongs to it.
        auto start = end;
        if (std::prev(start)->line.kind == ReceiptLine::Kind::Cut)
            --start;
        while (start != m_lines.begin() && std::prev(start)->line.kind != ReceiptLine::Kind::Cut)
            --start;
        if (std::any_of(start, end, [](const Shown &s) { return showsInk(s.line); })) {
            QList<ReceiptLine> lines;
            for (auto it = start; it != end; ++it)
                lines.append(it->line);
            return lines;
        }
        end = start;
    }
    return {};
}
