#pragma once

#include "terminal/Operator.h"

class QMessageBox;
class QWidget;

// The operator as real message boxes and file dialogs.
class WidgetOperator : public Operator
{
public:
    void setParentWindow(QWidget *parent) { m_parent = parent; }
    Answer message(const QString &text, Buttons buttons, Icon icon, const QString &title) override;
    std::optional<QString> openFile(const FileRequest &request) override;
    int chosenFilter() const override { return m_chosenFilter; }

    // "Log Files (*.LOG)|*.log|All Files (*.*)|*.*" as a Qt filter list.
    static QString qtFilter(const QString &systemFilter);
    // The extension of a Qt filter's first pattern: "pdf" for "PDF Document (*.pdf)", empty
    // for "*.*" or none.
    static QString filterExtension(const QString &qtFilter);
    // Sets up a box as message() shows it: text, title, icon, buttons, and wide enough for
    // its title.
    static void prepare(QMessageBox &box, const QString &text, Buttons buttons, Icon icon,
                        const QString &title);

private:
    QWidget *m_parent = nullptr;
    int m_chosenFilter = 0;
};
