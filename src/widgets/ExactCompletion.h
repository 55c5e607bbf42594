#pragma once

class QComboBox;

// History boxes send or run exactly what the operator typed: the box offers its entries
// that start with the typed text, letter case included, in a list, and fills one in only
// when the operator picks it. A click elsewhere while the list is open closes it and still
// reaches what was clicked.
namespace ExactCompletion {

void apply(QComboBox *box);
// Up and Down walk a history whose entries are newest first as a shell does: Up first
// brings the newest entry, Down past the newest brings back what was being typed.
void walkLikeAShell(QComboBox *box);

} // namespace ExactCompletion
