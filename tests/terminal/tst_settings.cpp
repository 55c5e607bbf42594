/*
 * Checks how the main window reads the per-user settings store at start-up and writes it back on
 * close. initTestCase points the native user-scope store at a temporary folder, and init empties
 * it before each test and each data row, so every case starts from no saved settings. The helpers
 * write and read keys under the "Settings" group directly, while Window builds a scripted terminal
 * and its main window and counts calls to the end-program callback. The cases cover defaults,
 * history kept in lettered keys, what a close saves, values that cannot be used, and stores that
 * fail to read or save.
 */
#include "support/SystemErrors.h"
#include "support/TestTerminal.h"
#include "terminal/SettingsStore.h"
#include "ui/terminal/frmTerminal.h"
#include "widgets/Twips.h"

#include <cerrno>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Native format, user scope, with "Terminal" as both organisation and application; once
// initTestCase has set the path, the file lands under the temporary folder as
// Terminal/Terminal.conf, the path the failure tests expect.
QSettings openStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Terminal"),
                     QStringLiteral("Terminal"));
}

// Every value is stored as text under "Settings", so numbers reach the loader as strings, just as
// a hand-edited file would give them; the store is written when the local QSettings goes out of
// scope.
void storeValues(const QMap<QString, QString> &values)
{
    QSettings store = openStore();
    store.beginGroup(QStringLiteral("Settings"));
    for (auto it = values.begin(); it != values.end(); ++it)
        store.setValue(it.key(), it.value());
}

// A key that is absent reads back as an empty string, so a test for absence uses storedKeys
// instead.
QString stored(const QString &key)
{
    QSettings store = openStore();
    return store.value(QStringLiteral("Settings/") + key).toString();
}

// Only the keys directly in the "Settings" group, which is what the tests compare against the
// expected maps.
QStringList storedKeys()
{
    QSettings store = openStore();
    store.beginGroup(QStringLiteral("Settings"));
    return store.childKeys();
}

// Item texts in combo-box order, so history tests check order as well as content.
QStringList items(const QComboBox *box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list.append(box->itemText(i));
    return list;
}

// The main window on a scripted core, with its end of program recorded.
struct Window
{
    Window()
    {
        // The callback only counts, so a close in a test never quits the test application; tests
        // check the count is 1 after close.
        window.setEndProgram([this] { ++ended; });
    }
    template<typename W> W *find(const char *name)
    {
        return window.findChild<W *>(QLatin1String(name));
    }

    TestTerminal t;
    // Declared after t because members are built in declaration order and the window needs
    // t.session to exist already.
    frmTerminal window{t.session};
    int ended = 0;
};

} // namespace

// Start-up and shutdown against the per-user settings store.
class tst_Settings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void firstRunShowsTheDefaults();
    void historyWithGapsClosesUpAndIsSavedWithoutRepeats_data();
    void historyWithGapsClosesUpAndIsSavedWithoutRepeats();
    void onlyTwentyOneHistoryEntriesAreSaved();
    void closingSavesEverythingUnlessMinimised_data();
    void closingSavesEverythingUnlessMinimised();
    void unreadableNumbersGiveDefaults_data();
    void unreadableNumbersGiveDefaults();
    void aPositionOffEveryScreenMovesOntoTheScreen_data();
    void aPositionOffEveryScreenMovesOntoTheScreen();
    void unusableLineSettingsGiveDefaults_data();
    void unusableLineSettingsGiveDefaults();
    void settingsThatCannotBeSavedAreReported_data();
    void settingsThatCannotBeSavedAreReported();
    void aSettingsFileThatFailsWhileReadIsToldAndKept();

private:
    // Lives for the whole test case; the two failure tests point the store elsewhere for a while
    // and restore this path with a scope guard.
    QTemporaryDir m_storeDir;
};

void tst_Settings::initTestCase()
{
    QVERIFY(m_storeDir.isValid());
    // Keeps every read and write in this run away from the user's real settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_storeDir.path());
}

void tst_Settings::init()
{
    // Runs before every test function and every data row, so no case sees values saved by an
    // earlier one.
    openStore().clear();
}

void tst_Settings::firstRunShowsTheDefaults()
{
    Window w;
    w.window.Form_Load();
    // With nothing stored, the window sits at 100,100 twips, converted to pixels.
    QCOMPARE(w.window.pos(), QPoint(Twips::toPixels(100), Twips::toPixels(100)));
    QCOMPARE(w.find<QLabel>("CurPort")->text(), QStringLiteral("None"));
    QVERIFY(!w.find<QPushButton>("DoBreak")->isEnabled());
    QCOMPARE(w.find<QComboBox>("SendInfo")->count(), 0);
    QCOMPARE(w.find<QComboBox>("FileNameTextBox")->count(), 0);
    QVERIFY(w.find<QRadioButton>("Option3")->isChecked());
    QVERIFY(w.find<QCheckBox>("AutoQuery")->isChecked());
    QVERIFY(w.find<QCheckBox>("Echo")->isChecked());
    QCOMPARE(w.find<QLineEdit>("PackSize")->text(), QStringLiteral("20"));
    // The port settings held by the terminal after load: the defaults are 19200 baud, no parity, 8
    // data bits, 1 stop bit, hardware flow.
    const PortSettings &s = w.t.terminal.lease().settings();
    QCOMPARE(s.ModeString(), QStringLiteral("baud=19200 parity=N data=8 stop=1"));
    QCOMPARE(s.Flow, Line::Flow::Hardware);
    QVERIFY(!w.t.terminal.lease().idle());
    QVERIFY(!w.t.terminal.lease().macroMode());
    // Start-up never touches the port.
    QVERIFY(w.t.line().calls.isEmpty());
}

void tst_Settings::historyWithGapsClosesUpAndIsSavedWithoutRepeats_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("box");
    // Each row names the key prefix used for the history and the combo box that shows it.
    QTest::newRow("commands") << "Commands"
                              << "SendInfo";
    QTest::newRow("scripts") << "Scripts"
                             << "FileNameTextBox";
}

void tst_Settings::historyWithGapsClosesUpAndIsSavedWithoutRepeats()
{
    QFETCH(QString, prefix);
    QFETCH(QString, box);
    // Keys A and C with B missing: the loader must still show both entries, in letter order.
    storeValues({{prefix + "A", "first"}, {prefix + "C", "second"}});
    {
        Window w;
        w.window.Form_Load();
        // The gap at B does not leave an empty item.
        QCOMPARE(items(w.find<QComboBox>(qPrintable(box))), QStringList({"first", "second"}));
        // A close on a window that was never shown still saves, since it is not minimised.
        w.window.close();
        QCOMPARE(w.ended, 1);
    }
    // The save renumbers from A: "second" moves from C to B, and C is removed rather than left
    // behind.
    QCOMPARE(stored(prefix + "A"), QStringLiteral("first"));
    QCOMPARE(stored(prefix + "B"), QStringLiteral("second"));
    QVERIFY(!storedKeys().contains(prefix + "C"));
    // A fresh window over the rewritten store shows the same two entries.
    Window again;
    again.window.Form_Load();
    QCOMPARE(items(again.find<QComboBox>(qPrintable(box))), QStringList({"first", "second"}));
}

void tst_Settings::onlyTwentyOneHistoryEntriesAreSaved()
{
    QStringList history;
    // 25 entries, "entry 0" to "entry 24", more than the store keeps.
    for (int i = 0; i < 25; ++i)
        history.append(QStringLiteral("entry %1").arg(i));
    {
        Window w;
        w.window.Form_Load();
        w.t.terminal.changeControls([&](TerminalControls &c) {
            c.commandHistory = history;
            c.scriptHistory = history;
        });
        // The box shows all 25 while running; the limit applies only to saving.
        QCOMPARE(w.find<QComboBox>("SendInfo")->count(), 25);
        w.window.close();
    }
    for (const QString &prefix : {QStringLiteral("Commands"), QStringLiteral("Scripts")}) {
        // The letters run A to U, 21 keys: A holds entry 0 and U, the 21st letter, holds entry 20;
        // V, which would be the 22nd, must not exist.
        QCOMPARE(stored(prefix + "A"), QStringLiteral("entry 0"));
        QCOMPARE(stored(prefix + "U"), QStringLiteral("entry 20"));
        QVERIFY(!storedKeys().contains(prefix + "V"));
    }
    Window again;
    again.window.Form_Load();
    // The reload shows entries 0 to 20, the first 21 in their order.
    QCOMPARE(items(again.find<QComboBox>("SendInfo")), history.mid(0, 21));
    QCOMPARE(items(again.find<QComboBox>("FileNameTextBox")), history.mid(0, 21));
}

void tst_Settings::closingSavesEverythingUnlessMinimised_data()
{
    QTest::addColumn<bool>("minimised");
    QTest::newRow("normal window") << false;
    QTest::newRow("minimised window") << true;
}

void tst_Settings::closingSavesEverythingUnlessMinimised()
{
    QFETCH(bool, minimised);
    // The stored position 1500,1500 twips loads as 100,100 pixels, and Flow "2" is hardware flow.
    const QMap<QString, QString> before = {
        {"MainLeft", "1500"},  {"MainTop", "1500"}, {"IOPort", "COM1"},
        {"BaudRate", "19200"}, {"Parity", "N"},     {"Bits", "8"},
        {"StopBits", "1"},     {"Flow", "2"},       {"CommandsA", "old"}};
    storeValues(before);
    QTemporaryDir logDir;
    Window w;
    w.window.Form_Load();
    QCOMPARE(w.window.pos(), QPoint(100, 100));
    // Replacing the edited settings wholesale; preparePort then puts them in use, which is why the
    // close must close the line once.
    PortSettings &s = w.t.terminal.lease().editedSettings();
    s = {QStringLiteral("ttyUSB1"), 9600, Line::Parity::Even, Line::DataBits::Seven,
         Line::StopBits::Two,       Line::Flow::XonXoff};
    w.t.terminal.changeControls([](TerminalControls &c) { c.commandHistory = {"new"}; });
    w.t.terminal.lease().preparePort();
    // An empty result means the log opened, so the close has a log to close as well.
    QVERIFY(!w.t.terminal.log().open(logDir.filePath(QStringLiteral("run.log"))));
    w.window.move(200, 300);
    if (minimised)
        w.window.showMinimized();
    else
        w.window.show();
    // Confirms the window really reached the state the row asks for before closing.
    QCOMPARE(w.window.isMinimized(), minimised);

    w.window.close();

    QCOMPARE(w.ended, 1);
    QCOMPARE(w.t.line().closes, 1);
    QVERIFY(!w.t.terminal.log().isOpen());
    QMap<QString, QString> after;
    for (const QString &key : storedKeys())
        after.insert(key, stored(key));
    // A minimised window saves nothing: the store still holds exactly what was put there.
    // Otherwise every key is rewritten: 200,300 pixels come back as 3000,4500 twips, the same
    // factor of 15 seen at load, and XON/XOFF is saved as Flow "1".
    if (minimised) {
        QCOMPARE(after, before);
    } else {
        const QMap<QString, QString> saved = {
            {"MainLeft", "3000"}, {"MainTop", "4500"}, {"IOPort", "ttyUSB1"},
            {"BaudRate", "9600"}, {"Parity", "E"},     {"Bits", "7"},
            {"StopBits", "2"},    {"Flow", "1"},       {"CommandsA", "new"}};
        QCOMPARE(after, saved);
    }
}

void tst_Settings::unreadableNumbersGiveDefaults_data()
{
    // Each row gives the stored text for left, top and flow, and the position in twips and flow
    // mode that load must return.
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<qint16>("flowMode");
    QTest::newRow("words") << "left"
                           << "top"
                           << "none" << QPointF(100, 100) << qint16(2);
    QTest::newRow("empty") << ""
                           << " "
                           << "" << QPointF(100, 100) << qint16(2);
    // Numbers that parse but cannot be used fall back like words do: 1e30 and -inf for the
    // position, 40000 for the flow mode.
    QTest::newRow("out of range") << "1e30"
                                  << "-inf"
                                  << "40000" << QPointF(100, 100) << qint16(2);
    // Each value falls back on its own: a bad left gives 100 while a good top of 1500 is kept.
    QTest::newRow("not a number") << "nan"
                                  << "1500"
                                  << "1" << QPointF(100, 1500) << qint16(1);
    // Fractions and negatives are kept as positions, while a flow of "0.5" loads as mode 0.
    QTest::newRow("fractions") << "1507.5"
                               << "-30"
                               << "0.5" << QPointF(1507.5, -30) << qint16(0);
}

void tst_Settings::unreadableNumbersGiveDefaults()
{
    QFETCH(QString, left);
    QFETCH(QString, top);
    QFETCH(QString, flow);
    QFETCH(QPointF, position);
    QFETCH(qint16, flowMode);
    storeValues({{"MainLeft", left}, {"MainTop", top}, {"Flow", flow}});
    TestTerminal t;
    // load returns the position in twips, not pixels, so it can be compared with the stored values
    // directly.
    QCOMPARE(SettingsStore::load(t.terminal), position);
    QCOMPARE(qint16(t.terminal.lease().settings().Flow), flowMode);
}

void tst_Settings::aPositionOffEveryScreenMovesOntoTheScreen_data()
{
    QTest::addColumn<QString>("left");
    // Positions are in twips; kept says whether the stored position survives load unchanged.
    QTest::addColumn<QString>("top");
    QTest::addColumn<bool>("kept");
    QTest::newRow("on the screen") << "3000"
                                   << "1500" << true;
    // 150000 twips is 10000 pixels at the factor of 15 seen elsewhere, far to the right of any
    // screen.
    QTest::newRow("far right") << "150000"
                               << "1500" << false;
    QTest::newRow("above") << "1500"
                           << "-90000" << false;
}

void tst_Settings::aPositionOffEveryScreenMovesOntoTheScreen()
{
    QFETCH(QString, left);
    QFETCH(QString, top);
    QFETCH(bool, kept);
    storeValues({{"MainLeft", left}, {"MainTop", top}});
    Window w;
    w.window.Form_Load();
    // Shadows the file-level stored() helper within this function; it holds the stored position
    // converted to pixels.
    const QPoint stored(Twips::toPixels(left.toDouble()), Twips::toPixels(top.toDouble()));
    // Kept rows must land exactly where stored; the others must have moved.
    QCOMPARE(w.window.pos() == stored, kept);
    // Whether kept or moved, the window ends up inside the primary screen's usable area.
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(w.window.pos()));
}

void tst_Settings::unusableLineSettingsGiveDefaults_data()
{
    QTest::addColumn<QString>("key");
    // Each row stores one key and gives the text that key must have after loading; the other keys
    // stay at their defaults.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("loaded");
    QTest::newRow("negative rate") << "BaudRate"
                                   << "-5"
                                   << "19200";
    QTest::newRow("rate in words") << "BaudRate"
                                   << "fast"
                                   << "19200";
    // A value is used only if all of it is a rate: "9600 data=9" and "+9600" are rejected whole,
    // not read up to the first bad character.
    QTest::newRow("rate with a suffix") << "BaudRate"
                                        << "9600 data=9"
                                        << "19200";
    // A rate need not be one of the usual ones to be kept, but one above the limit, as in
    // 200000000, falls back to 19200.
    QTest::newRow("unlisted rate kept") << "BaudRate"
                                        << "31250"
                                        << "31250";
    QTest::newRow("99 data bits") << "Bits"
                                  << "99"
                                  << "8";
    QTest::newRow("7 data bits kept") << "Bits"
                                      << "7"
                                      << "7";
    QTest::newRow("rate with a sign") << "BaudRate"
                                      << "+9600"
                                      << "19200";
    QTest::newRow("rate above the limit") << "BaudRate"
                                          << "200000000"
                                          << "19200";
    QTest::newRow("5 data bits kept") << "Bits"
                                      << "5"
                                      << "5";
    QTest::newRow("mark parity kept") << "Parity"
                                      << "M"
                                      << "M";
    // Parity letters are matched as stored: lower-case "e" is not read as even parity and falls
    // back to N.
    QTest::newRow("lower-case parity") << "Parity"
                                       << "e"
                                       << "N";
    QTest::newRow("parity X") << "Parity"
                              << "X"
                              << "N";
    QTest::newRow("3 stop bits") << "StopBits"
                                 << "3"
                                 << "1";
    // An empty or blank port name loads as "None", the same text the label shows with no port
    // chosen.
    QTest::newRow("empty port") << "IOPort"
                                << ""
                                << "None";
    QTest::newRow("blank port") << "IOPort"
                                << "  "
                                << "None";
    QTest::newRow("flow mode 7") << "Flow"
                                 << "7"
                                 << "2";
    QTest::newRow("flow mode -1") << "Flow"
                                  << "-1"
                                  << "2";
}

void tst_Settings::unusableLineSettingsGiveDefaults()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, loaded);
    storeValues({{key, value}});
    TestTerminal t;
    SettingsStore::load(t.terminal);
    const PortSettings &s = t.terminal.lease().settings();
    using Line::Setting;
    // Reads every setting back as text but compares only the tested key, so a row checks nothing
    // about the other keys.
    const QMap<QString, QString> got = {{"IOPort", s.IOPort},
                                        {"BaudRate", s.text(Setting::BaudRate)},
                                        {"Parity", s.text(Setting::Parity)},
                                        {"Bits", s.text(Setting::Bits)},
                                        {"StopBits", s.text(Setting::StopBits)},
                                        {"Flow", s.text(Setting::Flow)}};
    QCOMPARE(got.value(key), loaded);
}

void tst_Settings::settingsThatCannotBeSavedAreReported_data()
{
    // True makes a plain file named Terminal, so the store's folder cannot be made; false makes
    // the store's file path a folder.
    QTest::addColumn<bool>("folderIsAFile");
    QTest::addColumn<QString>("cause");
    QTest::newRow("settings folder is a file") << true << "is a file, not a folder";
    QTest::newRow("settings file is a folder") << false << "it is a folder";
}

void tst_Settings::settingsThatCannotBeSavedAreReported()
{
    QFETCH(bool, folderIsAFile);
    QFETCH(QString, cause);
    QTemporaryDir root;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root.path());
    // Restores the test store's path when the function returns, also when a failed check returns
    // early.
    const auto restore = qScopeGuard([this] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_storeDir.path());
    });
    const QString folder = root.filePath(QStringLiteral("Terminal"));
    const QString file = folder + QStringLiteral("/Terminal.conf");
    if (folderIsAFile) {
        // Opening for writing creates the empty plain file, and the QFile closes it when the block
        // ends.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else {
        // Makes Terminal.conf itself a folder, so writing the file there must fail.
        QVERIFY(QDir().mkpath(file));
    }
    Window w;
    w.window.Form_Load();
    // Shown and not minimised, so the close tries to save.
    w.window.show();
    w.window.close();

    // A save failure does not stop the program ending.
    QCOMPARE(w.ended, 1);
    // Exactly one message, which names the store file and says why it could not be written.
    QCOMPARE(w.t.op.shown.size(), 1);
    const TestOperator::Shown &box = w.t.op.shown.first();
    QVERIFY2(box.text.startsWith(QStringLiteral("The settings could not be saved to ") + file),
             qPrintable(box.text));
    QVERIFY2(box.text.contains(cause), qPrintable(box.text));
    QCOMPARE(box.icon, Operator::Icon::Exclamation);
}

// A settings file whose reads fail (a link to /proc/self/mem gives an I/O error) would read
// as empty: the window says so, starts with the defaults, and does not save them over it.
void tst_Settings::aSettingsFileThatFailsWhileReadIsToldAndKept()
{
    QTemporaryDir root;
    // A fresh store folder for this test only, restored below as in the save-failure test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root.path());
    const auto restore = qScopeGuard([this] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_storeDir.path());
    });
    const QString file = root.filePath(QStringLiteral("Terminal/Terminal.conf"));
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("Terminal"))));
    // The store file is a symbolic link; reading through it fails with an I/O error.
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), file));
    Window w;
    w.window.Form_Load();
    // The failed read leaves the window on its defaults, with no port chosen.
    QCOMPARE(w.find<QLabel>("CurPort")->text(), QStringLiteral("None"));
    w.window.show();
    w.window.close();

    QCOMPARE(w.ended, 1);
    QStringList texts;
    // Every message shown, in order; each must carry the exclamation icon.
    for (const TestOperator::Shown &box : std::as_const(w.t.op.shown)) {
        texts.append(box.text);
        QCOMPARE(box.icon, Operator::Icon::Exclamation);
    }
    // The system's own wording for the error, as the window should quote it.
    const QString cause = systemError(EIO);
    // Two messages only: the read failure at load, then the refusal to save at close.
    QCOMPARE(texts, QStringList({"The settings could not be read from " + file + ": " + cause +
                                     ". The defaults are used, and the file is kept as it is.",
                                 "The settings were not saved to " + file +
                                     ": it could not be read (" + cause +
                                     "), and saving would replace what it holds."}));
    // The link is still in place, so the close did not replace it with a file of defaults.
    QCOMPARE(QFileInfo(file).symLinkTarget(), QStringLiteral("/proc/self/mem"));
}

QTEST_MAIN(tst_Settings)
#include "tst_settings.moc"
