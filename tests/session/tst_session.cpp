#include "macros/MacroSession.h"
#include "session/Session.h"
#include "support/MacroAnswers.h"
#include "support/TestTerminal.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// One operation at a time: an operation started from inside another (a click during one of
// its event passes) is refused and leaves no trace, while keystrokes still go out.
class tst_Session : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aSecondOperationLeavesNoTrace_data();
    void aSecondOperationLeavesNoTrace();
    void keystrokesGoOutDuringEveryOperation_data();
    void keystrokesGoOutDuringEveryOperation();
    void busyIsAnnouncedAroundEachOperation();
};

namespace {

enum class Op {
    SendCommand,
    GetResponse,
    SendScript,
    Get1284,
    Loop,
    Program,
    MacroQuery,
    Break,
    Settings,
    Keystroke,
};

const char *opName(Op op)
{
    switch (op) {
    case Op::SendCommand:
        return "Send Command";
    case Op::GetResponse:
        return "Get Response";
    case Op::SendScript:
        return "Send Script";
    case Op::Get1284:
        return "GET1284";
    case Op::Loop:
        return "Loop";
    case Op::Program:
        return "Macros Program";
    case Op::MacroQuery:
        return "macro Query";
    case Op::Break:
        return "Break";
    case Op::Settings:
        return "Port Settings";
    case Op::Keystroke:
        return "keystroke";
    }
    return "";
}

// The event pass from which a Loop is ended with Break.
constexpr int LoopBreakAt = 6;

// A printer in macro mode or not, with an answer waiting, a script and an open log; runs
// one operation, optionally starting a second at an event pass, and keeps what it left.
struct Run
{
    explicit Run(Op first)
        : first(first)
    {
        QFile script(dir.filePath(QStringLiteral("S.DMO")));
        script.open(QIODevice::WriteOnly);
        script.write(first == Op::Get1284 ? "AB{GET1284}CD\r\n" : "ABC\r\nDEF\r\n");
        script.close();
        TerminalControls &in = t.terminal.input();
        in.commandLine = QStringLiteral("[ESC]a<1>");
        in.fileName = script.fileName();
        t.terminal.lease().choosePort(QStringLiteral("COM1"));
        t.line().pending = "\x06\x08"
                           "ANSWER-ONE";
        answers.playOn(t.line());
        if (first == Op::MacroQuery)
            t.session.DoMacros_Click();
        t.terminal.log().open(dir.filePath(QStringLiteral("run.log")));
    }

    bool start(Op op)
    {
        Session &s = t.session;
        switch (op) {
        case Op::SendCommand:
            return s.SendCommand_Click();
        case Op::GetResponse:
            return s.Getresp_Click();
        case Op::SendScript:
        case Op::Get1284:
            return s.SendScript_Click();
        case Op::Loop:
            return s.LoopButton_Click();
        case Op::Program:
            return s.DoMacros_Click();
        case Op::MacroQuery:
            return s.macroOperation(&MacroManager::MacroQuery_Click);
        case Op::Break:
            return s.DoBreak_Click();
        case Op::Settings:
            return s.MSettings_Click();
        case Op::Keystroke:
            s.Indata_KeyPress('k');
            return true;
        }
        return false;
    }

    // Runs the first operation; with a second one, starts it at that event pass of the
    // first (1 for its first).
    void go(std::optional<Op> second = std::nullopt, int secondAt = 0)
    {
        const int before = t.pacer.eventPasses;
        t.pacer.onEvents = [this, second, secondAt, before](int absolutePass) {
            const int pass = absolutePass - before;
            if (second && pass == secondAt) {
                secondStarted = true;
                secondAccepted = start(*second);
            }
            // At or after: a pass taken inside the second operation's own pass runs no
            // callback.
            if (first == Op::Loop && pass >= LoopBreakAt && !loopBroken) {
                loopBroken = true;
                t.session.DoBreak_Click();
            }
        };
        firstAccepted = start(first);
        passes = t.pacer.eventPasses - before;
        t.pacer.onEvents = nullptr;
        t.terminal.log().close();
        QFile log(dir.filePath(QStringLiteral("run.log")));
        log.open(QIODevice::ReadOnly);
        logged = log.readAll();
    }

    QTemporaryDir dir;
    TestTerminal t;
    MacroAnswers answers{"CV4700"};
    Op first;
    bool firstAccepted = false;
    bool secondStarted = false;
    bool secondAccepted = false;
    bool loopBroken = false;
    // Event passes of the first operation.
    int passes = 0;
    QByteArray logged;
};

const Op firstOps[] = {Op::SendCommand, Op::GetResponse, Op::SendScript, Op::Get1284,
                       Op::Loop,        Op::Program,     Op::MacroQuery, Op::Break};

} // namespace

void tst_Session::aSecondOperationLeavesNoTrace_data()
{
    QTest::addColumn<Op>("first");
    QTest::addColumn<Op>("second");
    const Op secondOps[] = {Op::SendCommand, Op::GetResponse, Op::SendScript, Op::Loop,
                            Op::MacroQuery,  Op::Program,     Op::Settings,   Op::Break};
    for (const Op first : firstOps) {
        for (const Op second : secondOps) {
            // Break during Loop is how a Loop ends; it has a test of its own.
            if (first == Op::Loop && second == Op::Break)
                continue;
            QTest::addRow("%s, then %s", opName(first), opName(second)) << first << second;
        }
    }
}

void tst_Session::aSecondOperationLeavesNoTrace()
{
    QFETCH(Op, first);
    QFETCH(Op, second);
    Run alone(first);
    alone.go();
    // Started half-way through the first operation's event passes.
    Run interrupted(first);
    interrupted.go(second, (alone.passes + 1) / 2);

    QVERIFY(interrupted.firstAccepted);
    QVERIFY(interrupted.secondStarted);
    QCOMPARE(interrupted.t.transcript, alone.t.transcript);
    QCOMPARE(interrupted.logged, alone.logged);
    QCOMPARE(interrupted.t.line().received, alone.t.line().received);
    QCOMPARE(interrupted.t.line().calls, alone.t.line().calls);
    QCOMPARE(interrupted.t.op.texts(), alone.t.op.texts());
    QCOMPARE(interrupted.t.terminal.lease().held(), alone.t.terminal.lease().held());
    QCOMPARE(interrupted.t.terminal.lease().macroMode(), alone.t.terminal.lease().macroMode());
    QVERIFY(!interrupted.secondAccepted);
    QVERIFY(!interrupted.t.session.busy());
    // The operation ran whole: the log holds everything the pane was given.
    QCOMPARE(QString::fromLatin1(alone.logged), alone.t.transcript);
}

void tst_Session::keystrokesGoOutDuringEveryOperation_data()
{
    QTest::addColumn<Op>("first");
    for (const Op first : firstOps)
        QTest::addRow("%s", opName(first)) << first;
}

void tst_Session::keystrokesGoOutDuringEveryOperation()
{
    QFETCH(Op, first);
    Run alone(first);
    alone.go();
    Run typed(first);
    typed.go(Op::Keystroke, (alone.passes + 1) / 2);

    QVERIFY(typed.secondStarted);
    QCOMPARE(typed.t.line().received.count('k'), alone.t.line().received.count('k') + 1);
    QCOMPARE(typed.t.transcript.count(QLatin1Char('k')),
             alone.t.transcript.count(QLatin1Char('k')) + 1);
    QCOMPARE(QString::fromLatin1(typed.logged), typed.t.transcript);
}

void tst_Session::busyIsAnnouncedAroundEachOperation()
{
    Run run(Op::SendCommand);
    QList<bool> announced;
    connect(&run.t.session, &Session::busyChanged, this,
            [&announced](bool busy) { announced.append(busy); });
    bool busyMidway = false;
    run.t.pacer.onEvents = [&](int) { busyMidway = run.t.session.busy(); };
    QVERIFY(run.t.session.SendCommand_Click());
    QVERIFY(busyMidway);
    QCOMPARE(announced, QList<bool>({true, false}));
    QVERIFY(!run.t.session.busy());
    // Refused operations announce nothing.
    run.t.pacer.onEvents = [&](int) { run.t.session.Getresp_Click(); };
    announced.clear();
    run.t.session.SendCommand_Click();
    QCOMPARE(announced, QList<bool>({true, false}));
}

QTEST_GUILESS_MAIN(tst_Session)
#include "tst_session.moc"
