#pragma once

#include <QStringList>

class QWidget;

// The Alt letters of a window as the operator meets them: every button, check box and menu
// item needs a letter of its own (an option button may go by its frame's), and no letter
// may reach two things in one window or one menu.
namespace Mnemonics {

// What is wrong with a shown window's letters, one text per fault; empty when none.
QStringList problems(const QWidget *window);

} // namespace Mnemonics
