/*
 * Tests the Communication Settings dialog by driving the terminal's main window on a scripted
 * session. Each test builds a Window and sets the port list or the settings through the
 * TestTerminal's lease. It then opens the dialog from the MSettings action and acts with real key
 * presses and mouse clicks. It checks the stored settings, the CurPort label and the DoBreak
 * button. Choosing a list entry stores only the port name before the first gap, while OK stores
 * the whole box text; option buttons write at once. The dialog deletes itself later, so tests
 * flush deferred deletions before checking that it is gone.
 */
#include "support/TestTerminal.h"
#include "ui/link/ConfigScrn.h"
#include "ui/terminal/frmTerminal.h"
#include "widgets/FitFont.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// The main window with its Port > Settings... item, on a scripted line.
struct Window
{
    // window is built over t.session. Members are constructed in declaration order, so t must stay
    // declared before window for the session to exist here.
    Window()
        : window(t.session)
    {
        // Every test starts after the form's load step has run, as it would once the window is
        // open.
        window.Form_Load();
    }

    // Triggers the menu action, then looks the dialog up by object name among the window's
    // children. findChild gives null when no such child exists, which the tests check with
    // QVERIFY.
    ConfigScrn *openSettings()
    {
        window.findChild<QAction *>(QStringLiteral("MSettings"))->trigger();
        return window.findChild<ConfigScrn *>(QStringLiteral("ConfigScrn"));
    }
    // Holds what the window last displayed, not the stored setting: it stays "None" after a choice
    // until OK, and OK gives texts such as "COM2    Communications Port 19200".
    QString curPort() const
    {
        return window.findChild<QLabel *>(QStringLiteral("CurPort"))->text();
    }
    bool breakEnabled() const
    {
        return window.findChild<QPushButton *>(QStringLiteral("DoBreak"))->isEnabled();
    }

    TestTerminal t;
    frmTerminal window;
};

QComboBox *avalPorts(ConfigScrn *dialog)
{
    return dialog->findChild<QComboBox *>(QStringLiteral("AvalPorts"));
}

// Collects entries in index order, including the empty entry the dialog adds after the ports.
QStringList items(QComboBox *box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list.append(box->itemText(i));
    return list;
}

// Chooses a list entry with the keyboard, as the operator can.
void chooseEntry(QComboBox *box, int index)
{
    // Down moves one entry per press and raises the same change signals as the operator's choice.
    // The loop only moves forward, so the index must be a valid entry at or after the current one.
    while (box->currentIndex() < index)
        QTest::keyClick(box, Qt::Key_Down);
}

void click(ConfigScrn *dialog, const char *name)
{
    // Looks for any QAbstractButton, so the same helper clicks push buttons and radio buttons
    // alike.
    auto *button = dialog->findChild<QAbstractButton *>(QLatin1StringView(name));
    QVERIFY2(button, name);
    // Clicks 4 pixels in from the left edge at mid-height, a point inside the button whatever its
    // width.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
}

// Lets the dialog's deferred deletion run.
bool deleted(const QPointer<ConfigScrn> &dialog)
{
    // Runs pending deleteLater calls without an event loop. The QPointer reads null only if the
    // dialog was really destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return dialog.isNull();
}

} // namespace

// The Communication Settings dialog: its port list, its option buttons written straight
// into the settings, OK and Cancel, and opening it from the Port menu.
class tst_ConfigScrn : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each _data slot supplies the rows for the slot of the same name that follows it.
    void listShowsThePortsWithTabsReplaced_data();
    void listShowsThePortsWithTabsReplaced();
    void choosingAnEntryTakesItsNameAndOkTheWholeText();
    void choosingTheEmptyEntryThenOkShowsAnEmptyPort();
    void aListClickTakesThePortName_data();
    void aListClickTakesThePortName();
    void aTypedNameIsTakenByOk_data();
    void aTypedNameIsTakenByOk();
    void buttonsShowTheCurrentSettings_data();
    void buttonsShowTheCurrentSettings();
    void everyButtonWritesItsValueAtOnce();
    void cancelKeepsWhatClicksSet_data();
    void cancelKeepsWhatClicksSet();
    void tabGoesInReadingOrderFromThePortBox();
    void captionsFitTheirControls();
    void openingWhileMacroModeHoldsThePortClosesIt();
    void aSecondOpeningBringsTheSameDialogForward();
    void groupsAPortKindLacksAreGreyed_data();
    void groupsAPortKindLacksAreGreyed();
    void theListFollowsDevicesComingAndGoing();
    void aRawDeviceShowsItsKindInPlaceOfLineSettings_data();
    void aRawDeviceShowsItsKindInPlaceOfLineSettings();
};

void tst_ConfigScrn::listShowsThePortsWithTabsReplaced_data()
{
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QStringList>("entries");
    // The list always ends with one empty entry, so "no ports" leaves that entry alone.
    QTest::newRow("names only") << QStringList{"COM1", "COM2"} << QStringList{"COM1", "COM2", ""};
    // Each tab becomes four spaces.
    QTest::newRow("one tab") << QStringList{"COM1\tCommunications Port"}
                             << QStringList{"COM1    Communications Port", ""};
    QTest::newRow("two tabs") << QStringList{"ttyUSB0\tUSB Serial\tFTDI"}
                              << QStringList{"ttyUSB0    USB Serial    FTDI", ""};
    // Only the first two tabs are replaced: "a\tb\tc\td" keeps the tab before "d".
    QTest::newRow("a third tab stays")
        << QStringList{"a\tb\tc\td"} << QStringList{"a    b    c\td", ""};
    QTest::newRow("no ports") << QStringList{} << QStringList{""};
}

void tst_ConfigScrn::listShowsThePortsWithTabsReplaced()
{
    QFETCH(QStringList, ports);
    QFETCH(QStringList, entries);
    Window w;
    // The port list must be set before opening, because the dialog reads it when it opens (see
    // aSecondOpeningBringsTheSameDialogForward).
    w.t.ports.portList = ports;
    w.t.terminal.lease().choosePort(QStringLiteral("/dev/pts/4"));
    ConfigScrn *dialog = w.openSettings();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(items(avalPorts(dialog)), entries);
    // The current port shows as the box text even though it is no entry in the list.
    QCOMPARE(avalPorts(dialog)->currentText(), QStringLiteral("/dev/pts/4"));
}

void tst_ConfigScrn::choosingAnEntryTakesItsNameAndOkTheWholeText()
{
    Window w;
    w.t.ports.portList = {QStringLiteral("COM1\tCommunications Port"),
                          QStringLiteral("COM2\tCommunications Port")};
    QPointer<ConfigScrn> dialog = w.openSettings();
    QComboBox *box = avalPorts(dialog);
    // From the opened state, one Down press reaches index 0. The setting takes "COM1", the part
    // before the four-space gap, not the whole entry text.
    chooseEntry(box, 0);
    QCOMPARE(box->currentText(), QStringLiteral("COM1    Communications Port"));
    QCOMPARE(w.t.terminal.lease().settings().IOPort, QStringLiteral("COM1"));
    chooseEntry(box, 1);
    QCOMPARE(w.t.terminal.lease().settings().IOPort, QStringLiteral("COM2"));
    // Not shown until OK.
    QCOMPARE(w.curPort(), QStringLiteral("None"));
    click(dialog, "OKButton");
    QCOMPARE(w.t.terminal.lease().settings().IOPort, QStringLiteral("COM2    Communications Port"));
    // The label shows the whole entry text followed by the rate 19200, and Break becomes
    // available.
    QCOMPARE(w.curPort(), QStringLiteral("COM2    Communications Port 19200"));
    QVERIFY(w.breakEnabled());
    // OK closes the dialog and deletes it.
    QVERIFY(deleted(dialog));
}

void tst_ConfigScrn::aListClickTakesThePortName_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("port");
    QTest::newRow("short name") << "COM1    Communications Port"
                                << "COM1";
    // The name also ends at a dash, so "ttyUSB0-x" gives "ttyUSB0".
    QTest::newRow("short name with a dash") << "ttyUSB0-x    Adapter"
                                            << "ttyUSB0";
    // The path ends at the gap. The dashes after it, in the description, do not shorten it.
    QTest::newRow("printer-class device path")
        << "/dev/usb/lp0    printer-class: Acme RP-80    USB serial RP80-0042"
        << "/dev/usb/lp0";
    // With no gap, the whole entry is the name.
    QTest::newRow("path alone") << "/dev/usb/lp1"
                                << "/dev/usb/lp1";
}

void tst_ConfigScrn::aListClickTakesThePortName()
{
    QFETCH(QString, entry);
    QFETCH(QString, port);
    Window w;
    w.t.ports.portList = {entry};
    ConfigScrn *dialog = w.openSettings();
    chooseEntry(avalPorts(dialog), 0);
    QCOMPARE(w.t.terminal.lease().settings().IOPort, port);
}

void tst_ConfigScrn::choosingTheEmptyEntryThenOkShowsAnEmptyPort()
{
    Window w;
    w.t.ports.portList = {QStringLiteral("COM1"), QStringLiteral("COM2")};
    w.t.terminal.lease().choosePort(QStringLiteral("COM1"));
    // DispPort brings the label and Break up to date with COM1 before the dialog opens.
    w.t.terminal.DispPort();
    QVERIFY(w.breakEnabled());
    ConfigScrn *dialog = w.openSettings();
    // Index 2 is the empty entry that follows the two ports.
    chooseEntry(avalPorts(dialog), 2);
    QCOMPARE(w.t.terminal.lease().settings().IOPort, QString());
    click(dialog, "OKButton");
    QCOMPARE(w.t.terminal.lease().settings().IOPort, QString());
    QCOMPARE(w.curPort(), QString());
    // An empty port shows an empty label and disables Break.
    QVERIFY(!w.breakEnabled());
}

void tst_ConfigScrn::aTypedNameIsTakenByOk_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enterKey");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("breakEnabled");
    QTest::newRow("OK button") << "COM3" << false << "COM3 19200" << true;
    QTest::newRow("Enter in the box") << "COM3" << true << "COM3 19200" << true;
    // A network printer is no serial port: no rate shown, no Break.
    QTest::newRow("network printer, OK button")
        << "tcp://127.0.0.1:9100" << false << "tcp://127.0.0.1:9100" << false;
    // A bare host:port with no scheme counts as a network printer too.
    QTest::newRow("network printer, Enter in the box")
        << "192.168.1.50:9100" << true << "192.168.1.50:9100" << false;
}

void tst_ConfigScrn::aTypedNameIsTakenByOk()
{
    QFETCH(QString, name);
    QFETCH(bool, enterKey);
    QFETCH(QString, shown);
    QFETCH(bool, breakEnabled);
    Window w;
    w.t.ports.portList = {QStringLiteral("COM1")};
    QPointer<ConfigScrn> dialog = w.openSettings();
    QLineEdit *edit = avalPorts(dialog)->lineEdit();
    // The box starts with the current port in its edit, so it is cleared before typing.
    edit->clear();
    QTest::keyClicks(edit, name);
    // Typing alone changes nothing.
    QCOMPARE(w.t.terminal.lease().settings().IOPort, QStringLiteral("None"));
    if (enterKey)
        QTest::keyClick(edit, Qt::Key_Return);
    else
        click(dialog, "OKButton");
    QCOMPARE(w.t.terminal.lease().settings().IOPort, name);
    QCOMPARE(w.curPort(), shown);
    QCOMPARE(w.breakEnabled(), breakEnabled);
    QVERIFY(deleted(dialog));
}

void tst_ConfigScrn::buttonsShowTheCurrentSettings_data()
{
    QTest::addColumn<QStringList>("settings"); // rate, parity, bits, stop bits, flow
    QTest::addColumn<QStringList>("selected");
    // Flow "2" checks Hardware and "1" checks XonFlow, as the row table in
    // everyButtonWritesItsValueAtOnce pairs them.
    QTest::newRow("defaults") << QStringList{"19200", "N", "8", "1", "2"}
                              << QStringList{"Baud192", "Data8", "Hardware", "NoParity", "Stop1"};
    // 115200 checks the button named Baud24, whose caption is 115200.
    QTest::newRow("others") << QStringList{"115200", "O", "7", "2", "1"}
                            << QStringList{"Baud24", "Data7", "OddParity", "Stop2", "XonFlow"};
    QTest::newRow("even, no flow")
        << QStringList{"4800", "E", "8", "1", "0"}
        << QStringList{"Baud48", "Data8", "EvenParity", "NoFlow", "Stop1"};
    // 1200, mark parity and 5 bits have no button, so only the stop-bit and flow groups show a
    // checked button.
    QTest::newRow("rate, parity and bits no button offers")
        << QStringList{"1200", "M", "5", "1", "2"} << QStringList{"Hardware", "Stop1"};
}

void tst_ConfigScrn::buttonsShowTheCurrentSettings()
{
    QFETCH(QStringList, settings);
    QFETCH(QStringList, selected);
    Window w;
    // Each text is written through setText, which reports whether the value was accepted. The
    // QVERIFY stops the test on a rejected row.
    PortSettings &s = w.t.terminal.lease().editedSettings();
    using Line::Setting;
    const Setting order[] = {Setting::BaudRate, Setting::Parity, Setting::Bits,
                             Setting::StopBits, Setting::Flow};
    for (int i = 0; i < 5; ++i)
        QVERIFY(s.setText(order[i], settings[i]));
    ConfigScrn *dialog = w.openSettings();
    QStringList checked;
    for (QRadioButton *b : dialog->findChildren<QRadioButton *>()) {
        if (b->isChecked())
            checked.append(b->objectName());
    }
    // The order of findChildren is not relied on: both lists are compared sorted.
    checked.sort();
    QCOMPARE(checked, selected);
    // Showing the dialog changes no value.
    QCOMPARE(s.text(Setting::BaudRate), settings[0]);
    QCOMPARE(s.text(Setting::Flow), settings[4]);
}

void tst_ConfigScrn::everyButtonWritesItsValueAtOnce()
{
    Window w;
    // 1200 has no button, so no rate button is checked when the dialog opens.
    w.t.terminal.lease().editedSettings().BaudRate = 1200;
    ConfigScrn *dialog = w.openSettings();
    // A reference to the live settings, so values() reads them again after each click.
    const PortSettings &s = w.t.terminal.lease().settings();
    // The enum values index the list values() returns, in the same field order.
    enum Field { Rate, Parity, Bits, Stop, Flow };
    const auto values = [&s] {
        using Line::Setting;
        return QStringList{s.text(Setting::BaudRate), s.text(Setting::Parity),
                           s.text(Setting::Bits), s.text(Setting::StopBits),
                           s.text(Setting::Flow)};
    };
    // Each row gives a button's object name, its caption, the field it writes and the text that
    // field must read afterwards.
    const struct
    {
        const char *button;
        const char *caption;
        Field field;
        const char *value;
    } rows[] = {
        {"Baud48", "4800", Rate, "4800"},
        {"Baud96", "9600", Rate, "9600"},
        {"Baud192", "19200", Rate, "19200"},
        {"Baud384", "38400", Rate, "38400"},
        {"Baud576", "57600", Rate, "57600"},
        {"Baud24", "115200", Rate, "115200"},
        {"Baud230", "230400", Rate, "230400"},
        {"OddParity", "Odd", Parity, "O"},
        {"EvenParity", "Even", Parity, "E"},
        {"NoParity", "None", Parity, "N"},
        {"Data7", "7", Bits, "7"},
        {"Data8", "8", Bits, "8"},
        {"Stop2", "2", Stop, "2"},
        {"Stop1", "1", Stop, "1"},
        {"NoFlow", "None", Flow, "0"},
        {"XonFlow", "Xon/Xoff", Flow, "1"},
        {"Hardware", "Hardware", Flow, "2"},
    };
    for (const auto &row : rows) {
        auto *button = dialog->findChild<QRadioButton *>(QLatin1StringView(row.button));
        QVERIFY2(button, row.button);
        QCOMPARE(button->text(), QLatin1StringView(row.caption));
        // The expected list starts from the values just before the click, with only this row's
        // field replaced.
        QStringList expected = values();
        expected[row.field] = QLatin1StringView(row.value);
        click(dialog, row.button);
        QVERIFY2(button->isChecked(), row.button);
        // Only its own setting changes, at once.
        QCOMPARE(values(), expected);
    }
    // 17 rows: counting the radio buttons shows the table covers every one of them.
    QCOMPARE(dialog->findChildren<QRadioButton *>().size(), int(std::size(rows)));
}

void tst_ConfigScrn::cancelKeepsWhatClicksSet_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "Cancel";
    QTest::newRow("Escape key") << "Escape";
    QTest::newRow("close box") << "close";
}

void tst_ConfigScrn::cancelKeepsWhatClicksSet()
{
    QFETCH(QString, how);
    Window w;
    w.t.ports.portList = {QStringLiteral("COM1\tCommunications Port")};
    QPointer<ConfigScrn> dialog = w.openSettings();
    // One option click and one list choice are made before dismissing, so both kinds of change are
    // checked.
    click(dialog, "EvenParity");
    chooseEntry(avalPorts(dialog), 0);
    if (how == QLatin1String("Cancel"))
        click(dialog, "CancelButton");
    else if (how == QLatin1String("Escape"))
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        dialog->close();
    QVERIFY(deleted(dialog));
    // The parity click survives every way of dismissing the dialog, because clicks write straight
    // into the settings.
    QCOMPARE(w.t.terminal.lease().settings().Parity, Line::Parity::Even);
    QCOMPARE(w.t.terminal.lease().settings().IOPort, QStringLiteral("COM1"));
    // Not shown again until the next DispPort.
    QCOMPARE(w.curPort(), QStringLiteral("None"));
    // The mode string already carries the new parity.
    QVERIFY(w.t.terminal.lease().settings().ModeString().contains(QLatin1String("parity=E")));
}

void tst_ConfigScrn::tabGoesInReadingOrderFromThePortBox()
{
    Window w;
    // The main window is shown so the dialog can become the active window and take keyboard focus.
    w.window.show();
    ConfigScrn *dialog = w.openSettings();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    // It opens on the port box, which its label names and its mnemonic reaches.
    auto *label = dialog->findChild<QLabel *>(QStringLiteral("PortLabel"));
    QVERIFY(label);
    QCOMPARE(label->buddy(), avalPorts(dialog));
    QCOMPARE(label->text(), QStringLiteral("P&ort"));
    // Each frame is one stop, on its chosen option (the defaults: 19200 N 8 1, hardware).
    QStringList stops;
    // Nine stops: eight controls, then back to the port box, so the order wraps around. Each radio
    // group is one stop, on its checked button.
    for (int i = 0; i < 9; ++i) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        stops.append(focus->objectName());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QCOMPARE(stops, (QStringList{"AvalPorts", "Baud192", "NoParity", "Data8", "Stop1", "Hardware",
                                 "OKButton", "CancelButton", "AvalPorts"}));
}

void tst_ConfigScrn::captionsFitTheirControls()
{
    Window w;
    ConfigScrn *dialog = w.openSettings();
    // The design's 6345 x 3150 twips (423 x 210 pixels), grown in proportion where the
    // platform's font needs more room.
    QVERIFY(dialog->width() >= 423 && dialog->height() >= 210);
    // The ratio is exactly 1 at the design size: 423 × 3150 / (210 × 6345) = 1332450 / 1332450. A
    // drift of more than 2% fails the test.
    QVERIFY2(qAbs(dialog->width() * 3150.0 / (dialog->height() * 6345.0) - 1) < 0.02,
             qPrintable(QStringLiteral("%1 x %2").arg(dialog->width()).arg(dialog->height())));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Communication Settings"));
    // Every child widget is checked, including those without an object name.
    for (const QWidget *control : dialog->findChildren<QWidget *>())
        QVERIFY2(FitFont::captionFits(control), qPrintable(control->objectName()));
}

void tst_ConfigScrn::openingWhileMacroModeHoldsThePortClosesIt()
{
    Window w;
    // These four steps leave the port open and held while macro mode is on, which the QVERIFY
    // below confirms.
    w.t.terminal.lease().choosePort(QStringLiteral("COM1"));
    w.t.terminal.lease().preparePort();
    w.t.terminal.lease().hold();
    w.t.terminal.lease().enterMacroMode();
    QVERIFY(w.t.line().open);
    QPointer<ConfigScrn> dialog;
    // Runs while the message is being shown, so its checks see the state at that moment: the port
    // is still open and no dialog exists yet.
    w.t.op.onMessage = [&](const TestOperator::Shown &) {
        // The port is closed only after the box is dismissed, and before the dialog shows.
        QVERIFY(w.t.line().open);
        QVERIFY(!w.window.findChild<ConfigScrn *>());
    };
    dialog = w.openSettings();
    QVERIFY(dialog);
    // Exactly one message, with an OK button and no title.
    QCOMPARE(w.t.op.texts(), QStringList{"Closing Communication Port"});
    QCOMPARE(w.t.op.shown.first().buttons, Operator::Buttons::Ok);
    QVERIFY(w.t.op.shown.first().title.isEmpty());
    QVERIFY(!w.t.line().open);
    QVERIFY(!w.t.terminal.lease().held());
    // Opening the dialog releases the hold and closes the port but leaves macro mode on.
    QVERIFY(w.t.terminal.lease().macroMode());
    // Macro commands are dropped from now on.
    w.t.terminal.lease().Send_Info(QByteArray("\x1b@"), 2);
    QVERIFY(w.t.line().received.isEmpty());

    // Opening it with no port held says nothing.
    click(dialog, "CancelButton");
    QVERIFY(deleted(dialog));
    QVERIFY(w.openSettings());
    // The second opening adds no message, so the count stays at one.
    QCOMPARE(w.t.op.shown.size(), 1);
}

void tst_ConfigScrn::aSecondOpeningBringsTheSameDialogForward()
{
    Window w;
    w.t.ports.portList = {QStringLiteral("COM1")};
    ConfigScrn *first = w.openSettings();
    // The dialog is not modal, so the Port menu can still be used while it is open.
    QVERIFY(!first->isModal());
    avalPorts(first)->setEditText(QStringLiteral("typed"));
    // The list is changed between the two openings. The check below shows the old list is kept.
    w.t.ports.portList = {QStringLiteral("COM7")};
    ConfigScrn *second = w.openSettings();
    QCOMPARE(second, first);
    QCOMPARE(w.window.findChildren<ConfigScrn *>().size(), 1);
    // Not loaded again.
    QCOMPARE(avalPorts(second)->currentText(), QStringLiteral("typed"));
    QCOMPARE(items(avalPorts(second)), (QStringList{"COM1", ""}));
}

void tst_ConfigScrn::groupsAPortKindLacksAreGreyed_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("lineSettings");
    QTest::newRow("serial port") << "COM3" << true;
    // "None" is treated like a serial port: every group stays enabled.
    QTest::newRow("no port yet") << "None" << true;
    // /dev/null stands for a printer-class device: a character device that is no tty.
    QTest::newRow("raw device") << "/dev/null" << false;
    QTest::newRow("network printer") << "tcp://127.0.0.1:9100" << false;
}

void tst_ConfigScrn::groupsAPortKindLacksAreGreyed()
{
    QFETCH(QString, port);
    QFETCH(bool, lineSettings);
    Window w;
    w.t.terminal.lease().choosePort(port);
    ConfigScrn *dialog = w.openSettings();
    // The five option groups, looked up by name.
    const QStringList frames{"Frame1", "Frame2", "Frame3", "Frame4", "Frame5"};
    const auto enabledFrames = [dialog, &frames] {
        QStringList enabled;
        for (const QString &name : frames) {
            if (dialog->findChild<QWidget *>(name)->isEnabled())
                enabled.append(name);
        }
        return enabled;
    };
    QCOMPARE(enabledFrames(), lineSettings ? frames : QStringList());
    // Typing another kind of port follows at once; the settings themselves stay.
    QLineEdit *edit = avalPorts(dialog)->lineEdit();
    edit->clear();
    // Types the other kind of port, so the expected enabled groups flip.
    QTest::keyClicks(edit, lineSettings ? QStringLiteral("/dev/null") : QStringLiteral("ttyS0"));
    QCOMPARE(enabledFrames(), lineSettings ? QStringList() : frames);
    // 19200 is the default rate, still stored after the groups were greyed.
    QCOMPARE(w.t.terminal.lease().settings().BaudRate, 19200);
}

void tst_ConfigScrn::theListFollowsDevicesComingAndGoing()
{
    Window w;
    w.t.ports.portList = {QStringLiteral("ttyS0\tSerial port")};
    ConfigScrn *dialog = w.openSettings();
    QComboBox *box = avalPorts(dialog);
    QLineEdit *edit = box->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("typed"));
    // Calls directoryChanged synchronously on the child named DeviceWatcher, as if /dev had
    // changed, so the test does not wait on the filesystem.
    const auto devicesChanged = [dialog] {
        auto *watcher = dialog->findChild<QObject *>(QStringLiteral("DeviceWatcher"));
        QVERIFY(watcher);
        QMetaObject::invokeMethod(watcher, "directoryChanged", Qt::DirectConnection,
                                  Q_ARG(QString, QStringLiteral("/dev")));
    };
    w.t.ports.portList = {QStringLiteral("ttyS0\tSerial port"),
                          QStringLiteral("/dev/usb/lp0\tprinter-class: Acme RP-80")};
    devicesChanged();
    QCOMPARE(items(box), (QStringList{"ttyS0    Serial port",
                                      "/dev/usb/lp0    printer-class: Acme RP-80", ""}));
    // What the operator typed stays, and typing is no choice.
    QCOMPARE(box->currentText(), QStringLiteral("typed"));
    QCOMPARE(w.t.terminal.lease().settings().IOPort, QStringLiteral("None"));
    w.t.ports.portList = {};
    devicesChanged();
    // An empty port list leaves only the empty entry.
    QCOMPARE(items(box), QStringList{QString()});
    QCOMPARE(box->currentText(), QStringLiteral("typed"));
}

void tst_ConfigScrn::aRawDeviceShowsItsKindInPlaceOfLineSettings_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("curPort");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("breakEnabled");
    // The line text comes from the default settings: 19200 baud, 8 data bits, no parity, 1 stop
    // bit, hardware flow.
    QTest::newRow("serial port") << "ttyS0"
                                 << "ttyS0 19200"
                                 << "19200 8-N-1, hardware flow" << true;
    // A network address that cannot be used has no line settings either.
    QTest::newRow("unusable network address") << "tcp://printer7:99999"
                                              << "tcp://printer7:99999"
                                              << "network, raw TCP" << false;
    // /dev/null stands for a printer-class device: a character device that is no tty.
    QTest::newRow("raw device") << "/dev/null"
                                << "/dev/null"
                                << "printer-class device, raw" << false;
}

void tst_ConfigScrn::aRawDeviceShowsItsKindInPlaceOfLineSettings()
{
    QFETCH(QString, port);
    QFETCH(QString, curPort);
    QFETCH(QString, line);
    QFETCH(bool, breakEnabled);
    Window w;
    w.t.terminal.lease().choosePort(port);
    w.t.terminal.DispPort();
    QCOMPARE(w.curPort(), curPort);
    QCOMPARE(w.breakEnabled(), breakEnabled);
    // The state reads closed because no step here opens the port.
    QCOMPARE(w.t.terminal.lease().statusLine(),
             QStringLiteral("Port: %1    Line: %2    State: closed").arg(port, line));
}

QTEST_MAIN(tst_ConfigScrn)
#include "tst_configscrn.moc"
