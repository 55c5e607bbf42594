/*
 * Opens help documents by file name through a document opener. Each click handler passes one fixed
 * name to openDocument, which resolves it with locate: first the startup folder, then the program
 * folder, then the installed share folder, falling back to the startup folder's path when none
 * holds the file.
 */
#include "about/HelpDocuments.h"

#include "about/DocumentOpener.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

void HelpDocuments::Operation_Click()
{
    openDocument(QStringLiteral("CVDEMO.htm"));
}

void HelpDocuments::CVCommands_Click()
{
    openDocument(QStringLiteral("CVCmd.htm"));
}

void HelpDocuments::PGMGuide_Click()
{
    openDocument(QStringLiteral("CVpgm.htm"));
}

void HelpDocuments::CVMacroHelp()
{
    openDocument(QStringLiteral("CVMacro.htm"));
}

QString HelpDocuments::documentPath(const QString &startDir, const QString &name)
{
    // Plain concatenation: the parts are not cleaned, so an empty startDir gives a path that
    // starts with the separator.
    return startDir + QDir::separator() + name;
}

QString HelpDocuments::installedFolder(const QString &programDir)
{
    // The install rules put the programs in bin/ and the documents in this folder of share/.
    return QDir::cleanPath(programDir + QStringLiteral("/../share/corvane-terminal/help"));
}

QString HelpDocuments::locate(const QString &startDir, const QString &programDir,
                              const QString &name)
{
    const QString inStartDir = documentPath(startDir, name);
    if (QFileInfo(inStartDir).isFile())
        return inStartDir;
    // An empty programDir skips both fallbacks, leaving only the startup folder.
    if (!programDir.isEmpty()) {
        for (const QString &folder : {programDir, installedFolder(programDir)}) {
            const QString path = QDir(folder).filePath(name);
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return inStartDir;
}

void HelpDocuments::openDocument(const QString &name)
{
    // Without an opener, locate is never called and the request is dropped.
    if (m_opener)
        m_opener->open(locate(m_startDir, QCoreApplication::applicationDirPath(), name));
}
