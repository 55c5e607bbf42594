/*
 * Tests the port layer through TestTerminal, whose simulated line records calls, opens, closes and
 * received bytes, and whose pacer moves time on with advance and records each sleep. Each test
 * builds its own TestTerminal, so no state carries over between tests. Most act through the
 * terminal's lease, first choosing or preparing the port, then reading back what the line and the
 * controls recorded.
 */
#include "script/ScriptRunner.h"
#include "script/ScriptState.h"
#include "support/TestTerminal.h"

#include <QTest>

// The line settings, the port display, the idle timer, Break, Send_Info and Get_Info.
class tst_PortControl : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void modeStringJoinsTheSettings_data();
    void modeStringJoinsTheSettings();
    void dispPortShowsRateAndBreakForSerialNames_data();
    void dispPortShowsRateAndBreakForSerialNames();
    void idleTimerClosesOnceAfterTheLastOperation();
    void macroModeKeepsThePortOpen();
    void breakHoldsTheLineForOneSecond();
    void sendInfoWritesOnlyWhilePortOpen();
    void getInfoReadsUntilNothingComes();
    void aPortThatCannotOpenRefusesWritesAndReadsNothing();
};

void tst_PortControl::modeStringJoinsTheSettings_data()
{
    QTest::addColumn<QString>("parity");
    QTest::addColumn<QString>("bits");
    QTest::addColumn<QString>("expected");
    QTest::newRow("defaults") << "N"
                              << "8"
                              << "baud=19200 parity=N data=8 stop=1";
    QTest::newRow("even, 7 bits") << "E"
                                  << "7"
                                  << "baud=19200 parity=E data=7 stop=1";
}

void tst_PortControl::modeStringJoinsTheSettings()
{
    QFETCH(QString, parity);
    QFETCH(QString, bits);
    QFETCH(QString, expected);
    PortSettings s;
    QVERIFY(s.setText(Line::Setting::Parity, parity));
    QVERIFY(s.setText(Line::Setting::Bits, bits));
    QCOMPARE(s.ModeString(), expected);
    // Reading the string back must give the same values, and a non-numeric baud must make parsing
    // fail.
    const auto mode = parseModeString(s.ModeString());
    QVERIFY(mode);
    QCOMPARE(mode->baud, 19200);
    QCOMPARE(mode->parity, parity.at(0).toLatin1());
    QCOMPARE(mode->dataBits, bits.toInt());
    QVERIFY(!parseModeString(QStringLiteral("baud=fast parity=N data=8 stop=1")));
}

void tst_PortControl::dispPortShowsRateAndBreakForSerialNames_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("breakEnabled");
    QTest::newRow("COM1") << "COM1"
                          << "COM1 19200" << true;
    // Among these rows only COM1, ttyUSB0 and /dev/ttyS0 get the rate appended and Break enabled;
    // the lower-case name and the pseudo-terminal are shown unchanged.
    QTest::newRow("com1 lower case") << "com1"
                                     << "com1" << false;
    QTest::newRow("empty") << ""
                           << "" << false;
    QTest::newRow("None") << "None"
                          << "None" << false;
    QTest::newRow("short tty name") << "ttyUSB0"
                                    << "ttyUSB0 19200" << true;
    QTest::newRow("device path") << "/dev/ttyS0"
                                 << "/dev/ttyS0 19200" << true;
    QTest::newRow("pseudo-terminal") << "/dev/pts/3"
                                     << "/dev/pts/3" << false;
}

void tst_PortControl::dispPortShowsRateAndBreakForSerialNames()
{
    QFETCH(QString, port);
    QFETCH(QString, shown);
    QFETCH(bool, breakEnabled);
    TestTerminal t;
    t.terminal.lease().choosePort(port);
    t.terminal.DispPort();
    QCOMPARE(t.terminal.controls().curPort, shown);
    QCOMPARE(t.terminal.controls().breakEnabled, breakEnabled);
}

void tst_PortControl::idleTimerClosesOnceAfterTheLastOperation()
{
    TestTerminal t;
    t.terminal.lease().choosePort(QStringLiteral("COM1"));
    // Two operations 3 s apart, each preparing and releasing the port as Break does.
    t.terminal.lease().preparePort();
    t.terminal.lease().releasePort();
    t.pacer.advance(3000);
    t.terminal.lease().preparePort();
    t.terminal.lease().releasePort();
    QCOMPARE(t.line().opens, 2);
    t.pacer.advance(4999);
    QCOMPARE(t.line().closes, 0);
    t.pacer.advance(1);
    QCOMPARE(t.line().closes, 1);
    // Once the timer has closed the port, the lease no longer reports idle.
    QVERIFY(!t.terminal.lease().idle());
    // The timer fires only once; 20 s more bring no second close.
    t.pacer.advance(20000);
    QCOMPARE(t.line().closes, 1);
}

void tst_PortControl::macroModeKeepsThePortOpen()
{
    TestTerminal t;
    // No port is chosen here, and macro mode overrides markIdle, so the line stays open after 60
    // s.
    t.terminal.lease().preparePort();
    t.terminal.lease().enterMacroMode();
    t.terminal.lease().markIdle();
    t.pacer.advance(60000);
    QCOMPARE(t.line().closes, 0);
    QVERIFY(t.line().open);
}

void tst_PortControl::breakHoldsTheLineForOneSecond()
{
    TestTerminal t;
    // A loop is started so the test can show that Break ends it.
    t.session.scripts().state().beginLoop();
    QStringList captions;
    // Records the caption at the moment of each sleep, which is the one-second hold while the line
    // is in break.
    t.pacer.onSleep = [&](int) { captions.append(t.terminal.controls().breakCaption); };
    t.session.DoBreak_Click();
    QVERIFY(!t.session.scripts().state().loopActive());
    QCOMPARE(t.pacer.sleeps, QList<int>{1000});
    QCOMPARE(captions, QStringList{QStringLiteral("Wait")});
    QCOMPARE(t.terminal.controls().breakCaption, QStringLiteral("Break"));
    // Break opens the line with the default mode string and flow 2, then holds break between the
    // two calls.
    QCOMPARE(t.line().calls, QStringList({"open baud=19200 parity=N data=8 stop=1", "flow 2",
                                          "break on", "break off"}));
    QVERIFY(t.terminal.lease().idle());
}

void tst_PortControl::sendInfoWritesOnlyWhilePortOpen()
{
    TestTerminal t;
    t.terminal.lease().preparePort();
    // The port is prepared but not held, so nothing is written and nothing is shown to the
    // operator.
    t.terminal.lease().Send_Info("\x05\x17", 2);
    QVERIFY(t.line().received.isEmpty());
    QVERIFY(t.op.shown.isEmpty());
    t.terminal.lease().hold();
    // The explicit size of 8 keeps the trailing NUL, since a QByteArray built from a bare literal
    // would stop at it.
    t.terminal.lease().Send_Info(QByteArray("\x1b\x1f\x72"
                                    "Demo\0",
                                    8),
                         8);
    QCOMPARE(t.line().received, QByteArray("\x1b\x1f\x72"
                                           "Demo\0",
                                           8));
}

void tst_PortControl::getInfoReadsUntilNothingComes()
{
    TestTerminal t;
    t.terminal.lease().preparePort();
    // With nothing pending, Get_Info returns empty after exactly one read.
    QCOMPARE(t.terminal.Get_Info(), QByteArray());
    QCOMPARE(t.line().calls.filter(QStringLiteral("read")).size(), 1);
    t.line().pending = QByteArray("\x06\x08\x00\xff", 4);
    // Bytes 0x00 and 0xff come back intact, because the length is given explicitly.
    QCOMPARE(t.terminal.Get_Info(), QByteArray("\x06\x08\x00\xff", 4));
}

void tst_PortControl::aPortThatCannotOpenRefusesWritesAndReadsNothing()
{
    TestTerminal t;
    // With the line refusing to open, writes return 0, pending input stays unread, and the open
    // error names None, the port when none is chosen.
    t.line().canOpen = false;
    t.terminal.lease().preparePort();
    POSPrinter &p = t.terminal.printer();
    QCOMPARE(p.WriteData("AB", 2), qint16(0));
    QCOMPARE(p.BytesWritten(), 0);
    t.line().pending = "X";
    QCOMPARE(p.ReadData(1), QByteArray());
    QVERIFY(p.lastOpenError().contains(QStringLiteral("None")));
}

QTEST_GUILESS_MAIN(tst_PortControl)
#include "tst_portcontrol.moc"
