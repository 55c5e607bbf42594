/*
 * Places a secondary window next to the main window. beside tries the right of the main frame with
 * an 8-pixel gap, then the left, and otherwise pins the window to the screen's right edge.
 * moveBeside passes it the main frame and the screen's available area, and moves the window below
 * keepClear when the chosen spot would cover it.
 */
#include "widgets/Placement.h"

#include <QScreen>
#include <QWidget>

QPoint Placement::beside(const QRect &main, const QSize &size, const QRect &screen)
{
    const QPoint right = main.topRight() + QPoint(8, 0);
    if (screen.contains(QRect(right, size)))
        return right;
    const QPoint left = main.topLeft() - QPoint(size.width() + 8, 0);
    if (screen.contains(QRect(left, size)))
        return left;
    return QPoint(
        qMax(screen.left(), screen.right() + 1 - size.width()),
        qBound(screen.top(), main.top(), qMax(screen.top(), screen.bottom() + 1 - size.height())));
}

void Placement::moveBeside(QWidget *window, const QWidget *mainWindow, const QRect &keepClear)
{
    const QScreen *screen = mainWindow->screen();
    if (!screen)
        return;
    const QRect main = mainWindow->frameGeometry();
    const QRect area = screen->availableGeometry();
    const QSize size = window->frameGeometry().size();
    QPoint at = beside(main, size, area);
    const QRect below(QPoint(main.left(), keepClear.bottom() + 8), size);
    if (keepClear.isValid() && QRect(at, size).intersects(keepClear) && area.contains(below))
        at = below.topLeft();
    window->move(at);
}
