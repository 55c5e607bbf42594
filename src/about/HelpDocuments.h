#pragma once

#include <QString>

class DocumentOpener;

// The help documents: each is a file looked for in the folder that was current at startup,
// then beside the program, then in the installed data folder, and handed to the desktop to
// open. Without an opener (no desktop) the requests are ignored.
class HelpDocuments
{
public:
    // The folder that was current at startup, where documents are looked for first.
    void setStartDir(const QString &folder) { m_startDir = folder; }
    const QString &startDir() const { return m_startDir; }

    void setOpener(DocumentOpener *opener) { m_opener = opener; }

    void Operation_Click();
    void CVCommands_Click();
    void PGMGuide_Click();
    void CVMacroHelp();

    // StartDir, the native separator, then the document name, passed on as it is.
    static QString documentPath(const QString &startDir, const QString &name);
    // The installed data folder of a program installed in programDir: share/corvane-terminal/help
    // beside its bin folder.
    static QString installedFolder(const QString &programDir);
    // The first of StartDir, programDir and the installed data folder that holds the document;
    // StartDir's path when none does, so that a missing document is opened (and not found)
    // where the operator started the program.
    static QString locate(const QString &startDir, const QString &programDir, const QString &name);

private:
    void openDocument(const QString &name);

    QString m_startDir;
    DocumentOpener *m_opener = nullptr;
};
