#include "widgets/FitFont.h"

#include "widgets/Twips.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include <vector>

namespace FitFont {

namespace {

// Pixels left between neighbouring controls.
constexpr int Gap = 2;
// Never grown beyond this: a caption that fits nowhere is not worth a huge window.
constexpr double LargestScale = 3.0;

QString shownText(QString text)
{
    // "&" marks the access key and is not drawn; "&&" draws one "&".
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

std::vector<QWidget *> placedControls(QWidget *container)
{
    std::vector<QWidget *> placed;
    for (QWidget *w : container->findChildren<QWidget *>()) {
        if (w->property(Twips::designProperty).isValid())
            placed.push_back(w);
    }
    return placed;
}

// Plain frames are drawn lines (an etched separator is two of them, one under the other).
bool isLine(const QWidget *w)
{
    return w->metaObject() == &QFrame::staticMetaObject;
}

// Neighbours that overlap or touch at the design positions (rounded to pixels) are moved
// apart by trimming the left or upper one, whichever overlaps less.
void separate(const std::vector<QWidget *> &placed)
{
    for (QWidget *a : placed) {
        for (QWidget *b : placed) {
            if (a == b || a->parentWidget() != b->parentWidget() || isLine(a) || isLine(b))
                continue;
            QRect ra = a->geometry();
            const QRect rb = b->geometry();
            const int overlapX = qMin(ra.right(), rb.right()) - qMax(ra.left(), rb.left()) + 1;
            const int overlapY = qMin(ra.bottom(), rb.bottom()) - qMax(ra.top(), rb.top()) + 1;
            if (overlapX + Gap <= 0 || overlapY + Gap <= 0)
                continue;
            if (overlapX <= overlapY && ra.left() < rb.left())
                ra.setRight(rb.left() - Gap - 1);
            else if (overlapX > overlapY && ra.top() < rb.top())
                ra.setBottom(rb.top() - Gap - 1);
            else
                continue;
            a->setGeometry(ra);
        }
    }
}

void placeAt(const std::vector<QWidget *> &placed, double scale)
{
    for (QWidget *w : placed)
        w->setGeometry(Twips::scaledRect(w->property(Twips::designProperty).toRect(), scale));
    separate(placed);
}

bool allFit(const std::vector<QWidget *> &placed)
{
    for (const QWidget *w : placed) {
        if (!captionFits(w))
            return false;
    }
    return true;
}

} // namespace

QFont platformFont()
{
    // The size the menus and dialogs of the desktop use; never a fitted smaller one.
    return QApplication::font();
}

bool captionFits(const QWidget *control)
{
    const QFontMetrics fm(control->font());
    if (const auto *label = qobject_cast<const QLabel *>(control)) {
        const QString text = shownText(label->text());
        if (text.isEmpty() || label->textFormat() == Qt::RichText)
            return true;
        // A wrapping label needs the height of all its lines.
        if (label->wordWrap())
            return label->heightForWidth(label->width()) <= label->height();
        const QRect room = label->contentsRect();
        return fm.horizontalAdvance(text) <= room.width() && fm.height() <= room.height();
    }
    if (const auto *frame = qobject_cast<const QGroupBox *>(control)) {
        // The caption sits in the border with a little room on either side.
        if (fm.horizontalAdvance(shownText(frame->title())) + 2 * fm.height() > frame->width())
            return false;
        const QRect inside = frame->contentsRect();
        const QRect border = frame->rect().adjusted(Gap, 0, -Gap, -Gap);
        for (const QWidget *child : frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            const QRect r = child->geometry();
            if (r.top() < inside.top() || !border.contains(r))
                return false;
        }
        return true;
    }
    const auto *button = qobject_cast<const QAbstractButton *>(control);
    if (!button || button->text().isEmpty())
        return true;
    const int text = fm.horizontalAdvance(shownText(button->text()));
    const QStyle *style = button->style();
    int needed = text;
    if (qobject_cast<const QPushButton *>(button)) {
        // A little air between the caption and the frame on each side.
        needed += 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button) + 2;
    } else if (qobject_cast<const QCheckBox *>(button)) {
        needed += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
                  style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
    } else if (qobject_cast<const QRadioButton *>(button)) {
        needed += style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
                  style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
    }
    return needed <= button->width() && fm.height() <= button->height();
}

double fitLayout(QWidget *container)
{
    container->setFont(platformFont());
    const std::vector<QWidget *> placed = placedControls(container);
    double scale = 1.0;
    for (;;) {
        placeAt(placed, scale);
        if (scale >= LargestScale || allFit(placed))
            return scale;
        scale = qMin(LargestScale, scale * 1.04);
    }
}

int titleWidth(const QWidget *window)
{
    QFont font = window->font();
    font.setBold(true);
    const QFontMetrics fm(font);
    // Room for the window icon and the minimise, maximise and close buttons.
    const int buttons = 4 * (fm.height() + 8);
    return fm.horizontalAdvance(window->windowTitle()) + buttons;
}

bool titleFits(const QWidget *window)
{
    return titleWidth(window) <= window->width();
}

} // namespace FitFont
