/*
 * Checks Line's table of allowed line values and how PortSettings uses it. Line::valueOf reads a
 * text for one setting and gives a value or none. offeredOnly rejects some values that are
 * otherwise read back, such as mark parity and 5 data bits, while rates are checked against a
 * range. PortSettings::setText stores a text only when valueOf accepts it. Every listed choice
 * must come back unchanged through text() and through ModeString() and parseModeString.
 */
#include "link/LineSettings.h"
#include "link/PortSettings.h"

#include <QTest>

using Line::Setting;

// The one table of allowed line settings, as the store, the dialog and the command line
// read it.
class tst_LineSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aTextGivesItsValueOrNone_data();
    void aTextGivesItsValueOrNone();
    void everyAllowedValueSurvivesTheModeString();
};

void tst_LineSettings::aTextGivesItsValueOrNone_data()
{
    QTest::addColumn<Setting>("setting");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("offeredOnly");
    QTest::addColumn<int>("value"); // -1: not allowed
    QTest::newRow("offered rate") << Setting::BaudRate << "9600" << true << 9600;
    // With offeredOnly, any rate in range is still taken, even one no button offers.
    QTest::newRow("unlisted rate") << Setting::BaudRate << "31250" << true << 31250;
    QTest::newRow("highest rate") << Setting::BaudRate << "100000000" << true << 100000000;
    // 100000000 is the highest rate accepted; one more is rejected.
    QTest::newRow("rate past the highest") << Setting::BaudRate << "100000001" << false << -1;
    QTest::newRow("rate 0") << Setting::BaudRate << "0" << false << -1;
    // Leading blanks and signs are rejected, not trimmed.
    QTest::newRow("rate with a blank") << Setting::BaudRate << " 9600" << true << -1;
    QTest::newRow("rate with a sign") << Setting::BaudRate << "+9600" << false << -1;
    QTest::newRow("even parity") << Setting::Parity << "E" << true << int('E');
    QTest::newRow("mark parity read back") << Setting::Parity << "M" << false << int('M');
    QTest::newRow("mark parity not offered") << Setting::Parity << "M" << true << -1;
    // Parity letters must be upper case.
    QTest::newRow("parity in lower case") << Setting::Parity << "e" << false << -1;
    QTest::newRow("5 bits read back") << Setting::Bits << "5" << false << 5;
    QTest::newRow("5 bits not offered") << Setting::Bits << "5" << true << -1;
    QTest::newRow("9 bits") << Setting::Bits << "9" << false << -1;
    QTest::newRow("2 stop bits") << Setting::StopBits << "2" << true << 2;
    QTest::newRow("3 stop bits") << Setting::StopBits << "3" << false << -1;
    QTest::newRow("hardware flow") << Setting::Flow << "2" << true << 2;
    QTest::newRow("flow mode 3") << Setting::Flow << "3" << false << -1;
}

void tst_LineSettings::aTextGivesItsValueOrNone()
{
    QFETCH(Setting, setting);
    QFETCH(QString, text);
    QFETCH(bool, offeredOnly);
    QFETCH(int, value);
    // value_or(-1) turns "no value" into the table's -1 for comparison.
    QCOMPARE(Line::valueOf(setting, text, offeredOnly).value_or(-1), value);
    // Setting it changes the settings only when the value is allowed.
    PortSettings s;
    const QString before = s.ModeString();
    QCOMPARE(s.setText(setting, text, offeredOnly), value != -1);
    if (value == -1)
        QCOMPARE(s.ModeString(), before);
    else
        QCOMPARE(s.text(setting), Line::textOf(setting, value));
}

void tst_LineSettings::everyAllowedValueSurvivesTheModeString()
{
    // Every entry of the table, including values no button offers.
    for (const Line::Choice &choice : Line::choices()) {
        PortSettings s;
        QVERIFY2(s.setText(choice.setting, QLatin1String(choice.text)), choice.text);
        QCOMPARE(s.text(choice.setting), QLatin1String(choice.text));
        // The mode string is parsed back, and each field is compared with the stored setting.
        const auto mode = parseModeString(s.ModeString());
        QVERIFY2(mode, qPrintable(s.ModeString()));
        QCOMPARE(mode->baud, s.BaudRate);
        QCOMPARE(mode->parity, char(s.Parity));
        QCOMPARE(mode->dataBits, int(s.Bits));
        QCOMPARE(mode->stopBits, int(s.StopBits));
        // A button's caption is what the dialog shows; a value no button offers has none.
        QCOMPARE(choice.caption != nullptr, choice.control != nullptr);
    }
}

QTEST_GUILESS_MAIN(tst_LineSettings)
#include "tst_linesettings.moc"
