/*
 * Marks controls with a dynamic property and filters input during a wait. Keys pass only while a
 * popup is open or, when escapeStops is set, for Escape. Mouse presses, releases and double-clicks
 * pass only over an enabled marked control, a menu or the menu bar.
 */
#include "widgets/WaitReach.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace {

const char *const Reachable = "reachableDuringWait";

// Mouse events arrive addressed to a window handle; this finds the top-level widget that owns the
// handle. Null here means the click is refused.
QWidget *topLevelOf(QObject *window)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() == window)
            return top;
    }
    return nullptr;
}

} // namespace

void WaitReach::mark(QWidget *control)
{
    control->setProperty(Reachable, true);
}

bool WaitReach::accepts(QObject *receiver, QEvent *event, bool escapeStops)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (QApplication::activePopupWidget())
            return true;
        return escapeStops && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        QWidget *top = topLevelOf(receiver);
        if (!top)
            return false;
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        for (QWidget *w = top->childAt(at) ? top->childAt(at) : top; w; w = w->parentWidget()) {
            if (w->property(Reachable).toBool() || qobject_cast<QMenu *>(w) ||
                qobject_cast<QMenuBar *>(w))
                return w->isEnabled();
        }
        return false;
    }
    default:
        return false;
    }
}
