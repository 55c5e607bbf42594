/*
 * Checks that the terminal window disables the controls that would start a second operation while
 * one runs, and restores them when it ends. Each test builds a Fixture, sets the pacer's onEvents
 * callback, which runs while the operation is under way, and records the enabled state from inside
 * it. The click under test returns only after the operation, so checks placed after it see the
 * idle window.
 */
#include "macros/MacroSession.h"
#include "script/ScriptRunner.h"
#include "script/ScriptState.h"
#include "support/MacroAnswers.h"
#include "support/TestTerminal.h"
#include "ui/macros/frmMacro.h"
#include "ui/terminal/frmTerminal.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// The windows disable what would start a second operation while one runs, keep usable what
// may be used meanwhile, and enable everything again when it ends.
class tst_BusyControls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void mainWindowDisablesWhatStartsAnOperation_data();
    void mainWindowDisablesWhatStartsAnOperation();
    void macroManagerButtonsWaitForTheOperation();
    void enterInTheCommandBoxWaitsForTheOperation();
    void statusLineShowsTheOperation();
};

namespace {

// A main window on a serial port whose printer answers the product and directory queries.
struct Fixture
{
    // The printer's answers are put on the line before the form loads, and the command line and
    // port are set before DispPort.
    Fixture()
    {
        answers.playOn(t.line());
        window.Form_Load();
        t.terminal.input().commandLine = QStringLiteral("AB");
        t.terminal.lease().choosePort(QStringLiteral("COM1"));
        t.terminal.DispPort();
        window.show();
    }
    QWidget *widget(const QString &name) { return window.findChild<QWidget *>(name); }
    QAction *action(const QString &name) { return window.findChild<QAction *>(name); }
    // The names of the controls and menu items that are enabled.
    QStringList enabled()
    {
        QStringList names;
        for (const QString &name : controls) {
            if (QWidget *w = widget(name); w && w->isEnabled())
                names.append(name);
            if (QAction *a = action(name); a && a->isEnabled())
                names.append(name);
        }
        return names;
    }

    TestTerminal t;
    MacroAnswers answers;
    frmTerminal window{t.session};
    // This list mixes widgets and menu actions. enabled() looks each name up both ways.
    const QStringList controls{"SendCommand", "Getresp",   "SendScript", "LoopButton",
                               "GetFileName", "MSettings", "DoMacros",   "DoBreak",
                               "Indata",      "Option1",   "MOpenLog"};
};

} // namespace

void tst_BusyControls::mainWindowDisablesWhatStartsAnOperation_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("enabledMeanwhile");
    // These may be used while an operation runs, so they stay enabled in every row.
    const QStringList usable{"Indata", "Option1", "MOpenLog"};
    QTest::newRow("Send Command") << "SendCommand" << usable;
    QTest::newRow("Get Response") << "Getresp" << usable;
    QTest::newRow("Break") << "DoBreak" << usable;
    // In a loop, Break stays enabled because it is what ends the loop.
    QTest::newRow("Loop: Break ends it") << "LoopButton" << QStringList{"DoBreak"} + usable;
}

void tst_BusyControls::mainWindowDisablesWhatStartsAnOperation()
{
    QFETCH(QString, button);
    QFETCH(QStringList, enabledMeanwhile);
    Fixture f;
    const QStringList before = f.enabled();
    QVERIFY(before.contains(button));
    QStringList meanwhile;
    int pass = 0;
    // The first pass samples the window mid-operation. For the loop, the third pass clicks Break
    // so the loop stops; the loopActive check afterwards confirms that it did.
    f.t.pacer.onEvents = [&](int) {
        if (++pass == 1)
            meanwhile = f.enabled();
        if (button == QLatin1String("LoopButton") && pass == 3)
            QTest::mouseClick(f.widget(QStringLiteral("DoBreak")), Qt::LeftButton);
    };
    QTest::mouseClick(f.widget(button), Qt::LeftButton);
    // Both lists are sorted because enabled() returns names in controls order, which the data rows
    // do not follow.
    enabledMeanwhile.sort();
    meanwhile.sort();
    QCOMPARE(meanwhile, enabledMeanwhile);
    QVERIFY(!f.t.session.scripts().state().loopActive());
    // Every control that was enabled before the click is enabled again afterwards.
    QCOMPARE(f.enabled(), before);
}

void tst_BusyControls::macroManagerButtonsWaitForTheOperation()
{
    Fixture f;
    f.action(QStringLiteral("DoMacros"))->trigger();
    auto *manager = f.window.findChild<frmMacro *>();
    QVERIFY(manager);
    const QStringList buttons{"OKButton", "Helpme",      "MacroPlay",
                              "MacroDel", "MacroRecord", "MacroQuery"};
    const auto enabledButtons = [&] {
        QStringList names;
        for (const QString &name : buttons) {
            if (manager->findChild<QPushButton *>(name)->isEnabled())
                names.append(name);
        }
        return names;
    };
    QCOMPARE(enabledButtons(), buttons);
    // This sentinel makes a run that never samples fail the isEmpty check instead of passing.
    QStringList meanwhile = {QStringLiteral("not sampled")};
    // It starts true for the same reason: if it is never sampled, the check fails.
    bool menuMeanwhile = true;
    int pass = 0;
    f.t.pacer.onEvents = [&](int) {
        if (++pass != 1)
            return;
        meanwhile = enabledButtons();
        menuMeanwhile = f.action(QStringLiteral("DoMacros"))->isEnabled();
    };
    QTest::mouseClick(manager->findChild<QPushButton *>(QStringLiteral("MacroQuery")),
                      Qt::LeftButton);
    QVERIFY(meanwhile.isEmpty());
    QVERIFY(!menuMeanwhile);
    QCOMPARE(enabledButtons(), buttons);
    // Send Command in macro mode is an operation too.
    pass = 0;
    f.t.pacer.onEvents = [&](int) {
        if (++pass == 1)
            meanwhile = enabledButtons();
    };
    meanwhile = {QStringLiteral("not sampled")};
    QTest::mouseClick(f.widget(QStringLiteral("SendCommand")), Qt::LeftButton);
    QVERIFY(meanwhile.isEmpty());
    QCOMPARE(enabledButtons(), buttons);
}

void tst_BusyControls::enterInTheCommandBoxWaitsForTheOperation()
{
    // Enter in the Command box is Send Command: mid-answer it sends nothing.
    Fixture f;
    f.t.terminal.input().autoQuery = false;
    // The key goes to the box, as the keyboard delivers it; the box hands it to its line edit.
    auto *box = f.window.findChild<QComboBox *>(QStringLiteral("SendInfo"));
    int pass = 0;
    f.t.pacer.onEvents = [&](int) {
        // Enter arrives during the first event pass of Get Response, while the answer is still
        // being read.
        if (++pass == 1)
            QTest::keyClick(box, Qt::Key_Return);
    };
    QTest::mouseClick(f.widget(QStringLiteral("Getresp")), Qt::LeftButton);
    // This proves the key really was pressed mid-operation. Without it, the empty writes and
    // history would prove nothing.
    QVERIFY(pass >= 1);
    QVERIFY(f.t.line().writes.isEmpty());
    QVERIFY(f.t.terminal.controls().commandHistory.isEmpty());

    // Once the answer is over, the same Enter sends the line.
    f.t.pacer.onEvents = {};
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(f.t.line().received, QByteArray("AB"));
}

void tst_BusyControls::statusLineShowsTheOperation()
{
    Fixture f;
    auto *status = f.window.findChild<QLabel *>(QStringLiteral("StatusLine"));
    QVERIFY(status);
    QVERIFY(!status->text().contains(QStringLiteral("Busy")));
    QString meanwhile;
    f.t.pacer.onEvents = [&](int) {
        // The first status text seen during the operation is kept, and later passes leave it
        // alone.
        if (meanwhile.isEmpty())
            meanwhile = status->text();
    };
    QTest::mouseClick(f.widget(QStringLiteral("Getresp")), Qt::LeftButton);
    // On failure, the sampled text is printed.
    QVERIFY2(meanwhile.endsWith(QStringLiteral("State: open    Busy")), qPrintable(meanwhile));
    QVERIFY(!status->text().contains(QStringLiteral("Busy")));
}

QTEST_MAIN(tst_BusyControls)
#include "tst_busycontrols.moc"
