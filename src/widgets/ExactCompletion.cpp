#include "widgets/ExactCompletion.h"

#include <QComboBox>
#include <QCompleter>

namespace ExactCompletion {

void apply(QComboBox *box)
{
    // The box's own completer fills in the first entry while typing, ignoring letter case,
    // and Enter then takes the completed text.
    auto *completer = new QCompleter(box->model(), box);
    completer->setCaseSensitivity(Qt::CaseSensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setFilterMode(Qt::MatchStartsWith);
    box->setCompleter(completer);
}

} // namespace ExactCompletion
