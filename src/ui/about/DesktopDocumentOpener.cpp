#include "ui/about/DesktopDocumentOpener.h"

#include "ui/about/HelpWindow.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

DesktopDocumentOpener::DesktopDocumentOpener(QWidget *window, Launcher launcher)
    : m_window(window)
    , m_launcher(std::move(launcher))
{
}

void DesktopDocumentOpener::open(const QString &path)
{
    // A start folder at the root gives "//name"; as a URL that would name a host, so the
    // doubled separator is folded first.
    const QString clean = QDir::cleanPath(path);
    QPointer<QWidget> window = m_window;
    m_launcher(clean, [this, window, clean] {
        // A missing document is not reported, as before; one that exists is shown here.
        if (window && QFileInfo::exists(clean))
            showInHelpWindow(clean);
    });
}

void DesktopDocumentOpener::showInHelpWindow(const QString &path)
{
    if (!m_helpWindow)
        m_helpWindow = new HelpWindow(m_window);
    m_helpWindow->showDocument(path);
}

DesktopDocumentOpener::Launcher DesktopDocumentOpener::desktopLauncher()
{
    return [](const QString &path, std::function<void()> failed) {
        const QUrl url = QUrl::fromLocalFile(path);
        const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (xdgOpen.isEmpty()) {
            if (!QDesktopServices::openUrl(url))
                failed();
            return;
        }
        // The desktop's launcher reports a type without a program only in its exit code.
        auto *process = new QProcess;
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        QObject::connect(process, &QProcess::finished, process,
                         [process, failed](int code, QProcess::ExitStatus status) {
                             if (status != QProcess::NormalExit || code != 0)
                                 failed();
                             process->deleteLater();
                         });
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [process, failed](QProcess::ProcessError error) {
                             if (error != QProcess::FailedToStart)
                                 return;
                             failed();
                             process->deleteLater();
                         });
        process->start(xdgOpen, {url.toString()});
    };
}
