/*
 * Drives the macro manager window through the main terminal window, against a printer line that
 * replays scripted answers. Macros > Program must open a single frmMacro beside the main window,
 * and its buttons must become bytes on the line. Closing the manager, or releasing the port from
 * the main window, must end macro mode or stop sending. Fixture builds a TestTerminal, plays
 * MacroAnswers on its line and shows an frmTerminal over the session. Each test triggers the
 * "DoMacros" action before it reaches into the manager by object name. Shared state is the
 * terminal's lease (macroMode, held) and the fake line's writes and open flag.
 */
#include "macros/MacroSession.h"
#include "support/MacroAnswers.h"
#include "support/TestTerminal.h"
#include "ui/macros/frmMacro.h"
#include "ui/terminal/frmTerminal.h"
#include "widgets/FitFont.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

// The macro manager window over its core, opened from the main window's Macros menu.
class tst_MacroWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void programOpensTheWindowBesideTheMainWindow();
    void closeBoxDuringARecordingEndsMacroMode();
    void settingsDialogInMacroModeDropsLaterCommands();
    void recordingAndLostCommandsAreShown_data();
    void recordingAndLostCommandsAreShown();
    void extendedStoreFrameFollowsTheModel_data();
    void extendedStoreFrameFollowsTheModel();
    void aListingLineFillsTheName();
};

namespace {

// A main window over a scripted printer that answers the product and directory queries.
struct Fixture
{
    // The model sets which product answer MacroAnswers gives. The port is chosen before the
    // answers are attached to the line. The window is moved and shown so that frame geometry has
    // real screen positions.
    explicit Fixture(const QByteArray &model = "CV4200")
        : answers(model)
    {
        t.terminal.lease().choosePort(QStringLiteral("COM1"));
        answers.playOn(t.line());
        window.move(200, 150);
        window.show();
    }
    // Triggers the action the Macros > Program menu item uses, so each call follows the user's
    // path, including the second call that only raises the window.
    void program() { window.findChild<QAction *>(QStringLiteral("DoMacros"))->trigger(); }
    // Returns null until the first program() call creates the manager as a child of the main
    // window.
    frmMacro *macroWindow() { return window.findChild<frmMacro *>(); }
    // Looks up a child of the manager by objectName, so names here must match the form's object
    // names; an unknown name gives null.
    template<typename W> W *control(const char *name)
    {
        return macroWindow()->findChild<W *>(QLatin1String(name));
    }

    // Declared before window, which is built from t.session in its initializer; members are built
    // in declaration order, so t must stay above window.
    TestTerminal t;
    MacroAnswers answers;
    frmTerminal window{t.session};
};

} // namespace

// The main window is moved to the corner so the manager has room to open beside it rather than
// over it.
void tst_MacroWindow::programOpensTheWindowBesideTheMainWindow()
{
    Fixture f;
    f.window.move(0, 0);
    f.program();
    frmMacro *w = f.macroWindow();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Corvane Macros"));
    // Recording needs the Command box: the manager leaves it in view.
    auto *command = f.window.findChild<QWidget *>(QStringLiteral("SendInfo"));
    // Maps the Command box's origin to screen coordinates, because frameGeometry is already in
    // screen coordinates and the two rectangles must be compared in the same space.
    const QRect commandOnScreen(command->mapToGlobal(QPoint(0, 0)), command->size());
    QVERIFY2(!w->frameGeometry().intersects(commandOnScreen),
             qPrintable(QStringLiteral("%1,%2 %3x%4 over %5,%6 %7x%8")
                            .arg(w->frameGeometry().x())
                            .arg(w->frameGeometry().y())
                            .arg(w->frameGeometry().width())
                            .arg(w->frameGeometry().height())
                            .arg(commandOnScreen.x())
                            .arg(commandOnScreen.y())
                            .arg(commandOnScreen.width())
                            .arg(commandOnScreen.height())));
    // While the manager holds macro mode, the main window's response button is disabled; closing
    // the manager enables it again.
    QVERIFY(!f.window.findChild<QPushButton *>(QStringLiteral("Getresp"))->isEnabled());
    // The starting controls come from the printer's scripted answers. The listing holds the
    // directory line for one macro of size 120 in the User Store, named Demo.
    QCOMPARE(f.control<QLineEdit>("MacroName")->text(), QStringLiteral("Demo"));
    QVERIFY(f.control<QCheckBox>("Silent")->isChecked());
    QVERIFY(!f.control<QCheckBox>("PrtQuery")->isChecked());
    QCOMPARE(f.control<QPlainTextEdit>("MacroStatus")->toPlainText(),
             QStringLiteral("120   U     Demo\n"));

    // What the operator types is what the printer gets.
    QLineEdit *name = f.control<QLineEdit>("MacroName");
    // Cleared first, because keyClicks appends at the cursor and would otherwise send DemoLogo.
    name->clear();
    QTest::keyClicks(name, QStringLiteral("Logo"));
    f.control<QPushButton>("MacroPlay")->click();
    // Eight bytes: ESC, 0x1F, the play letter 'r', the four name bytes and a NUL. The explicit
    // length keeps the trailing NUL, which the C-string constructor would stop at.
    QCOMPARE(f.t.line().writes.last(), QByteArray("\x1B\x1FrLogo\0", 8));

    // Macros > Program again brings the same window forward without loading it again.
    f.control<QCheckBox>("Silent")->setChecked(false);
    // The unchecked Silent box surviving this call shows that the existing window was raised, not
    // rebuilt from the printer's answers.
    f.program();
    QCOMPARE(f.window.findChildren<frmMacro *>().size(), 1);
    QVERIFY(!f.control<QCheckBox>("Silent")->isChecked());
}

// Closing while recording must send the end command for the current name, leave macro mode and
// close the line.
void tst_MacroWindow::closeBoxDuringARecordingEndsMacroMode()
{
    Fixture f;
    f.program();
    QPushButton *record = f.control<QPushButton>("MacroRecord");
    record->click();
    // The Record button doubles as End Record, and its text shows which one a click will do.
    QCOMPARE(record->text(), QStringLiteral("&End Record"));

    // close() goes through the window's close event, the same path as the title-bar close box.
    f.macroWindow()->close();

    QVERIFY(!f.macroWindow()->isVisible());
    QCOMPARE(record->text(), QStringLiteral("&Record"));
    // The literal is split after 0x1F because 'e' is a hex digit, and "\x1Fe" would be read as one
    // escape.
    QVERIFY(f.t.line().writes.contains(QByteArray("\x1B\x1F"
                                                  "eDemo\0",
                                                  8)));
    QVERIFY(!f.t.terminal.lease().macroMode());
    QVERIFY(!f.t.line().open);
    QVERIFY(f.window.findChild<QPushButton *>(QStringLiteral("Getresp"))->isEnabled());

    // OK closes it too; the next Macros > Program loads it again.
    f.program();
    QVERIFY(f.macroWindow()->isVisible());
    QVERIFY(f.t.terminal.lease().macroMode());
    // The OK button must leave macro mode just as the close box does, and the next program() must
    // enter it again.
    f.control<QPushButton>("OKButton")->click();
    QVERIFY(!f.macroWindow()->isVisible());
    QVERIFY(!f.t.terminal.lease().macroMode());
}

// Opening Port > Settings from the main window closes the port, and the operator log shows one
// message for it. Macro mode stays on, but the lease is no longer held.
void tst_MacroWindow::settingsDialogInMacroModeDropsLaterCommands()
{
    Fixture f;
    f.program();
    f.window.findChild<QAction *>(QStringLiteral("MSettings"))->trigger();
    QCOMPARE(f.t.op.texts(), QStringList{QStringLiteral("Closing Communication Port")});
    QVERIFY(!f.t.line().open);
    QVERIFY(!f.t.terminal.lease().held());
    QVERIFY(f.t.terminal.lease().macroMode());

    // The manager stays open, but its commands are no longer sent.
    const qsizetype writes = f.t.line().writes.size();
    f.control<QPushButton>("MacroPlay")->click();
    f.control<QPushButton>("MacroQuery")->click();
    QCOMPARE(f.t.line().writes.size(), writes);
    // Query sends nothing, so the listing is left empty rather than filled from a stale answer.
    QCOMPARE(f.control<QPlainTextEdit>("MacroStatus")->toPlainText(), QString());

    // Leaving and entering macro mode again reconnects.
    f.control<QPushButton>("OKButton")->click();
    QVERIFY(!f.t.terminal.lease().macroMode());
    f.program();
    f.control<QPushButton>("MacroPlay")->click();
    // Re-entering macro mode opens the line again, and Play reaches the printer with the default
    // name.
    QCOMPARE(f.t.line().writes.last(), QByteArray("\x1B\x1FrDemo\0", 8));
}

// Each row names the main-window action that closes the port, and the reason the manager must add
// to its message.
void tst_MacroWindow::recordingAndLostCommandsAreShown_data()
{
    QTest::addColumn<QString>("closer");
    QTest::addColumn<QString>("why");
    QTest::newRow("Port > Settings") << "MSettings"
                                     << "Not sent: Port > Settings released the port.";
}

void tst_MacroWindow::recordingAndLostCommandsAreShown()
{
    QFETCH(QString, closer);
    QFETCH(QString, why);
    Fixture f;
    f.program();
    auto *message = f.control<QLabel>("MacroMessage");
    QVERIFY(message);
    QCOMPARE(message->text(), QString());
    f.control<QPushButton>("MacroRecord")->click();
    QCOMPARE(message->text(), QStringLiteral("The printer is recording \"Demo\"."));

    // Something in the main window closes the port that macro mode holds.
    f.window.findChild<QAction *>(closer)->trigger();
    QVERIFY(!f.t.line().open);

    const qsizetype writes = f.t.line().writes.size();
    // The second click on Record is End Record. Its command must not be written because the line
    // is closed.
    f.control<QPushButton>("MacroRecord")->click(); // End Record
    QCOMPARE(f.t.line().writes.size(), writes);
    // The end did not reach the printer: it is still recording, and the window says why.
    QVERIFY2(
        message->text().startsWith(QStringLiteral("The printer is recording \"Demo\". ") + why),
        qPrintable(message->text()));
    QVERIFY(message->text().endsWith(
        QStringLiteral("Close this window and choose Macros > Program again.")));
    // The two-part message, status plus reason plus instruction, must still fit the label's
    // caption area.
    QVERIFY(FitFont::captionFits(message));

    // Entering macro mode again reconnects; ending the recording then clears the line.
    f.control<QPushButton>("OKButton")->click();
    f.program();
    // The printer never received the end, so after reconnecting the message still reports the
    // recording.
    QCOMPARE(message->text(), QStringLiteral("The printer is recording \"Demo\"."));
    f.control<QPushButton>("MacroRecord")->click();
    f.control<QPushButton>("MacroRecord")->click();
    QCOMPARE(message->text(), QString());
}

void tst_MacroWindow::extendedStoreFrameFollowsTheModel_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("CV4700") << QByteArray("CV4700") << true;
    QTest::newRow("CV4200") << QByteArray("CV4200") << false;
    QTest::newRow("R615DX") << QByteArray("R615DX") << false;
}

void tst_MacroWindow::extendedStoreFrameFollowsTheModel()
{
    QFETCH(QByteArray, model);
    QFETCH(bool, enabled);
    // The product answer names the given model, and only one model row expects the Extended Store
    // controls to be enabled.
    Fixture f(model);
    f.program();
    QCOMPARE(f.control<QGroupBox>("ExtStrFram")->isEnabled(), enabled);
    QCOMPARE(f.control<QPushButton>("Transfer")->isEnabled(), enabled);
    QCOMPARE(f.control<QPushButton>("Clearext")->isEnabled(), enabled);
    // The tooltip does not depend on the model, so it is checked for the disabled rows too.
    QCOMPARE(f.control<QPushButton>("Transfer")->toolTip(),
             QStringLiteral("Place the Image in the printer"));
}

// Clicking a line of the directory listing must copy its macro name into the name box and into the
// session's control state.
void tst_MacroWindow::aListingLineFillsTheName()
{
    Fixture f;
    f.program();
    QLineEdit *name = f.control<QLineEdit>("MacroName");
    name->clear();
    auto *listing = f.control<QPlainTextEdit>("MacroStatus");
    // A cursor at the start of the first block gives that line's rectangle in viewport
    // coordinates, and its centre is a click point on the Demo line.
    const QRect firstLine = listing->cursorRect(QTextCursor(listing->document()->firstBlock()));
    QTest::mouseClick(listing->viewport(), Qt::LeftButton, {}, firstLine.center());
    QCOMPARE(name->text(), QStringLiteral("Demo"));
    // Checks the manager's controls through the session, so the name change must reach the core
    // and not only the widget.
    QCOMPARE(f.t.session.macros().manager().controls().macroName, QStringLiteral("Demo"));
}

// QTEST_MAIN creates a full application object because the tests show and click widgets.
QTEST_MAIN(tst_MacroWindow)
#include "tst_macrowindow.moc"
