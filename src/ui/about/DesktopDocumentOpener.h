#pragma once

#include "about/DocumentOpener.h"
#include "ui/about/HelpWindow.h"

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

// Opens documents with the desktop's default handler for their type; where the desktop has
// none (no launcher, or one that finds no program for the type), the document is shown in
// the program's own help window.
class DesktopDocumentOpener : public DocumentOpener
{
public:
    // Hands a document to the desktop; calls failed (perhaps later) when that did not work.
    using Launcher = std::function<void(const QString &path, std::function<void()> failed)>;

    explicit DesktopDocumentOpener(QWidget *window = nullptr, Launcher launcher = desktopLauncher());

    void open(const QString &path) override;

    // The help window, once a document has been shown in it.
    HelpWindow *helpWindow() const { return m_helpWindow; }

    static Launcher desktopLauncher();

private:
    void showInHelpWindow(const QString &path);

    QPointer<QWidget> m_window;
    Launcher m_launcher;
    QPointer<HelpWindow> m_helpWindow;
};
