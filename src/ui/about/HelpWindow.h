#pragma once

#include <QWidget>

class QTextBrowser;

// The program's own viewer for its help documents, used where the desktop cannot open
// them: the document with its links, which lead to the other documents beside it.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    void showDocument(const QString &path);
    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser = nullptr;
};
