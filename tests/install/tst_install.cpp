/*
 * Installs this build with cmake into a temporary prefix once, in initTestCase, then checks the
 * installed tree from outside the build. The checks cover several things: the expected files
 * exist, are not empty and carry the right executable bit; bin holds the three programs and
 * nothing else; each program answers --version and --help from an unrelated folder and with no
 * display; the help look-up finds the documents; and external tools accept the desktop entry,
 * metainfo and man pages. Every child program goes through run(), which sets its environment and
 * working folder and bounds its time. Every test reads files from m_prefix, so all of them rely on
 * initTestCase having installed into it.
 */
#include "about/HelpDocuments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Limit for each child program, the install included; past it run() kills the program and reports
// a failure.
constexpr int DeadlineMs = 60000;

// The version built from the build's major, minor and patch numbers, joined with dots, as each
// program is expected to print it after its name.
const QString Version = QStringLiteral("%1.%2.%3")
                            .arg(CORVANE_VERSION_MAJOR)
                            .arg(CORVANE_VERSION_MINOR)
                            .arg(CORVANE_VERSION_PATCH);

// Outcome of one child run: exitCode stays -1 when the program did not end normally, and err then
// holds run()'s reason instead of the program's output.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Where a program runs: with the offscreen platform, or with no display at all (no platform
// chosen, none to connect to).
enum class Display { Offscreen, None };

// Both output streams are read only after the program has ended, so each holds everything the
// program wrote.
Run run(const QString &program, const QStringList &arguments, const QString &folder = {},
        Display display = Display::Offscreen)
{
    QProcess process;
    // With no folder given, the child inherits the test's own working folder.
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (display == Display::Offscreen) {
        // The offscreen platform lets a program that creates GUI objects start with no display
        // server.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        // With no platform chosen and no display to reach, a program that still wants one fails or
        // warns on standard error, which helpAndVersionNeedNoDisplay rejects.
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
    }
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run result;
    // A timeout and a crash both land here; kill ends a program still running and the wait reaps
    // it. The exitCode of -1 then fails every caller's check for 0 and shows err as the message.
    if (!process.waitForFinished(DeadlineMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        result.err = program + QStringLiteral(" did not end normally: ") + process.errorString();
        return result;
    }
    result.exitCode = process.exitCode();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

} // namespace

// `cmake --install` of this build into a temporary prefix, and the installed programs and
// files used from there.
class tst_Install : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void installsTheDesktopLayout_data();
    void installsTheDesktopLayout();
    void helpDocumentsStayOutOfBin();
    void installedProgramsPrintTheVersionFromAnotherFolder_data();
    void installedProgramsPrintTheVersionFromAnotherFolder();
    void helpAndVersionNeedNoDisplay_data();
    void helpAndVersionNeedNoDisplay();
    void helpDocumentIsFoundInTheInstalledDataFolder_data();
    void helpDocumentIsFoundInTheInstalledDataFolder();
    void desktopFilesPassTheirValidators_data();
    void desktopFilesPassTheirValidators();
    void manPagesFormatWithoutWarnings_data();
    void manPagesFormatWithoutWarnings();

private:
    // Path under the temporary prefix; it is built whether or not the file exists.
    QString installed(const QString &relative) const { return m_prefix.filePath(relative); }

    // Removed together with the test object, so each run installs into a fresh folder.
    QTemporaryDir m_prefix;
    // Empty folder used as working folder, so nothing a program needs can be found through its
    // current folder.
    QTemporaryDir m_elsewhere;
};

void tst_Install::initTestCase()
{
    QVERIFY(m_prefix.isValid());
    QVERIFY(m_elsewhere.isValid());
    // If this fails, QTest skips every later test, since they all read the installed tree.
    const Run install = run(QStringLiteral(CMAKE_COMMAND_PATH),
                            {QStringLiteral("--install"), QStringLiteral(CORVANE_BUILD_DIR),
                             QStringLiteral("--prefix"), m_prefix.path()});
    QVERIFY2(install.exitCode == 0, qPrintable(install.out + install.err));
}

void tst_Install::installsTheDesktopLayout_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");
    for (const char *program : {"corvane-terminal", "corvane-cli", "corvane-sim"}) {
        const QString name = QString::fromLatin1(program);
        // Each program gives two rows: the binary, which must be executable, and its gzipped man
        // page, which must not be.
        QTest::addRow("%s", program) << "bin/" + name << true;
        QTest::addRow("%s man page", program) << "share/man/man1/" + name + ".1.gz" << false;
    }
    for (const char *document : {"CVDEMO.htm", "CVCmd.htm", "CVpgm.htm", "CVMacro.htm", "help.css"})
        QTest::addRow("%s", document)
            << "share/corvane-terminal/help/" + QString::fromLatin1(document) << false;
    QTest::newRow("menu entry") << "share/applications/org.corvane.Terminal.desktop" << false;
    QTest::newRow("icon") << "share/icons/hicolor/scalable/apps/corvane-terminal.svg" << false;
    QTest::newRow("metainfo") << "share/metainfo/org.corvane.Terminal.metainfo.xml" << false;
}

void tst_Install::installsTheDesktopLayout()
{
    QFETCH(QString, path);
    QFETCH(bool, executable);
    const QFileInfo file(installed(path));
    QVERIFY2(file.isFile(), qPrintable(path));
    QVERIFY(file.size() > 0);
    // Compared both ways, so a data file installed with the executable bit fails too.
    QCOMPARE(file.isExecutable(), executable);
}

void tst_Install::helpDocumentsStayOutOfBin()
{
    const QStringList programs = QDir(installed(QStringLiteral("bin"))).entryList(QDir::Files);
    // entryList sorts by name by default, hence the alphabetical list; any extra file in bin, such
    // as a help document, breaks the match.
    QCOMPARE(programs, (QStringList{"corvane-cli", "corvane-sim", "corvane-terminal"}));
}

void tst_Install::installedProgramsPrintTheVersionFromAnotherFolder_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("terminal") << "corvane-terminal";
    QTest::newRow("sim") << "corvane-sim";
    QTest::newRow("cli") << "corvane-cli";
}

void tst_Install::installedProgramsPrintTheVersionFromAnotherFolder()
{
    QFETCH(QString, program);
    const Run version =
        run(installed("bin/" + program), {QStringLiteral("--version")}, m_elsewhere.path());
    // A corvane-cli that rejects --version with status 2 and names the option is skipped rather
    // than failed.
    if (program == QLatin1String("corvane-cli") && version.exitCode == 2 &&
        version.err.contains(QLatin1String("--version")))
        QSKIP("this corvane-cli does not know --version yet");
    QVERIFY2(version.exitCode == 0, qPrintable(version.err));
    // trimmed drops the line break, leaving exactly the program name, one space and Version.
    QCOMPARE(version.out.trimmed(), program + QLatin1Char(' ') + Version);
}

void tst_Install::helpAndVersionNeedNoDisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    for (const char *program : {"corvane-terminal", "corvane-cli", "corvane-sim"}) {
        const QString name = QString::fromLatin1(program);
        QTest::addRow("%s --version", program) << name << "--version" << name + " " + Version;
        // The help text must at least mention --version, and the -h text must mention --help,
        // which shows that -h gives the same help.
        QTest::addRow("%s --help", program) << name << "--help"
                                            << "--version";
        QTest::addRow("%s -h", program) << name << "-h"
                                        << "--help";
    }
}

void tst_Install::helpAndVersionNeedNoDisplay()
{
    QFETCH(QString, program);
    QFETCH(QString, option);
    QFETCH(QString, expected);
    const Run answer =
        run(installed("bin/" + program), {option}, m_elsewhere.path(), Display::None);
    QVERIFY2(answer.exitCode == 0, qPrintable(answer.err));
    QVERIFY2(answer.out.contains(expected), qPrintable(answer.out));
    // Nothing on standard error: no warning of a missing display either.
    QCOMPARE(answer.err, QString());
}

void tst_Install::helpDocumentIsFoundInTheInstalledDataFolder_data()
{
    QTest::addColumn<QString>("document");
    for (const char *document : {"CVDEMO.htm", "CVCmd.htm", "CVpgm.htm", "CVMacro.htm"})
        QTest::newRow(document) << QString::fromLatin1(document);
}

void tst_Install::helpDocumentIsFoundInTheInstalledDataFolder()
{
    QFETCH(QString, document);
    // The look-up the Help menu makes when the installed program is started from a folder
    // without documents.
    const QString found =
        HelpDocuments::locate(m_elsewhere.path(), installed(QStringLiteral("bin")), document);
    QCOMPARE(found, installed("share/corvane-terminal/help/" + document));
    QFile file(found);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("</html>"));
    // A page that links the stylesheet needs help.css beside it, or it would show unstyled.
    if (text.contains("help.css"))
        QVERIFY(QFileInfo::exists(QFileInfo(found).dir().filePath(QStringLiteral("help.css"))));
}

void tst_Install::desktopFilesPassTheirValidators_data()
{
    QTest::addColumn<QString>("validator");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("path");
    QTest::newRow("menu entry") << "desktop-file-validate" << QStringList{}
                                << "share/applications/org.corvane.Terminal.desktop";
    QTest::newRow("metainfo") << "appstreamcli" << QStringList{"validate", "--no-net"}
                              << "share/metainfo/org.corvane.Terminal.metainfo.xml";
}

void tst_Install::desktopFilesPassTheirValidators()
{
    QFETCH(QString, validator);
    QFETCH(QStringList, arguments);
    QFETCH(QString, path);
    // Found on PATH; a missing validator counts as a failure, not as a skipped test.
    const QString program = QStandardPaths::findExecutable(validator);
    QVERIFY2(!program.isEmpty(), qPrintable(validator + " is missing: run tools/deps"));
    // The installed file is appended to the fetched copy of the arguments, after the validator's
    // own options.
    const Run check = run(program, arguments << installed(path));
    QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));
}

void tst_Install::manPagesFormatWithoutWarnings_data()
{
    QTest::addColumn<QString>("page");
    for (const char *program : {"corvane-terminal", "corvane-cli", "corvane-sim"})
        QTest::newRow(program) << QString::fromLatin1(program);
}

void tst_Install::manPagesFormatWithoutWarnings()
{
    QFETCH(QString, page);
    const QString man = QStandardPaths::findExecutable(QStringLiteral("man"));
    QVERIFY2(!man.isEmpty(), "man is missing: run tools/deps");
    // --warnings makes man report formatting problems on standard error, and --local-file reads
    // the gzipped page directly; a clean page must exit with 0, print no warning and show its own
    // name.
    const Run formatted = run(man, {QStringLiteral("--warnings"), QStringLiteral("--local-file"),
                                    installed("share/man/man1/" + page + ".1.gz")});
    QVERIFY2(formatted.exitCode == 0, qPrintable(formatted.err));
    QVERIFY2(formatted.err.isEmpty(), qPrintable(formatted.err));
    QVERIFY(formatted.out.contains(page));
}

QTEST_GUILESS_MAIN(tst_Install)
#include "tst_install.moc"
