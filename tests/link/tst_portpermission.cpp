/*
 * Checks the messages shown when a device cannot be opened. PortPermission reads a device file's
 * owning group and turns it into advice on joining that group. For root or an unknown group, it
 * points to a udev rule, or to the usual group of the port's kind when a kind is given. For a busy
 * device, it names the processes found holding it under a fixture root. It adds queue advice when
 * one of them is a printing system.
 */
#include "link/PortPermission.h"

#include <QFileInfo>
#include <QTest>

namespace {
// Fixture file whose group depends on the checkout, so the tests read its group at run time
// instead of naming one.
const QString Fixture = QStringLiteral(TEST_DATA_DIR "/ports/ttyFixture");
}

// The advice for a serial device the user may not open.
class tst_PortPermission : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void groupIsReadFromTheDeviceFile();
    void adviceNamesTheGroupToJoin_data();
    void adviceNamesTheGroupToJoin();
    void adviceForADeviceReadsItsGroup();
    void aDeviceWithoutAGroupNamesTheUsualOneOfItsKind_data();
    void aDeviceWithoutAGroupNamesTheUsualOneOfItsKind();
    void aBusyDeviceNamesWhoHoldsIt_data();
    void aBusyDeviceNamesWhoHoldsIt();
};

void tst_PortPermission::groupIsReadFromTheDeviceFile()
{
    const QString group = QFileInfo(Fixture).group();
    // An empty group would let the comparison pass on nothing, so it is ruled out first.
    QVERIFY(!group.isEmpty());
    QCOMPARE(PortPermission::deviceGroup(Fixture), std::optional<QString>(group));
    // A missing file gives nullopt, not an empty string.
    QCOMPARE(PortPermission::deviceGroup(Fixture + QStringLiteral(".missing")), std::nullopt);
}

void tst_PortPermission::adviceNamesTheGroupToJoin_data()
{
    QTest::addColumn<std::optional<QString>>("group");
    QTest::addColumn<QString>("command");
    QTest::newRow("dialout") << std::optional<QString>(QStringLiteral("dialout"))
                             << "sudo usermod -aG dialout $USER";
    QTest::newRow("another group")
        << std::optional<QString>(QStringLiteral("uucp")) << "sudo usermod -aG uucp $USER";
    // Joining root's group is never the answer, nor a group that cannot be named.
    QTest::newRow("root") << std::optional<QString>(QStringLiteral("root")) << QString();
    QTest::newRow("unknown group") << std::optional<QString>() << QString();
}

void tst_PortPermission::adviceNamesTheGroupToJoin()
{
    QFETCH(std::optional<QString>, group);
    QFETCH(QString, command);
    // Every advice opens with the device path, whether or not a group can be named.
    const QString advice = PortPermission::advice(QStringLiteral("/dev/ttyUSB0"), group);
    QVERIFY2(advice.startsWith(QLatin1String("permission denied on /dev/ttyUSB0: ")),
             qPrintable(advice));
    // With no group to join, the advice must not suggest usermod and points to a udev rule
    // instead.
    if (command.isEmpty()) {
        QVERIFY2(!advice.contains(QLatin1String("usermod")), qPrintable(advice));
        QVERIFY2(advice.contains(QLatin1String("udev rule")), qPrintable(advice));
    } else {
        // With a group, the advice quotes its name, gives the usermod command, and says a new
        // login is needed.
        QVERIFY2(advice.contains(QStringLiteral("group \"%1\"").arg(*group)), qPrintable(advice));
        QVERIFY2(advice.contains(command), qPrintable(advice));
        QVERIFY2(advice.contains(QLatin1String("log in again")), qPrintable(advice));
    }
}

void tst_PortPermission::adviceForADeviceReadsItsGroup()
{
    // adviceFor equals advice with the group read from the file itself.
    QCOMPARE(PortPermission::adviceFor(Fixture),
             PortPermission::advice(Fixture, QFileInfo(Fixture).group()));
}

void tst_PortPermission::aDeviceWithoutAGroupNamesTheUsualOneOfItsKind_data()
{
    QTest::addColumn<PortKind>("kind");
    QTest::addColumn<QString>("group");
    QTest::newRow("tty") << PortKind::Serial << "dialout";
    QTest::newRow("printer-class") << PortKind::PrinterClass << "lp";
}

void tst_PortPermission::aDeviceWithoutAGroupNamesTheUsualOneOfItsKind()
{
    QFETCH(PortKind, kind);
    QFETCH(QString, group);
    // The path is the same in both rows, so only the kind picks the group offered: dialout for a
    // tty, lp for a printer-class device.
    const QString advice =
        PortPermission::advice(QStringLiteral("/dev/usb/lp0"), QStringLiteral("root"), kind);
    QVERIFY2(advice.contains(QStringLiteral("a group such as %1,").arg(group)), qPrintable(advice));
    // usualGroup gives the same group the advice text names.
    QCOMPARE(PortPermission::usualGroup(kind), group);
}

void tst_PortPermission::aBusyDeviceNamesWhoHoldsIt_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<PortKind>("kind");
    QTest::addColumn<QString>("advice");
    // Each row fills %1 with its own device path.
    const QString busy = QStringLiteral("the device %1 is busy: another program has it open");
    // When a holder is a printing system, the advice is about its print queue rather than about
    // closing a program.
    QTest::newRow("printer held by a printing system's backend")
        << "/dev/usb/lp0" << PortKind::PrinterClass
        << busy.arg("/dev/usb/lp0") +
               " (usb (process 4242)); a printing system (cupsd, usb) is running and holds a "
               "printer it has a queue for: disable that queue, or remove the printer from "
               "it, and try again";
    // A holder is shown as its name and process id, taken from the fixture's process entries.
    QTest::newRow("tty held by a shell")
        << "/dev/ttyS0" << PortKind::Serial
        << busy.arg("/dev/ttyS0") + " (bash (process 100)); close that program and try again";
    // When no holder is found, the parenthesis is left out but the close hint stays.
    QTest::newRow("holder not seen")
        << "/dev/ttyUSB0" << PortKind::Serial
        << busy.arg("/dev/ttyUSB0") + "; close that program and try again";
}

void tst_PortPermission::aBusyDeviceNamesWhoHoldsIt()
{
    QFETCH(QString, device);
    QFETCH(PortKind, kind);
    QFETCH(QString, advice);
    const QString root = QStringLiteral(TEST_DATA_DIR "/ports/root");
    // The order of the printing-system names is not fixed, hence the sort before comparing.
    QStringList printing = PortPermission::printingSystems(root);
    printing.sort();
    QCOMPARE(printing, (QStringList{"cupsd", "usb"}));
    QCOMPARE(
        PortPermission::busyAdvice(device, kind, PortPermission::holdersOf(device, root), printing),
        advice);
}

QTEST_GUILESS_MAIN(tst_PortPermission)
#include "tst_portpermission.moc"
