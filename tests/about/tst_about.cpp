/*
 * Tests the About box, the system-information launcher and the help documents. FakeKeys serves key
 * values from nested maps and records every access mode, open, close and program start, so a test
 * can check both the result and how it was reached. Recorder collects the paths handed to a
 * document opener instead of opening them. Most tests build a frmAbout, or a frmTerminal on a
 * TestTerminal session, and drive it through the object names its controls and actions carry. Each
 * _data function supplies the rows for the test of the same name.
 */
#include "about/AboutInfo.h"
#include "about/DocumentOpener.h"
#include "about/HelpDocuments.h"
#include "about/PathSystemKeys.h"
#include "about/SystemInfo.h"
#include "support/TestTerminal.h"
#include "ui/about/DesktopDocumentOpener.h"
#include "ui/about/HelpWindow.h"
#include "ui/about/frmAbout.h"
#include "ui/terminal/frmTerminal.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

// The About box, the system-information look-up and the help documents.
class tst_About : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aboutBoxShowsTitleVersionAndTexts();
    void versionTextHasNoLeadingZeros();
    void enterAndEscCloseTheBox_data();
    void enterAndEscCloseTheBox();
    void helpAboutAgainBringsTheSameBox();
    void startSysInfoFindsTheTool_data();
    void startSysInfoFindsTheTool();
    void getKeyValueReadsOnlyStringsThatFit_data();
    void getKeyValueReadsOnlyStringsThatFit();
    void pathLayerResolvesTheFirstToolOnThePath();
    void helpMenuOpensDocumentsOfTheStartFolder_data();
    void helpMenuOpensDocumentsOfTheStartFolder();
    void everyHelpDocumentIsWritten();
    void withoutALauncherTheProgramShowsTheDocument_data();
    void withoutALauncherTheProgramShowsTheDocument();
    void helpDocumentIsLookedForInOrder_data();
    void helpDocumentIsLookedForInOrder();
};

namespace {

// The exact text the operator is shown when no tool can be found or started.
const QString Unavailable = QStringLiteral("System Information Is Unavailable At This Time");
// The key whose PATH value names the tool, and the key whose MSINFO value names the folder the
// tool is looked for in.
const QString ToolKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString LocationKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");

// Keys and values held in a table; records the programs it is asked to start.
class FakeKeys : public SystemKeys
{
public:
    // Records the requested access on every call, even one that fails, so a test can check the
    // access mode whatever happens. Only LocalMachine keys present in the table open. Each open
    // appends the key name and returns its 1-based position as the handle, so the first open gets
    // 1 and the second gets 2.
    std::optional<Handle> openKey(quint32 root, const QString &keyName, quint32 access) override
    {
        accesses.append(access);
        if (root != LocalMachine || !keys.contains(keyName))
            return std::nullopt;
        handles.append(keyName);
        ++openCount;
        return Handle(handles.size());
    }
    std::optional<Value> queryValue(Handle key, const QString &valueName) override
    {
        // Handles count from 1, so handle 1 reads handles[0].
        const auto values = keys.value(handles.at(key - 1));
        if (!values.contains(valueName))
            return std::nullopt;
        return values.value(valueName);
    }
    // Only counts, so that a test can compare closes with opens.
    void closeKey(Handle) override { ++closeCount; }
    bool fileExists(const QString &path) override { return files.contains(path); }
    // Records every start attempt, whether or not it works, and reports startWorks as its outcome.
    bool startProgram(const QString &path) override
    {
        started.append(path);
        return startWorks;
    }

    // Key name, then value name, then value; a key with an empty inner map exists but holds no
    // values.
    QMap<QString, QMap<QString, Value>> keys;
    QStringList files;
    bool startWorks = true;
    QStringList started;
    QStringList handles;
    QList<quint32> accesses;
    int openCount = 0;
    int closeCount = 0;
};

// Wraps bytes as a string-typed value.
SystemKeys::Value text(const QByteArray &data)
{
    return {SystemKeys::StringType, data};
}

struct Recorder : DocumentOpener
{
    void open(const QString &path) override { paths.append(path); }
    QStringList paths;
};

} // namespace

void tst_About::aboutBoxShowsTitleVersionAndTexts()
{
    TestOperator op;
    FakeKeys keys;
    frmAbout box(op, keys);
    QCOMPARE(box.windowTitle(), QStringLiteral("About Terminal"));
    const auto label = [&box](const char *name) {
        return box.findChild<QLabel *>(QLatin1String(name))->text();
    };
    QCOMPARE(label("lblTitle"), QStringLiteral("Terminal"));
    // The version label is built from the build's version macros, so the test holds for whatever
    // version is built.
    QCOMPARE(label("lblVersion"), QStringLiteral("300-07415 Version %1.%2.%3")
                                      .arg(CORVANE_VERSION_MAJOR)
                                      .arg(CORVANE_VERSION_MINOR)
                                      .arg(CORVANE_VERSION_PATCH));
    QCOMPARE(label("lblDescription"),
             QStringLiteral("This program allows data to be interactively sent and received "
                            "from Corvane series printers."));
    QVERIFY(!label("Copyright").isEmpty());
    QVERIFY(!label("lblDisclaimer").isEmpty());
    // The default button is the one Enter presses.
    QVERIFY(box.findChild<QPushButton *>(QStringLiteral("cmdOK"))->isDefault());
}

void tst_About::versionTextHasNoLeadingZeros()
{
    QCOMPARE(AboutInfo::versionText(1, 7, 5), QStringLiteral("300-07415 Version 1.7.5"));
    QCOMPARE(AboutInfo::versionText(10, 0, 12), QStringLiteral("300-07415 Version 10.0.12"));
}

void tst_About::enterAndEscCloseTheBox_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void tst_About::enterAndEscCloseTheBox()
{
    QFETCH(int, key);
    TestOperator op;
    FakeKeys keys;
    frmAbout box(op, keys);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Either key must hide the box without starting the system tool.
    QTest::keyClick(&box, Qt::Key(key));
    QVERIFY(!box.isVisible());
    QVERIFY(keys.started.isEmpty());
}

void tst_About::helpAboutAgainBringsTheSameBox()
{
    TestTerminal t;
    frmTerminal window(t.session);
    QAction *about = window.findChild<QAction *>(QStringLiteral("HelpAbout"));
    about->trigger();
    auto *box = window.findChild<frmAbout *>();
    QVERIFY(box && box->isVisible());
    // The box is modeless, so the terminal stays usable while it is open.
    QVERIFY(!box->isModal());
    box->close();
    about->trigger();
    about->trigger();
    // Closing hides the box instead of deleting it; later triggers show that same box again, so
    // two more triggers still leave exactly one.
    QCOMPARE(window.findChildren<frmAbout *>().size(), 1);
    QVERIFY(box->isVisible());
}

void tst_About::startSysInfoFindsTheTool_data()
{
    QTest::addColumn<bool>("hasPath");
    QTest::addColumn<bool>("hasLocation");
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<bool>("startWorks");
    QTest::addColumn<QStringList>("started");
    QTest::addColumn<bool>("unavailable");
    const QString tool = QStringLiteral("/opt/tools/sysinfo");
    const QString located = QStringLiteral("/opt/tools\\MSINFO32.EXE");
    // The PATH value is preferred when present; the location is used only when its file exists.
    QTest::newRow("PATH value") << true << true << true << true << QStringList{tool} << false;
    // The started path is the location value, a backslash and the tool's file name, as written in
    // the expected path.
    QTest::newRow("tool location")
        << false << true << true << true << QStringList{located} << false;
    QTest::newRow("location without the file")
        << false << true << false << true << QStringList{} << true;
    QTest::newRow("no tool") << false << false << false << true << QStringList{} << true;
    // A start that fails still counts as tried, and the operator still sees the message.
    QTest::newRow("tool does not start")
        << true << false << false << false << QStringList{tool} << true;
}

void tst_About::startSysInfoFindsTheTool()
{
    QFETCH(bool, hasPath);
    QFETCH(bool, hasLocation);
    QFETCH(bool, fileExists);
    QFETCH(bool, startWorks);
    QFETCH(QStringList, started);
    QFETCH(bool, unavailable);
    FakeKeys keys;
    if (hasPath)
        keys.keys[ToolKey][QStringLiteral("PATH")] = text("/opt/tools/sysinfo\0");
    if (hasLocation)
        keys.keys[LocationKey][QStringLiteral("MSINFO")] = text("/opt/tools");
    if (fileExists)
        keys.files.append(QStringLiteral("/opt/tools\\MSINFO32.EXE"));
    keys.startWorks = startWorks;
    TestOperator op;

    // Through the About box's button, as the operator starts it.
    frmAbout box(op, keys);
    box.findChild<QPushButton *>(QStringLiteral("cmdSysInfo"))->click();

    QCOMPARE(keys.started, started);
    QCOMPARE(op.texts(), unavailable ? QStringList{Unavailable} : QStringList{});
    // Every key the lookup opened is closed again, whichever route it took.
    QCOMPARE(keys.closeCount, keys.openCount);
}

void tst_About::getKeyValueReadsOnlyStringsThatFit_data()
{
    QTest::addColumn<bool>("keyExists");
    QTest::addColumn<SystemKeys::Value>("value");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expected");
    // One trailing NUL is dropped from the value.
    QTest::newRow("ends in NUL") << true << text(QByteArray("/usr/bin/x\0", 11)) << true
                                 << "/usr/bin/x";
    QTest::newRow("no NUL") << true << text("/usr/bin/x") << true << "/usr/bin/x";
    QTest::newRow("empty") << true << text("") << true << "";
    // A value of exactly 1024 bytes is read whole; one more byte makes the read fail.
    QTest::newRow("fills the buffer")
        << true << text(QByteArray(1024, 'a')) << true << QString(1024, QLatin1Char('a'));
    QTest::newRow("longer than the buffer") << true << text(QByteArray(1025, 'a')) << false << "";
    // A value of a type other than string is refused even though its bytes exist.
    QTest::newRow("not a string") << true << SystemKeys::Value{4, QByteArray(4, '\1')} << false
                                  << "";
    // A default Value has type 0, which the test treats as no value stored.
    QTest::newRow("no such value") << true << SystemKeys::Value{} << false << "";
    QTest::newRow("no such key") << false << SystemKeys::Value{} << false << "";
}

void tst_About::getKeyValueReadsOnlyStringsThatFit()
{
    QFETCH(bool, keyExists);
    QFETCH(SystemKeys::Value, value);
    QFETCH(bool, found);
    QFETCH(QString, expected);
    FakeKeys keys;
    if (keyExists) {
        // Indexing the map alone creates the key with no values, so the key opens even when no
        // value is stored.
        keys.keys[ToolKey];
        if (value.type != 0)
            keys.keys[ToolKey][QStringLiteral("PATH")] = value;
    }
    TestOperator op;
    // KeyVal starts non-empty to show that a failed read clears it.
    QString KeyVal = QStringLiteral("left over");
    QCOMPARE(SystemInfo(op, keys).GetKeyValue(SystemKeys::LocalMachine, ToolKey,
                                              QStringLiteral("PATH"), KeyVal),
             found);
    QCOMPARE(KeyVal, expected);
    // Exactly one open is attempted, with AllAccess, even when the key does not exist.
    QCOMPARE(keys.accesses, QList<quint32>{SystemKeys::AllAccess});
    QCOMPARE(keys.openCount, keyExists ? 1 : 0);
    QCOMPARE(keys.closeCount, keys.openCount);
}

void tst_About::pathLayerResolvesTheFirstToolOnThePath()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TestOperator op;
    // With an empty folder to search, nothing is found and StartSysInfo only shows the message.
    PathSystemKeys none({dir.path()});
    QString KeyVal;
    QVERIFY(!SystemInfo(op, none).GetKeyValue(SystemKeys::LocalMachine, ToolKey,
                                              QStringLiteral("PATH"), KeyVal));
    // Nothing found: the message, and nothing to start.
    SystemInfo(op, none).StartSysInfo();
    QCOMPARE(op.texts(), QStringList{Unavailable});

    // Two candidate names are written, the list's last one first and its second one after. The
    // lookup still returns the second, so the order of the name list decides, not the order in
    // which the files were created. Each file gets owner read and execute permission.
    const QStringList names = PathSystemKeys::toolNames();
    for (const QString &name : {names.last(), names.at(1)}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    }
    PathSystemKeys layer({dir.path()});
    QVERIFY(SystemInfo(op, layer).GetKeyValue(SystemKeys::LocalMachine, ToolKey,
                                              QStringLiteral("PATH"), KeyVal));
    QCOMPARE(KeyVal, dir.filePath(names.at(1)));
    // This layer answers only the PATH value of the tool key; the location key is not found
    // through it.
    QVERIFY(!SystemInfo(op, layer).GetKeyValue(SystemKeys::LocalMachine, LocationKey,
                                               QStringLiteral("MSINFO"), KeyVal));
}

void tst_About::helpMenuOpensDocumentsOfTheStartFolder_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("document");
    QTest::newRow("Operation") << "Operation"
                               << "CVDEMO.htm";
    QTest::newRow("CV4200 Commands") << "CVCommands"
                                     << "CVCmd.htm";
    QTest::newRow("Programmers Guide") << "PGMGuide"
                                       << "CVpgm.htm";
}

void tst_About::helpMenuOpensDocumentsOfTheStartFolder()
{
    QFETCH(QString, action);
    QFETCH(QString, document);
    QTemporaryDir startFolder;
    QVERIFY(startFolder.isValid());
    const QString programFolder = QDir::currentPath();
    // The documents are resolved against the folder that is current when the window loads, so that
    // folder is set before Form_Load and changed afterwards.
    QVERIFY(QDir::setCurrent(startFolder.path()));
    TestTerminal t;
    frmTerminal window(t.session);
    window.Form_Load();
    // Moving elsewhere later, as a file dialog may, does not move the documents.
    QVERIFY(QDir::setCurrent(programFolder));
    Recorder recorder;
    // The recorder takes the opener's place, so the test sees the path instead of anything being
    // launched.
    t.session.help().setOpener(&recorder);

    window.findChild<QAction *>(action)->trigger();

    QCOMPARE(recorder.paths, QStringList{QDir(startFolder.path()).filePath(document)});
    // A start folder at the root doubles the separator; the path is passed on as it is.
    QCOMPARE(HelpDocuments::documentPath(QStringLiteral("/"), document), "//" + document);
}

void tst_About::everyHelpDocumentIsWritten()
{
    // The names the Help menu and the macro manager open, letter case included.
    Recorder recorder;
    TestTerminal t;
    t.session.help().setOpener(&recorder);
    // Resolving against the source tree's docs folder checks the files that are shipped; each of
    // the four must open and contain a closing html tag.
    t.session.help().setStartDir(QStringLiteral(TEST_DATA_DIR "/../../docs"));
    t.session.help().Operation_Click();
    t.session.help().CVCommands_Click();
    t.session.help().PGMGuide_Click();
    t.session.help().CVMacroHelp();
    QCOMPARE(recorder.paths.size(), 4);
    for (const QString &path : std::as_const(recorder.paths)) {
        QFile document(path);
        QVERIFY2(document.open(QIODevice::ReadOnly), qPrintable(path));
        QVERIFY2(document.readAll().contains("</html>"), qPrintable(path));
    }
}

// The program's own window appears only when the desktop cannot open the document and the file
// exists.
void tst_About::withoutALauncherTheProgramShowsTheDocument_data()
{
    QTest::addColumn<bool>("launched");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("shown");
    QTest::newRow("the desktop opens it") << true << true << false;
    QTest::newRow("no launcher for the type") << false << true << true;
    QTest::newRow("no such document") << false << false << false;
}

void tst_About::withoutALauncherTheProgramShowsTheDocument()
{
    QFETCH(bool, launched);
    QFETCH(bool, exists);
    QFETCH(bool, shown);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto write = [&dir](const char *name, const QByteArray &html) {
        QFile file(dir.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(html);
    };
    if (exists)
        write("CVDEMO.htm", "<html><head><title>Operation</title></head><body>"
                            "<p><a href=\"CVCmd.htm\">Commands</a></p></body></html>");
    write("CVCmd.htm", "<html><head><title>Commands</title></head><body>ESC @</body></html>");

    QWidget owner;
    QStringList handed;
    // The launcher receives the path and a failure callback. Calling failed() reports that the
    // desktop could not open the file, which makes the opener show the document in its own
    // HelpWindow.
    DesktopDocumentOpener opener(&owner, [&](const QString &path, std::function<void()> failed) {
        handed.append(path);
        if (!launched)
            failed();
    });
    TestTerminal t;
    t.session.help().setStartDir(dir.path());
    t.session.help().setOpener(&opener);
    t.session.help().Operation_Click();

    // The path is always offered to the desktop first, even when the file is missing.
    QCOMPARE(handed, QStringList{dir.filePath(QStringLiteral("CVDEMO.htm"))});
    HelpWindow *window = opener.helpWindow();
    QCOMPARE(window != nullptr, shown);
    if (!shown)
        return;
    QVERIFY(window->isVisible());
    // The window's title comes from the document's title element.
    QCOMPARE(window->windowTitle(), QStringLiteral("Operation"));
    // The link leads to the other document, from the keyboard as a reader follows it.
    QTextBrowser *browser = window->browser();
    browser->setFocus();
    // Tab moves the focus to the link and Return follows it, loading the second document into the
    // same browser.
    QTest::keyClick(browser, Qt::Key_Tab);
    QTest::keyClick(browser, Qt::Key_Return);
    QCOMPARE(window->windowTitle(), QStringLiteral("Commands"));
    QVERIFY(browser->toPlainText().contains(QStringLiteral("ESC @")));

    // Opening another document reuses the window.
    t.session.help().CVCommands_Click();
    QCOMPARE(opener.helpWindow(), window);
}

// locate looks in the start folder, then the program folder, then the help folder under the share
// directory beside the program's prefix. When nothing is found, it returns the path in the start
// folder.
void tst_About::helpDocumentIsLookedForInOrder_data()
{
    // The folders that hold the document, and the one it is opened from.
    QTest::addColumn<QStringList>("holders");
    QTest::addColumn<QString>("expected");
    QTest::newRow("start folder before the others")
        << QStringList{"start", "prefix/bin", "prefix/share/corvane-terminal/help"} << "start";
    QTest::newRow("program folder before the data folder")
        << QStringList{"prefix/bin", "prefix/share/corvane-terminal/help"} << "prefix/bin";
    QTest::newRow("installed data folder last") << QStringList{"prefix/share/corvane-terminal/help"}
                                                << "prefix/share/corvane-terminal/help";
    QTest::newRow("nowhere: the start folder's path") << QStringList{} << "start";
    // A directory named like the document is skipped; only a file counts.
    QTest::newRow("a folder of that name is no document")
        << QStringList{"start/CVDEMO.htm", "prefix/share/corvane-terminal/help"}
        << "prefix/share/corvane-terminal/help";
}

void tst_About::helpDocumentIsLookedForInOrder()
{
    QFETCH(QStringList, holders);
    QFETCH(QString, expected);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    // All three folders exist in every row; only where the document is written varies.
    for (const char *folder : {"start", "prefix/bin", "prefix/share/corvane-terminal/help"})
        QVERIFY(dir.mkpath(QString::fromLatin1(folder)));
    for (const QString &holder : std::as_const(holders)) {
        // A holder ending in .htm becomes a directory with the document's name, to check that such
        // a directory is not taken for the document.
        if (holder.endsWith(QLatin1String(".htm"))) {
            QVERIFY(dir.mkpath(holder));
            continue;
        }
        // Opening for writing creates an empty file, which is enough for locate to find it.
        QFile document(dir.filePath(holder + "/CVDEMO.htm"));
        QVERIFY(document.open(QIODevice::WriteOnly));
    }

    // Only the start and program folders are passed in; the data folder is found from the program
    // folder's parent, prefix.
    const QString found = HelpDocuments::locate(dir.filePath("start"), dir.filePath("prefix/bin"),
                                                QStringLiteral("CVDEMO.htm"));

    // The found path is cleaned before comparing, so the check is about which folder was chosen
    // and not about how the path is spelled.
    QCOMPARE(QDir::cleanPath(found), dir.filePath(expected + "/CVDEMO.htm"));
}

QTEST_MAIN(tst_About)
#include "tst_about.moc"
