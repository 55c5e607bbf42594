/*
 * Builds a top-level window that a single text browser fills edge to edge. showDocument loads a
 * local file into it and brings the window to the front. Each change of source retitles the window
 * from the document's title, or "Help" when it has none.
 */
#include "ui/about/HelpWindow.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Help"));
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("browser"));
    m_browser->setAccessibleName(QStringLiteral("Help document"));
    // Links to the other documents open here; links that leave the folder go to the desktop.
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    const QFontMetrics fm(font());
    // Sized in units of the window font, about 90 average characters wide and 36 lines high, so
    // the size scales with the font.
    resize(fm.averageCharWidth() * 90, fm.lineSpacing() * 36);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Help") : title);
    });
}

void HelpWindow::showDocument(const QString &path)
{
    m_browser->setSource(QUrl::fromLocalFile(path));
    show();
    raise();
    activateWindow();
}
