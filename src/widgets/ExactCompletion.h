#pragma once

class QComboBox;

// History boxes send or run exactly what the operator typed: the box offers its entries
// that start with the typed text, letter case included, in a list, and fills one in only
// when the operator picks it.
namespace ExactCompletion {

void apply(QComboBox *box);

} // namespace ExactCompletion
