/*
 * Table-driven checks of port classification and printer-class parsing. PortKinds::kindOf turns a
 * port name into a PortKind. isTtyDevice answers from a device's major and minor numbers, read
 * under a fixture root. traits gives what each kind supports. PrinterClass turns a device ID into
 * maker, model and serial, and a status byte into fault text. Each _data slot fills rows that its
 * partner slot reads with QFETCH; the only shared state is the Root path.
 */
#include "link/PortKind.h"
#include "link/PrinterClass.h"
#include "support/PtyMaster.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Fixture tree used in place of the system root; TEST_DATA_DIR is joined to the literal by
// string-literal concatenation.
const QString Root = QStringLiteral(TEST_DATA_DIR "/ports/root");
}

// What kind of port a name reaches, and what a printer-class device says about itself.
class tst_PortKinds : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aNameGivesItsKind_data();
    void aNameGivesItsKind();
    void sysfsTellsATtyFromAPrinter_data();
    void sysfsTellsATtyFromAPrinter();
    void onlySerialKindsHaveLineSettingsAndBreak();
    void deviceIdGivesMakerAndModel_data();
    void deviceIdGivesMakerAndModel();
    void statusNamesThePrintersFault_data();
    void statusNamesThePrintersFault();
};

void tst_PortKinds::aNameGivesItsKind_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<PortKind>("kind");
    QTest::newRow("None") << "None" << PortKind::None;
    // An empty name counts the same as the literal None.
    QTest::newRow("empty") << "" << PortKind::None;
    QTest::newRow("SIM") << "SIM" << PortKind::Sim;
    // A dialog list entry, with blanks and a description after the name, is classed by its leading
    // name.
    QTest::newRow("SIM list entry") << "SIM    Virtual Corvane printer" << PortKind::Sim;
    QTest::newRow("tcp://") << "tcp://printer7" << PortKind::Network;
    // A host and port with no scheme is still a network port.
    QTest::newRow("host and port") << "192.168.1.50:9100" << PortKind::Network;
    // A bare tty name without /dev/ is classed serial, and so is a COM name on the next row.
    QTest::newRow("short tty name") << "ttyUSB0" << PortKind::Serial;
    QTest::newRow("COM name") << "COM1" << PortKind::Serial;
    QTest::newRow("stable serial name")
        << "/dev/serial/by-id/usb-Bridgeworks_Serial_Bridge_BW123456-if00-port0"
        << PortKind::Serial;
    // aNameGivesItsKind swaps the names PTY, LINK and FILE for a pseudo-terminal's path, a symlink
    // to it, and a regular file in a temporary folder.
    QTest::newRow("pseudo-terminal") << "PTY" << PortKind::Serial;
    // The link is followed, so it classes like the pseudo-terminal it points at.
    QTest::newRow("link to a pseudo-terminal") << "LINK" << PortKind::Serial;
    // A character device that is not a tty is opened raw.
    QTest::newRow("/dev/null") << "/dev/null" << PortKind::PrinterClass;
    // A regular file is not a character device, so it does not get the raw kind and is expected as
    // Serial.
    QTest::newRow("a plain file") << "FILE" << PortKind::Serial;
    // A path that does not exist is expected as Serial, like the plain file.
    QTest::newRow("missing device") << "/dev/usb/lp97" << PortKind::Serial;
}

void tst_PortKinds::aNameGivesItsKind()
{
    QFETCH(QString, name);
    QFETCH(PortKind, kind);
    // Made fresh for each row, so paths differ between rows; only kinds are compared.
    PtyMaster pty;
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("printer"));
    // The LINK row means nothing without the symlink, so failing to make it fails the row.
    QVERIFY(QFile::link(pty.path(), link));
    const QString file = dir.filePath(QStringLiteral("file"));
    // Opening for writing creates the empty file; the QFile object is destroyed, closing it, at
    // the end of the statement.
    QFile(file).open(QIODevice::WriteOnly);
    if (name == QLatin1String("PTY"))
        name = pty.path();
    else if (name == QLatin1String("LINK"))
        name = link;
    else if (name == QLatin1String("FILE"))
        name = file;
    QCOMPARE(PortKinds::kindOf(name), kind);
}

void tst_PortKinds::sysfsTellsATtyFromAPrinter_data()
{
    QTest::addColumn<unsigned>("major");
    QTest::addColumn<unsigned>("minor");
    // Three outcomes: true for a tty, false for a device known not to be one, empty when nothing
    // can be told.
    QTest::addColumn<std::optional<bool>>("tty");
    QTest::newRow("USB printer-class") << 180u << 0u << std::optional<bool>(false);
    QTest::newRow("USB serial adapter") << 188u << 0u << std::optional<bool>(true);
    // With no sysfs entry, a pseudo-terminal's major still gives true, while the unknown pair on
    // the next row gives an empty optional.
    QTest::newRow("pseudo-terminal, not in sysfs") << 136u << 3u << std::optional<bool>(true);
    QTest::newRow("unknown, not in sysfs") << 10u << 200u << std::optional<bool>();
}

void tst_PortKinds::sysfsTellsATtyFromAPrinter()
{
    QFETCH(unsigned, major);
    QFETCH(unsigned, minor);
    QFETCH(std::optional<bool>, tty);
    // Root is passed so the lookup reads the fixture, never the host's /sys.
    QCOMPARE(PortKinds::isTtyDevice(major, minor, Root), tty);
}

void tst_PortKinds::onlySerialKindsHaveLineSettingsAndBreak()
{
    for (PortKind kind : {PortKind::Network, PortKind::PrinterClass}) {
        QVERIFY(!PortKinds::traits(kind).lineSettings);
        QVERIFY(!PortKinds::traits(kind).flowControl);
        // lineText is dereferenced here, so these kinds must supply it, and what it points at must
        // be non-zero.
        QVERIFY(*PortKinds::traits(kind).lineText);
    }
    // Break differs between the kinds: a printer-class device refuses it, while a serial line
    // holds it.
    QCOMPARE(PortKinds::traits(PortKind::PrinterClass).breaks, BreakSupport::Refused);
    QCOMPARE(PortKinds::traits(PortKind::Serial).breaks, BreakSupport::Holds);
    // Settings chosen while no port (or the virtual printer) is set stay for the next one.
    for (PortKind kind : {PortKind::None, PortKind::Sim, PortKind::Serial})
        QVERIFY(PortKinds::traits(kind).lineSettings && PortKinds::traits(kind).flowControl);
}

void tst_PortKinds::deviceIdGivesMakerAndModel_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("serial");
    // With no serial-number key, the serial comes back empty.
    QTest::newRow("short keys") << QByteArray("MFG:Acme;MDL:RP-80;CMD:RAW;") << "Acme RP-80"
                                << "";
    // Long key names in any case are accepted, and the blanks around Acme are trimmed, so the text
    // equals the short-key row.
    QTest::newRow("long keys, any case, blanks")
        << QByteArray("manufacturer: Acme ;Model:RP-80;SerialNumber:X1;") << "Acme RP-80"
        << "X1";
    // The explicit length 27 keeps the leading zero byte, where a C-string constructor would stop.
    QTest::newRow("with the kernel's length prefix")
        << QByteArray("\x00\x1bMFG:Acme;MDL:RP-80;SN:42;", 27) << "Acme RP-80"
        << "42";
    // A model that already starts with the maker is not prefixed again: Acme plus Acme RP-80 gives
    // Acme RP-80.
    QTest::newRow("model that names its maker")
        << QByteArray("MFG:Acme;MDL:Acme RP-80;") << "Acme RP-80"
        << "";
    QTest::newRow("maker only") << QByteArray("MFG:Acme;") << "Acme"
                                << "";
    // Empty input, and input with no key:value pair on the next row, both give empty text and an
    // empty serial.
    QTest::newRow("nothing") << QByteArray() << ""
                             << "";
    QTest::newRow("no keys") << QByteArray("garbage without colons;;") << ""
                             << "";
}

void tst_PortKinds::deviceIdGivesMakerAndModel()
{
    QFETCH(QByteArray, id);
    QFETCH(QString, text);
    QFETCH(QString, serial);
    const PrinterClass::DeviceId parsed = PrinterClass::parseDeviceId(id);
    QCOMPARE(parsed.text(), text);
    QCOMPARE(parsed.serialNumber, serial);
}

void tst_PortKinds::statusNamesThePrintersFault_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("fault");
    // Selected (0x10) and not-error (0x08) set: a printer with nothing to say.
    QTest::newRow("ready") << 0x18 << "";
    // 0x98 is ready (0x18) plus 0x80; being busy is no fault, so the text stays empty.
    QTest::newRow("ready and busy") << 0x98 << "";
    // 0x38 is ready (0x18) plus 0x20, and that bit alone names paper out.
    QTest::newRow("paper out") << 0x38 << "paper out";
    // 0x08 lacks the selected bit, so the printer is offline.
    QTest::newRow("offline") << 0x08 << "offline";
    // 0x10 lacks the not-error bit, so the fault is error.
    QTest::newRow("error") << 0x10 << "error";
    // 0x20 has paper out set and both ready bits clear, so all three faults appear, joined by
    // comma and blank in this order.
    QTest::newRow("paper out, offline, error") << 0x20 << "paper out, offline, error";
}

void tst_PortKinds::statusNamesThePrintersFault()
{
    QFETCH(int, status);
    QFETCH(QString, fault);
    QCOMPARE(PrinterClass::faultOf(status), fault);
}

// Runs the slots with a QCoreApplication only; no GUI is needed.
QTEST_GUILESS_MAIN(tst_PortKinds)
#include "tst_portkinds.moc"
