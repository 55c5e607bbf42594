/*
 * Checks a window's Alt letters. It gathers the letters of visible buttons, group boxes, labels
 * with buddies and, for a main window, its menus and their items. It reports each button, menu or
 * item without a letter, and each letter shared within the window or within one menu. Letters are
 * kept as letter-name pairs and compared pair by pair at the end, so every collision is listed.
 */
#include "support/Mnemonics.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>

namespace {

QString letterOf(const QString &text)
{
    // Gives the Alt sequence marked by an ampersand, e.g. "&Save" yields "Alt+S"; text without a
    // marked letter gives an empty string.
    return QKeySequence::mnemonic(text).toString();
}

// Each letter that more than one of the texts has, named with its texts.
QStringList repeated(const QList<std::pair<QString, QString>> &letters, const QString &where)
{
    QStringList found;
    // Each pair is compared once, so a letter held by three texts yields three lines (1-2, 1-3,
    // 2-3).
    for (qsizetype i = 0; i < letters.size(); ++i) {
        for (qsizetype j = i + 1; j < letters.size(); ++j) {
            if (letters[i].first == letters[j].first)
                found.append(QStringLiteral("%1 in %2: %3 and %4")
                                 .arg(letters[i].first, where, letters[i].second,
                                      letters[j].second));
        }
    }
    return found;
}

} // namespace

QStringList Mnemonics::problems(const QWidget *window)
{
    QStringList found;
    // Letter and what has it.
    QList<std::pair<QString, QString>> letters;
    // Records the letter under the given name and returns whether there was one, so the caller can
    // report a missing letter.
    const auto add = [&letters](const QString &text, const QString &name) {
        const QString letter = letterOf(text);
        if (!letter.isEmpty())
            letters.append({letter, name});
        return !letter.isEmpty();
    };
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        // Skips hidden widgets and widgets whose top-level window is another one, whose letters
        // are checked on their own.
        if (!w->isVisibleTo(window) || w->window() != window)
            continue;
        if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
            const auto *frame = qobject_cast<const QGroupBox *>(button->parentWidget());
            // A radio button inside a group box whose title has a letter may do without a letter
            // of its own.
            const bool byFrame = qobject_cast<const QRadioButton *>(button) && frame &&
                                 !letterOf(frame->title()).isEmpty();
            if (!add(button->text(), button->objectName()) && !byFrame)
                found.append(QStringLiteral("no letter: %1 \"%2\"")
                                 .arg(button->objectName(), button->text()));
        } else if (const auto *frame = qobject_cast<const QGroupBox *>(w)) {
            add(frame->title(), frame->objectName());
        } else if (const auto *label = qobject_cast<const QLabel *>(w); label && label->buddy()) {
            add(label->text(), label->objectName());
        }
    }
    if (const auto *main = qobject_cast<const QMainWindow *>(window)) {
        for (QAction *menu : main->menuBar()->actions()) {
            // Menu titles join the window's letters because Alt reaches them from anywhere in it,
            // while items are checked only against the other items of their menu.
            if (!add(menu->text(), menu->text()))
                found.append(QStringLiteral("no letter: menu \"%1\"").arg(menu->text()));
            QList<std::pair<QString, QString>> items;
            for (QAction *item : menu->menu()->actions()) {
                if (item->isSeparator())
                    continue;
                const QString letter = letterOf(item->text());
                if (letter.isEmpty())
                    found.append(QStringLiteral("no letter: item \"%1\"").arg(item->text()));
                else
                    items.append({letter, item->text()});
            }
            found += repeated(items, menu->text());
        }
    }
    found += repeated(letters, window->objectName());
    return found;
}
