#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace Placement {

// Where a window of size goes beside the main window's frame: right of it, else left of
// it; on a screen too narrow for both, at the screen's right edge, so that the main
// window's left part, where the operator types, stays in view.
QPoint beside(const QRect &main, const QSize &size, const QRect &screen);
// Moves window beside mainWindow on mainWindow's screen; where that would cover keepClear
// (controls the operator needs meanwhile, in global coordinates), below them instead when
// it fits there.
void moveBeside(QWidget *window, const QWidget *mainWindow, const QRect &keepClear = {});

} // namespace Placement
