/*
 * Tests that running a script from the terminal window shows a pause window that counts down a
 * PAUSE, and that closing it or pressing Stop ends that pause. Each test writes a small script
 * into a temporary directory, builds a frmTerminal over a TestTerminal session and clicks buttons
 * found by object name. The click returns only after the run has finished, so the pacer's sleep
 * hook and the pauseShown signal are where the tests watch or act mid-pause.
 */
#include "script/ScriptRunner.h"
#include "script/ScriptState.h"
#include "support/TestTerminal.h"
#include "ui/script/FrmPause.h"
#include "ui/terminal/frmTerminal.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// The script controls of the main window and the pause window they show.
class tst_PauseWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pauseShowsTheSecondsLeftThenHides();
    void anEmptyNameFocusesTheScriptFileBox();
    void closingThePauseWindowEndsThePause_data();
    void closingThePauseWindowEndsThePause();

private:
    QTemporaryDir m_dir;
};

void tst_PauseWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Points user-scope settings at the temporary directory before any window is built, so the
    // script history each run saves stays out of real settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
}

void tst_PauseWindow::pauseShowsTheSecondsLeftThenHides()
{
    const QString path = m_dir.filePath(QStringLiteral("pause.dmo"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("A{PAUSE:2}B\r\n");
    file.close();

    TestTerminal t;
    frmTerminal window(t.session);
    window.setEndProgram([] {});
    window.Form_Load();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList seen;
    // Runs at each paced one-second sleep and records what the pause window shows at that moment,
    // or "hidden" if it is not visible.
    t.pacer.onSleep = [&](int) {
        const FrmPause *pause = window.findChild<FrmPause *>();
        QVERIFY(pause);
        seen.append(pause->isVisible() ? pause->Time->text() : QStringLiteral("hidden"));
    };
    window.findChild<QComboBox *>(QStringLiteral("FileNameTextBox"))->setEditText(path);
    window.findChild<QPushButton *>(QStringLiteral("SendScript"))->click();

    // PAUSE:2 gives two sleeps, and the count drops from 2 to 1 between them.
    QCOMPARE(seen, QStringList({"2", "1"}));
    const FrmPause *pause = window.findChild<FrmPause *>();
    QVERIFY(!pause->isVisible());
    QCOMPARE(pause->windowTitle(), QStringLiteral("DEZizadire Pause"));
    QCOMPARE(pause->Label1->text(), QStringLiteral("Demo Paused"));
    // The PAUSE itself sends nothing to the line, so only the text around it arrives.
    QCOMPARE(t.line().received, QByteArray("AB"));
    const auto history = window.findChild<QComboBox *>(QStringLiteral("FileNameTextBox"));
    // A successful run adds its path to the history list once.
    QCOMPARE(history->count(), 1);
    QCOMPARE(history->itemText(0), path);
}

void tst_PauseWindow::anEmptyNameFocusesTheScriptFileBox()
{
    TestTerminal t;
    frmTerminal window(t.session);
    window.setEndProgram([] {});
    window.Form_Load();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.findChild<QPushButton *>(QStringLiteral("SendScript"))->click();
    // With no file name, the click only reports through t.op and hands focus back to the box.
    QCOMPARE(t.op.texts(), QStringList{"You must select a Script File."});
    QVERIFY(window.findChild<QComboBox *>(QStringLiteral("FileNameTextBox"))->hasFocus());
}

void tst_PauseWindow::closingThePauseWindowEndsThePause_data()
{
    // Closing ends the pause and the run goes on; Stop, beside the count, ends the run.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QByteArray>("received");
    QTest::newRow("close box") << "close" << QByteArray("AB");
    QTest::newRow("Stop") << "stop" << QByteArray("A");
}

void tst_PauseWindow::closingThePauseWindowEndsThePause()
{
    QFETCH(QString, how);
    QFETCH(QByteArray, received);
    const QString path = m_dir.filePath(QStringLiteral("long.dmo"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("A{PAUSE:30}B\r\n");
    file.close();

    TestTerminal t;
    frmTerminal window(t.session);
    window.setEndProgram([] {});
    window.Form_Load();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The operator closes the window during the second second; the close is seen at the
    // next event pass.
    int shown = 0;
    // The state emits pauseShown for each second shown, so acting on the second emission lets
    // exactly one 1000 ms sleep finish first.
    QObject::connect(&t.session.scripts().state(), &ScriptState::pauseShown, &window, [&](int) {
        if (++shown != 2)
            return;
        auto *pause = window.findChild<FrmPause *>();
        if (how == QLatin1String("close"))
            pause->close();
        else
            QTest::mouseClick(pause->findChild<QPushButton *>(QStringLiteral("StopRun")),
                              Qt::LeftButton);
    });
    QString transcript;
    QObject::connect(&t.terminal, &Terminal::transcriptAppended, &window,
                     [&](const QString &text) { transcript += text; });
    window.findChild<QComboBox *>(QStringLiteral("FileNameTextBox"))->setEditText(path);
    window.findChild<QPushButton *>(QStringLiteral("SendScript"))->click();

    QCOMPARE(shown, 2);
    QCOMPARE(t.pacer.sleeps, QList<int>{1000});
    QCOMPARE(t.line().received, received);
    // Only Stop ends the run, and so only Stop appends the stopped text to the transcript.
    QCOMPARE(transcript.endsWith(Session::stoppedText()), how == QLatin1String("stop"));
    const FrmPause *pause = window.findChild<FrmPause *>();
    QVERIFY(!pause->isVisible());
    QVERIFY(pause->Time->isReadOnly());

    // A later PAUSE counts in full again.
    t.pacer.sleeps.clear();
    // The path is still in the box. The counter is now past 2, so the handler stays idle and all
    // 30 sleeps run.
    window.findChild<QPushButton *>(QStringLiteral("SendScript"))->click();
    QCOMPARE(t.pacer.sleeps.size(), 30);
}

QTEST_MAIN(tst_PauseWindow)
#include "tst_pausewindow.moc"
