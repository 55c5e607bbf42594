/*
 * Checks the main window's buttons, its Settings action and its state and status labels against
 * the session's state. Each case picks a port and puts the session into a state: idle, after a
 * Loop cycle, inside a script's WAIT, in macro mode, after a script there, or after leaving it. It
 * then reads each control as its text without the mnemonic marker, plus on or off. A second test
 * starts with no port chosen on the system's own ports and follows the labels and the message
 * through a send and a change of port.
 */
#include "link/SystemPorts.h"
#include "macros/MacroManager.h"
#include "macros/MacroSession.h"
#include "script/ScriptRunner.h"
#include "script/ScriptState.h"
#include "session/CoreWiring.h"
#include "support/MacroAnswers.h"
#include "support/TestOperator.h"
#include "support/TestPacer.h"
#include "support/TestTerminal.h"
#include "ui/terminal/frmTerminal.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The controls and the state lines say what is true now: after every operation, macro mode
// and change of port, each control is enabled exactly when it can act.
class tst_ControlStates : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void controlsFollowTheState_data();
    void controlsFollowTheState();
    void noPortChosenIsNamedAndTheStateFollowsThePort();
};

namespace {

// The main window over a scripted printer that answers the macro queries.
struct Fixture
{
    Fixture()
    {
        // The scripted printer's answers are played on the line so the macro queries get replies.
        answers.playOn(t.line());
        window.setEndProgram([] {});
        window.Form_Load();
        t.terminal.input().autoQuery = false;
        window.show();
    }
    void choosePort(const QString &port)
    {
        t.terminal.lease().choosePort(port);
        t.terminal.DispPort();
    }
    template<typename W> W *child(const char *name)
    {
        return window.findChild<W *>(QLatin1String(name));
    }
    QString button(const char *name)
    {
        auto *b = child<QPushButton>(name);
        // A mnemonic's marker is not part of what the operator reads.
        const QString state = b->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off");
        return b->text().remove(QLatin1Char('&')) + state;
    }
    // Break, Get Response, Send Script, Send Command and Port > Settings as shown now.
    QStringList controls()
    {
        return {button("DoBreak"), button("Getresp"), button("SendScript"),
                button("SendCommand"),
                child<QAction>("MSettings")->isEnabled() ? QStringLiteral("Settings on")
                                                         : QStringLiteral("Settings off")};
    }
    void runScript(const QByteArray &text)
    {
        QFile file(dir.filePath(QStringLiteral("s.dmo")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        // The script is started from the session rather than the button, with its name put
        // straight into the input.
        t.terminal.input().fileName = file.fileName();
        t.session.SendScript_Click();
    }

    QTemporaryDir dir;
    TestTerminal t;
    MacroAnswers answers;
    frmTerminal window{t.session};
};

} // namespace

void tst_ControlStates::controlsFollowTheState_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("controls");
    // On a serial port Break can act when idle; on a network port it is off.
    const QStringList idleSerial{"Break on", "Get Response on", "Send Script on",
                                 "Send Command on", "Settings on"};
    const QStringList idleOther{"Break off", "Get Response on", "Send Script on",
                                "Send Command on", "Settings on"};
    QTest::newRow("idle, serial port") << "COM1" << "idle" << idleSerial;
    QTest::newRow("idle, network port") << "printer:9100" << "idle" << idleOther;
    QTest::newRow("after Loop, network port") << "printer:9100" << "after Loop" << idleOther;
    QTest::newRow("after Loop, serial port") << "COM1" << "after Loop" << idleSerial;
    // While a script runs, the Break button reads Stop and every other control is off.
    QTest::newRow("during a script's WAIT")
        << "printer:9100" << "during a script"
        << QStringList{"Stop on", "Get Response off", "Send Script off", "Send Command off",
                       "Settings off"};
    // Macro mode takes Get Response away but leaves sending and Settings open.
    QTest::newRow("macro mode")
        << "COM1" << "macro mode"
        << QStringList{"Break on", "Get Response off", "Send Script on", "Send Command on",
                       "Settings on"};
    // A script run inside macro mode leaves the controls as macro mode set them.
    QTest::newRow("after a script in macro mode")
        << "COM1" << "script in macro mode"
        << QStringList{"Break on", "Get Response off", "Send Script on", "Send Command on",
                       "Settings on"};
    // Leaving macro mode through its OK brings back the idle serial set.
    QTest::newRow("after macro mode") << "COM1" << "after macro mode" << idleSerial;
}

void tst_ControlStates::controlsFollowTheState()
{
    QFETCH(QString, port);
    QFETCH(QString, state);
    QFETCH(QStringList, controls);
    Fixture f;
    f.choosePort(port);
    QStringList seen;
    if (state == QLatin1String("after Loop")) {
        // The cycle ends at its first pause.
        f.t.pacer.onSleep = [&](int ms) {
            // The cycle is ended at its first 200 ms sleep, so LoopButton_Click returns and the
            // controls are read as the loop leaves them.
            if (ms == 200)
                f.t.session.scripts().state().endLoop();
        };
        QVERIFY(f.t.session.LoopButton_Click());
    } else if (state == QLatin1String("during a script")) {
        f.t.pacer.onSleep = [&](int ms) {
            // The controls are read inside the 5000 ms WAIT while the script still runs, and that
            // reading is the one compared.
            if (ms == 5000)
                seen = f.controls();
        };
        f.runScript("A{WAIT:5000}B");
    } else if (state.contains(QLatin1String("macro mode"))) {
        f.child<QAction>("DoMacros")->trigger();
        QVERIFY(f.t.terminal.lease().macroMode());
        if (state == QLatin1String("script in macro mode"))
            f.runScript("A");
        if (state == QLatin1String("after macro mode"))
            f.t.session.macroOperation(&MacroManager::OKButton_Click);
    }
    // Cases that took no reading mid-run read the controls now, after the operation.
    if (seen.isEmpty())
        seen = f.controls();
    QCOMPARE(seen, controls);
}

void tst_ControlStates::noPortChosenIsNamedAndTheStateFollowsThePort()
{
    // Real system ports rather than the scripted line, with this test's own operator, clock and
    // transcript.
    SystemPorts ports;
    TestOperator op;
    TestPacer pacer;
    CoreWiring core(ports, op, pacer, pacer);
    QString transcript;
    QObject::connect(&core.terminal, &Terminal::transcriptAppended, &core.terminal,
                     [&](const QString &text) { transcript += text; });
    frmTerminal window(core.session);
    window.setEndProgram([] {});
    window.Form_Load();
    core.terminal.lease().choosePort(QStringLiteral("None"));
    core.terminal.DispPort();
    window.show();
    auto *state = window.findChild<QLabel *>(QStringLiteral("Label1"));
    auto *status = window.findChild<QLabel *>(QStringLiteral("StatusLine"));
    // The first screen says where to start.
    QCOMPARE(state->text(), QStringLiteral("no port chosen"));
    QVERIFY2(status->text().startsWith(QStringLiteral("No port chosen: choose one in Port > "
                                                      "Settings")),
             qPrintable(status->text()));

    // A send names the cause before the question, which is asked once: Cancel ends it.
    QString shownBeforeBox;
    // The transcript is copied when the box appears, to show the cause was written before the
    // question.
    op.onMessage = [&](const TestOperator::Shown &) { shownBeforeBox = transcript; };
    op.answers = {Operator::Answer::Cancel};
    core.terminal.input().commandLine = QStringLiteral("abc");
    window.findChild<QPushButton *>(QStringLiteral("SendCommand"))->click();
    // Exactly one box appears: the Cancel answer ends the send instead of asking again.
    QCOMPARE(op.texts(), QStringList{"Unable to output data. Press OK to continue."});
    QVERIFY2(shownBeforeBox.endsWith(
                 QStringLiteral("\r\n** No port chosen: choose one in Port > Settings **\r\n")),
             qPrintable(shownBeforeBox));
    QVERIFY(!transcript.contains(QStringLiteral("No Responce")));

    // Choosing a port shows its own state at once, not the last one's.
    core.terminal.lease().choosePort(QStringLiteral("SIM"));
    core.terminal.DispPort();
    // The new port's own state replaces no port chosen as soon as it is chosen and shown.
    QCOMPARE(state->text(), QStringLiteral("closed"));
    QVERIFY2(status->text().endsWith(QStringLiteral("State: closed")), qPrintable(status->text()));
    window.findChild<QPushButton *>(QStringLiteral("SendCommand"))->click();
    // After a send the SIM port reads idle - released rather than closed.
    QCOMPARE(state->text(), QStringLiteral("idle - released"));
}

QTEST_MAIN(tst_ControlStates)
#include "tst_controlstates.moc"
