/*
 * Drives the main window through a script file, a Get Response or a long command while hooks close
 * the window, or press Escape or Break, at chosen moments. The hooks sit on the pacer's sleeps and
 * event passes, the operator's boxes and the scripted line's waits and writes. That lets a close
 * land inside a WAIT, a PAUSE, a box or an endless answer. Each run then checks that the session
 * is idle, what reached the printer, how many passes and boxes followed the close, and that the
 * log matches the transcript.
 */
#include "support/TestTerminal.h"
#include "ui/terminal/frmTerminal.h"

#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Closing the main window ends whatever operation runs at its next event pass or wait, and
// still saves, closes the port and closes the log with every byte shown; Escape and Break
// end an answer that never goes quiet.
class tst_CloseInAnyState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void closingEndsTheRunningOperation_data();
    void closingEndsTheRunningOperation();
    void aCloseEndsAWaitOrAWriteAtItsNextSlice_data();
    void aCloseEndsAWaitOrAWriteAtItsNextSlice();
    void escapeOrBreakEndsAnEndlessAnswer_data();
    void escapeOrBreakEndsAnEndlessAnswer();
};

namespace {

struct Fixture
{
    Fixture()
    {
        // Counting ends lets each case tell a close that reached the program's end from one that
        // never came.
        window.setEndProgram([this] { ++ended; });
        window.Form_Load();
        t.terminal.lease().choosePort(QStringLiteral("COM1"));
        t.terminal.DispPort();
        window.show();
    }

    QPushButton *button(const char *name)
    {
        return window.findChild<QPushButton *>(QLatin1String(name));
    }
    // A line that always has more to say: every read finds a piece waiting.
    void feedWithoutPause()
    {
        t.line().readLimit = 8;
        // Refilling only when a read finds nothing keeps the line from ever going quiet without
        // piling up data.
        t.line().onEmptyRead = [this] { t.line().pending += "0123456789"; };
    }

    TestTerminal t;
    frmTerminal window{t.session};
    int ended = 0;
};

} // namespace

void tst_CloseInAnyState::closingEndsTheRunningOperation_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("received");
    // The 8000 ms sleep is the first WAIT, so only the A before it reaches the printer and B and C
    // never do.
    QTest::newRow("WAIT") << "WAIT" << QByteArray("A{WAIT:8000}B{WAIT:8000}C") << QByteArray("A");
    QTest::newRow("PAUSE") << "PAUSE" << QByteArray("A{PAUSE:5}B") << QByteArray("A");
    // The line accepts nothing, so not even A arrives, and the box shown then is where the close
    // comes.
    QTest::newRow("retry box") << "retry box" << QByteArray("A{WAIT:10}B") << QByteArray();
    QTest::newRow("STOP box") << "STOP box" << QByteArray("A{STOP}B{STOP}C") << QByteArray("A");
    QTest::newRow("Get Response") << "Get Response" << QByteArray("A{GET1284}B") << QByteArray("A");
}

void tst_CloseInAnyState::closingEndsTheRunningOperation()
{
    QFETCH(QString, state);
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, received);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.dmo"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(script);
    file.close();
    const QString logPath = dir.filePath(QStringLiteral("run.log"));

    Fixture f;
    QVERIFY(!f.t.terminal.log().open(logPath));
    f.window.findChild<QComboBox *>(QStringLiteral("FileNameTextBox"))->setEditText(path);
    // The guard closes the window at most once, whichever hook fires first.
    const auto close = [&f] {
        if (f.ended == 0)
            f.window.close();
    };
    // Starting at -1, the assertion below allows at most two event passes that see ended already
    // set.
    int passesAfterClose = -1;
    if (state == QLatin1String("WAIT"))
        f.t.pacer.onSleep = [&](int ms) {
            if (ms == 8000)
                close();
        };
    else if (state == QLatin1String("PAUSE"))
        f.t.pacer.onSleep = [&](int ms) {
            // The close comes at the first 1000 ms sleep, which this row expects to fall between A
            // and B.
            if (ms == 1000)
                close();
        };
    else if (state == QLatin1String("retry box"))
        f.t.line().acceptPerWrite = 0;
    else if (state == QLatin1String("Get Response"))
        f.feedWithoutPause();
    // Any box shown during the run closes the window while the box is still up, before its answer
    // is taken.
    f.t.op.onMessage = [&](const TestOperator::Shown &) { close(); };
    f.t.pacer.onEvents = [&](int) {
        if (f.ended > 0)
            ++passesAfterClose;
        // Get Response closes once a whole ten-byte piece has reached the transcript.
        if (state == QLatin1String("Get Response") && f.t.transcript.contains("0123456789"))
            close();
    };

    f.button("SendScript")->click();

    QCOMPARE(f.ended, 1);
    QVERIFY(!f.t.session.busy());
    QCOMPARE(f.t.line().received, received);
    // At most the pass that was running when the close came, and none that a new step of the
    // run would ask for.
    QVERIFY2(passesAfterClose <= 1, qPrintable(QString::number(passesAfterClose)));
    // A second box would mean the run went on after the close.
    QVERIFY(f.t.op.shown.size() <= 1);
    QVERIFY(!f.t.terminal.log().isOpen());
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Every byte shown before the close is in the log, byte for byte, and nothing else is.
    QCOMPARE(log.readAll(), f.t.transcript.toLatin1());
    QVERIFY(!f.t.line().open);
}

void tst_CloseInAnyState::aCloseEndsAWaitOrAWriteAtItsNextSlice_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("closeAtMs");
    QTest::addColumn<qint64>("endMs");
    QTest::addColumn<int>("bytesSent");
    // Without a close the waits are what they always were.
    QTest::newRow("first-byte wait, no close: the whole second")
        << "first byte" << -1 << qint64(1000) << 0;
    // Reads wait in 50 ms slices, so the close at 300 ms comes after the sixth slice and the wait
    // ends at exactly 300.
    QTest::newRow("first-byte wait") << "first byte" << 300 << qint64(300) << 0;
    // Each write try moves the clock 100 ms, so 20 tries on a line that takes nothing add up to
    // 2000 ms.
    QTest::newRow("no close: a stalled line gives up after 20 tries")
        << "stalled" << -1 << qint64(2000) << 0;
    QTest::newRow("stalled write") << "stalled" << 300 << qint64(300) << 0;
    // Three 100 ms writes of 10 bytes each fit before the close at 300 ms: 30 of the 1000 bytes go
    // out.
    QTest::newRow("slow write of a large block") << "slow" << 300 << qint64(300) << 30;
}

void tst_CloseInAnyState::aCloseEndsAWaitOrAWriteAtItsNextSlice()
{
    QFETCH(QString, what);
    QFETCH(int, closeAtMs);
    QFETCH(qint64, endMs);
    QFETCH(int, bytesSent);
    Fixture f;
    ScriptedLine &line = f.t.line();
    TestPacer &clock = f.t.pacer;
    f.t.terminal.input().autoQuery = false;
    // A box that comes is cancelled; the close cases expect none at all.
    f.t.op.answers = {Operator::Answer::Cancel};
    // The serial line's slices: a read waits 50 ms for a first byte that never comes, a write
    // waits 100 ms for room (stalled) or takes a little in 100 ms (slow).
    line.waitSliceMs = 50;
    // Time moves only through these hooks, so elapsedMs is the sum of every slice waited and every
    // write tried.
    line.onWait = [&](int waitMs) { clock.advance(waitMs); };
    line.acceptPerWrite = what == QLatin1String("slow") ? 10 : 0;
    line.onWrite = [&](const QByteArray &) { clock.advance(100); };
    qsizetype callsAtClose = -1;
    f.t.pacer.onEvents = [&](int) {
        // Closes once, at the first event pass at or past closeAtMs, and remembers how many line
        // calls came before it.
        if (closeAtMs >= 0 && callsAtClose < 0 && clock.elapsedMs >= closeAtMs) {
            callsAtClose = line.calls.size();
            f.window.close();
        }
    };

    if (what == QLatin1String("first byte")) {
        f.button("Getresp")->click();
    } else {
        f.window.findChild<QComboBox *>(QStringLiteral("SendInfo"))
            ->setEditText(QString(1000, QLatin1Char('A')));
        f.button("SendCommand")->click();
    }

    QCOMPARE(clock.elapsedMs, endMs);
    QCOMPARE(line.received.size(), bytesSent);
    QVERIFY(!f.t.session.busy());
    if (closeAtMs < 0) {
        QCOMPARE(f.ended, 0);
        return;
    }
    QCOMPARE(f.ended, 1);
    // Nothing more was read or written once the close came, and nobody was asked.
    const QStringList after = line.calls.mid(callsAtClose);
    QVERIFY2(after.filter(QRegularExpression(QStringLiteral("^(read|write) "))).isEmpty(),
             qPrintable(after.join(QLatin1Char(','))));
    QVERIFY(f.t.op.shown.isEmpty());
}

void tst_CloseInAnyState::escapeOrBreakEndsAnEndlessAnswer_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape in the Interactive box") << "Escape";
    QTest::newRow("Break button") << "Break";
}

void tst_CloseInAnyState::escapeOrBreakEndsAnEndlessAnswer()
{
    QFETCH(QString, how);
    Fixture f;
    f.feedWithoutPause();
    QPushButton *doBreak = f.button("DoBreak");
    bool breakEnabled = false;
    f.t.pacer.onEvents = [&](int pass) {
        // The stop comes at the twentieth event pass, while the answer is still running, and
        // Break's state is read just before it.
        if (pass != 20)
            return;
        breakEnabled = doBreak->isEnabled();
        if (how == QLatin1String("Escape"))
            QTest::keyClick(f.window.findChild<QPlainTextEdit *>(QStringLiteral("Indata")),
                            Qt::Key_Escape);
        else
            doBreak->click();
    };

    f.button("Getresp")->click();

    QVERIFY(!f.t.session.busy());
    QVERIFY(breakEnabled);
    // What was shown stays; the stop itself goes nowhere near the printer.
    QVERIFY(f.t.transcript.startsWith(QStringLiteral("\r\n01234567")));
    QVERIFY(f.t.transcript.size() > 20);
    QCOMPARE(f.t.line().received, QByteArray());
    // The stop wrote nothing and sent no break to the line.
    QVERIFY(f.t.line().calls.filter(QStringLiteral("break")).isEmpty());
    QCOMPARE(f.ended, 0);
}

QTEST_MAIN(tst_CloseInAnyState)
#include "tst_closeinanystate.moc"
