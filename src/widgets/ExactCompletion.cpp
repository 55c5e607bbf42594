#include "widgets/ExactCompletion.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

// Closes the completion list at a click outside it and hands the click on to the control
// under the pointer, which the list would otherwise swallow.
class ClickThrough : public QObject
{
public:
    explicit ClickThrough(QWidget *popup)
        : QObject(popup)
        , m_popup(popup)
    {
        popup->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        auto *press = static_cast<QMouseEvent *>(event);
        if (m_popup->rect().contains(press->position().toPoint()))
            return false;
        const QPoint global = press->globalPosition().toPoint();
        m_popup->hide();
        QWidget *target = QApplication::widgetAt(global);
        // The release that follows still goes to the closed list, so the click is handed on
        // whole.
        if (target && target != m_popup && target->isEnabled()) {
            const QPointF local = target->mapFromGlobal(global);
            QMouseEvent down(QEvent::MouseButtonPress, local, global, press->button(),
                             press->buttons(), press->modifiers());
            QCoreApplication::sendEvent(target, &down);
            QMouseEvent up(QEvent::MouseButtonRelease, local, global, press->button(),
                           Qt::NoButton, press->modifiers());
            QCoreApplication::sendEvent(target, &up);
        }
        return true;
    }

private:
    QWidget *m_popup;
};

// Up and Down over a box whose entries are newest first.
class ShellKeys : public QObject
{
public:
    explicit ShellKeys(QComboBox *box)
        : QObject(box)
        , m_box(box)
    {
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
        // Typing starts a new line: the next Up begins at the newest entry again.
        connect(box->lineEdit(), &QLineEdit::textEdited, this, [this] { m_position = -1; });
        // A line sent changes the entries: the walk starts again from the newest.
        connect(box->model(), &QAbstractItemModel::modelReset, this, [this] { m_position = -1; });
        connect(box->model(), &QAbstractItemModel::rowsInserted, this, [this] { m_position = -1; });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        if (key->key() == Qt::Key_Up) {
            if (m_position + 1 < m_box->count()) {
                if (m_position < 0)
                    m_draft = m_box->currentText();
                show(++m_position);
            }
            return true;
        }
        if (key->key() == Qt::Key_Down) {
            if (m_position > 0)
                show(--m_position);
            else if (m_position == 0) {
                m_position = -1;
                m_box->setEditText(m_draft);
            }
            return true;
        }
        return false;
    }

private:
    void show(int position) { m_box->setEditText(m_box->itemText(position)); }

    QComboBox *m_box;
    int m_position = -1;
    QString m_draft;
};

} // namespace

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
    new ClickThrough(completer->popup());
}

void walkLikeAShell(QComboBox *box)
{
    new ShellKeys(box);
}

} // namespace ExactCompletion
