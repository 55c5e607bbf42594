/*
 * Checks the port list that PortLister builds from a fixture root, and the identity that finds a
 * listed port's device again. Also checks the list POSPrinter offers through SystemPorts, which
 * adds the virtual printer and remembered network ports after the real ones. Remembered network
 * ports live in a per-user QSettings store that lasts between runs, so init empties it before each
 * test. Opening a network port with SystemPorts::create moves it to the front of that store,
 * unless remembering is switched off.
 */
#include "link/POSPrinter.h"
#include "link/PortLister.h"
#include "link/SystemPorts.h"

#include <QSettings>
#include <QTest>

namespace {
// Same fixture root as the port-kind tests, so listings never read the host.
const QString Root = QStringLiteral(TEST_DATA_DIR "/ports/root");
// Stable by-id name of the fixture's USB-serial adapter, used both as that port's expected
// identity and as a lookup key.
const QString ById =
    QStringLiteral("/dev/serial/by-id/usb-Bridgeworks_Serial_Bridge_BW123456-if00-port0");
} // namespace

// The port list read from a fixture of /sys and /dev: a plain serial port, a USB-serial
// adapter with a serial number and a stable name, a printer-class device with a device ID,
// and entries that are no ports (a virtual console, a serial port without a UART).
class tst_PortLister : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void listsWhatEachPortIs();
    void theDialogListEndsWithTheVirtualAndNetworkPrinters();
    void portsThatRememberNothingLeaveTheUsedListAlone();
    void anIdentityFindsTheDeviceOnItsPath_data();
    void anIdentityFindsTheDeviceOnItsPath();
    void aPortTextCarriesItsIdentity_data();
    void aPortTextCarriesItsIdentity();
};

// Each test starts with no network printer used before: the store outlives a run of the suite.
void tst_PortLister::init()
{
    // The temporary QSettings is cleared, and its change is written out when it is destroyed at
    // the end of the statement.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Terminal"),
              QStringLiteral("NetworkPorts"))
        .clear();
}

void tst_PortLister::listsWhatEachPortIs()
{
    // Only three entries are expected: the fixture's virtual console and its serial port without a
    // UART are left out.
    const QList<ListedPort> ports = PortLister(Root).ports();
    QStringList names;
    for (const ListedPort &port : ports)
        names.append(port.name);
    QCOMPARE(names, (QStringList{"ttyS0", "ttyUSB0", "/dev/usb/lp0"}));

    // The adapter has a stable name, so that name is its identity.
    const ListedPort &adapter = ports.at(1);
    QCOMPARE(adapter.path, QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(adapter.kind, PortKind::Serial);
    QCOMPARE(adapter.description, QStringLiteral("Serial Bridge"));
    QCOMPARE(adapter.maker, QStringLiteral("Bridgeworks"));
    QCOMPARE(adapter.serialNumber, QStringLiteral("BW123456"));
    QCOMPARE(adapter.stableName, ById);
    QCOMPARE(adapter.identity(), ById);

    // The printer has no stable name, so its identity is "USB serial " followed by its serial
    // number.
    const ListedPort &printer = ports.at(2);
    QCOMPARE(printer.path, QStringLiteral("/dev/usb/lp0"));
    QCOMPARE(printer.kind, PortKind::PrinterClass);
    QCOMPARE(printer.deviceId, QStringLiteral("Acme RP-80"));
    QCOMPARE(printer.serialNumber, QStringLiteral("RP80-0042"));
    QCOMPARE(printer.identity(), QStringLiteral("USB serial RP80-0042"));

    // A port with neither a stable name nor a serial number has an empty identity; entry() joins
    // name and description with a tab.
    QCOMPARE(ports.at(0).identity(), QString());
    QCOMPARE(ports.at(0).entry(), QStringLiteral("ttyS0\tSerial port"));
}

void tst_PortLister::theDialogListEndsWithTheVirtualAndNetworkPrinters()
{
    SystemPorts::rememberNetworkPort(QStringLiteral("tcp://10.0.0.7:9100"));
    SystemPorts::rememberNetworkPort(QStringLiteral("tcp://10.0.0.8"));
    SystemPorts::rememberNetworkPort(QStringLiteral("tcp://10.0.0.7:9100"));
    SystemPorts ports(Root);
    POSPrinter printer(ports);
    QStringList names;
    // PortName returns an empty string past the last entry, which ends the loop; section keeps the
    // text before the first tab.
    for (qint32 i = 0; !printer.PortName(i).isEmpty(); ++i)
        names.append(printer.PortName(i).section(QLatin1Char('\t'), 0, 0));
    QCOMPARE(names, (QStringList{"ttyS0", "ttyUSB0", "/dev/usb/lp0", "SIM", "tcp://10.0.0.7:9100",
                                 "tcp://10.0.0.8"}));
    // Opening a network port is using it: it comes first.
    QString port = QStringLiteral("tcp://10.0.0.8");
    ports.create(port);
    QCOMPARE(SystemPorts::networkPorts().constFirst(), port);
}

void tst_PortLister::portsThatRememberNothingLeaveTheUsedListAlone()
{
    const QString used = QStringLiteral("tcp://10.0.0.9");
    SystemPorts::rememberNetworkPort(used);
    SystemPorts ports(Root);
    // With remembering off, create still succeeds, but the store is left as it was: the earlier
    // port stays first and the new one is absent.
    ports.setRemembersNetworkPorts(false);
    QVERIFY(ports.create(QStringLiteral("tcp://10.0.0.10")));
    QCOMPARE(SystemPorts::networkPorts().constFirst(), used);
    QVERIFY(!SystemPorts::networkPorts().contains(QStringLiteral("tcp://10.0.0.10")));
}

void tst_PortLister::anIdentityFindsTheDeviceOnItsPath_data()
{
    QTest::addColumn<QString>("identity");
    QTest::addColumn<QString>("path");
    // A stable name resolves to the device it currently links to.
    QTest::newRow("stable name") << ById << "/dev/ttyUSB0";
    QTest::newRow("USB serial number of a printer") << "USB serial RP80-0042"
                                                    << "/dev/usb/lp0";
    QTest::newRow("USB serial number of an adapter") << "USB serial BW123456"
                                                     << "/dev/ttyUSB0";
    // Identities of nothing plugged in give no path, which value_or turns into an empty string for
    // the comparison.
    QTest::newRow("a serial number not plugged in") << "USB serial NOPE"
                                                    << "";
    QTest::newRow("a stable name not plugged in") << "/dev/serial/by-id/usb-Gone_Printer-if00"
                                                  << "";
}

void tst_PortLister::anIdentityFindsTheDeviceOnItsPath()
{
    QFETCH(QString, identity);
    QFETCH(QString, path);
    const std::optional<QString> found = PortLister(Root).pathOf(identity);
    QCOMPARE(found.value_or(QString()), path);
}

void tst_PortLister::aPortTextCarriesItsIdentity_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("identity");
    QTest::newRow("list entry with a stable name, tabs become blanks")
        << "ttyUSB0    Serial Bridge - Bridgeworks, serial BW123456    " + ById << ById;
    QTest::newRow("printer entry with its serial number")
        << "/dev/usb/lp0\tprinter-class: Acme RP-80, serial RP80-0042\tUSB serial RP80-0042"
        << "USB serial RP80-0042";
    // An entry with only a name and a description carries no identity.
    QTest::newRow("entry without one") << "ttyS0\tSerial port"
                                       << "";
    QTest::newRow("a bare name") << "COM1"
                                 << "";
    // Text of the same shape as a serial-number identity, standing alone, must give an empty
    // result.
    QTest::newRow("a description that only looks like one") << "USB serial 7"
                                                            << "";
}

void tst_PortLister::aPortTextCarriesItsIdentity()
{
    QFETCH(QString, text);
    QFETCH(QString, identity);
    QCOMPARE(PortLister::identityIn(text), identity);
}

QTEST_GUILESS_MAIN(tst_PortLister)
#include "tst_portlister.moc"
