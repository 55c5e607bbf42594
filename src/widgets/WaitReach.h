#pragma once

class QEvent;
class QObject;
class QWidget;

// What the operator can reach while the program waits (a WAIT, a PAUSE second, a retry):
// the controls marked here (Stop) and the menus. The pacer holds every other click and key
// until the wait ends.
namespace WaitReach {

// Marks a control as reachable during a wait.
void mark(QWidget *control);
// True for input that goes through during a wait: a click on a marked control or a menu,
// and any key while a menu is open. escapeStops says whether Escape would end something.
bool accepts(QObject *receiver, QEvent *event, bool escapeStops);

} // namespace WaitReach
