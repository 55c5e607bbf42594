/*
 * Runs each device port kind, serial and raw, against a pseudo-terminal whose master end the test
 * plays through m_pty. Writing to m_pty is data the port reads, and reading from it returns what
 * the port wrote. Draining it frees a full line, and closing it hangs the line up. init makes a
 * fresh pseudo-terminal before every test and skips when none is available. backendOf picks the
 * kind, and KindPorts hands that same backend to POSPrinter for the tests that go through
 * printer-level calls such as OpenPort, ReadData and SetBreak.
 */
#include "link/POSPrinter.h"
#include "link/RawDeviceBackend.h"
#include "link/LineTiming.h"
#include "link/SerialBackend.h"
#include "support/PtyMaster.h"

#include <QDeadlineTimer>
#include <QTest>

#include <memory>

namespace {

// The mode every open uses unless a test passes its own.
const QString defaultMode = QStringLiteral("baud=19200 parity=N data=8 stop=1");

// Any kind other than "raw" gives a serial backend.
std::unique_ptr<PortBackend> backendOf(const QString &kind, const QString &path)
{
    if (kind == QLatin1String("raw"))
        return std::make_unique<RawDeviceBackend>(path);
    return std::make_unique<SerialBackend>(path);
}

// Hands the printer-port control one kind of backend for the test's pseudo-terminal.
class KindPorts : public PortProvider
{
public:
    KindPorts(QString kind, QString path)
        : m_kind(std::move(kind))
        , m_path(std::move(path))
    {
    }
    // The requested name is ignored: each call makes a new backend on the test's path.
    std::unique_ptr<PortBackend> create(const QString &) override
    {
        return backendOf(m_kind, m_path);
    }
    QStringList ports() override { return {}; }

private:
    QString m_kind;
    QString m_path;
};

// One row per kind of device port; every case holds for both.
void addKinds()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("serial line") << "serial";
    QTest::newRow("raw device") << "raw";
}

} // namespace

// The serial and the raw device kinds of port against a pseudo-terminal whose far end the
// test plays: the raw kind opens it as a plain device, with no terminal calls.
class tst_DeviceKinds : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void bytesTravelBothWays_data() { addKinds(); }
    void bytesTravelBothWays();
    void aLongFirstWaitLooksForAStopBetweenSlices_data() { addKinds(); }
    void aLongFirstWaitLooksForAStopBetweenSlices();
    void aStalledLineTakesPartThenNothingThenResumes_data() { addKinds(); }
    void aStalledLineTakesPartThenNothingThenResumes();
    void aHangUpLosesTheDeviceOnce_data();
    void aHangUpLosesTheDeviceOnce();
    void closeAndReopenKeepTheLineUsable_data() { addKinds(); }
    void closeAndReopenKeepTheLineUsable();
    void onlyTheSerialKindShapesTheLineAndTakesBreak_data();
    void onlyTheSerialKindShapesTheLineAndTakesBreak();
    void aMissingRawDeviceSaysSo();

private:
    std::unique_ptr<PtyMaster> m_pty;
};

void tst_DeviceKinds::init()
{
    m_pty = std::make_unique<PtyMaster>();
    if (!m_pty->isValid())
        QSKIP("no pseudo-terminal available");
}

void tst_DeviceKinds::bytesTravelBothWays()
{
    QFETCH(QString, kind);
    // Nine bytes, including NUL, the XON and XOFF codes, 0xff, ESC, CR, LF and DEL. The explicit
    // length keeps the leading NUL from ending the array.
    const QByteArray bytes("\x00\x11\x13\xff\x1b@\r\n\x7f", 9);
    const auto port = backendOf(kind, m_pty->path());
    QVERIFY(port->open(defaultMode));
    // Flow control is off, so the XON and XOFF bytes travel as ordinary data.
    port->setFlowControl(0);
    // Nothing has been sent yet, so this read returns empty.
    QCOMPARE(port->read(1, 10, 10), QByteArray());

    QCOMPARE(port->write(bytes), bytes.size());
    QCOMPARE(m_pty->read(bytes.size()), bytes);

    QVERIFY(m_pty->write(bytes));
    QByteArray got;
    const QDeadlineTimer deadline(5000);
    // A single read may return only part of the data, so the loop asks for the rest until all nine
    // bytes arrive or 5 seconds pass.
    while (got.size() < bytes.size() && !deadline.hasExpired())
        got += port->read(int(bytes.size() - got.size()), 1000, 100);
    QCOMPARE(got, bytes);
    // A quiet line answers nothing, at once.
    QCOMPARE(port->read(1, 0, 0), QByteArray());
    QVERIFY(port->isOpen());
    QVERIFY(!port->lost());
}

void tst_DeviceKinds::aLongFirstWaitLooksForAStopBetweenSlices()
{
    QFETCH(QString, kind);
    KindPorts ports(kind, m_pty->path());
    POSPrinter printer(ports);
    QString name = m_pty->path();
    QVERIFY(printer.OpenPort(name, defaultMode));
    // 300 ms in 50 ms slices: a byte comes at the second look, a stop at the fourth.
    int looked = 0;
    printer.setStopCheck([&] {
        if (++looked == 2)
            m_pty->write("A");
        return looked == 4;
    });
    // Six slices of LineTiming::WaitSliceMs. The first read sees nothing at look 1, then the byte
    // written at look 2, and returns "A".
    printer.SetTimeouts(6 * LineTiming::WaitSliceMs, 0);
    QCOMPARE(printer.ReadData(1), QByteArray("A"));
    QCOMPARE(looked, 2);
    looked = 2;
    // Looks 3 and 4 find no data. The stop at look 4 ends the wait early with nothing read.
    QCOMPARE(printer.ReadData(1), QByteArray());
    QCOMPARE(looked, 4);
    // A stop ends the read but leaves the port open.
    QVERIFY(printer.isOpen());
}

void tst_DeviceKinds::aStalledLineTakesPartThenNothingThenResumes()
{
    QFETCH(QString, kind);
    const auto port = backendOf(kind, m_pty->path());
    QVERIFY(port->open(defaultMode));
    port->setFlowControl(0);
    // 1 MiB is more than the line takes at once, so the first write takes only part of it.
    const QByteArray big(1024 * 1024, 'x');
    const qint64 taken = port->write(big);
    QVERIFY(taken > 0);
    QVERIFY(taken < big.size());
    // Keeps writing until a write takes nothing, so the line is full.
    for (qint64 n = port->write(big); n > 0; n = port->write(big)) {
    }
    // A full line takes 0 bytes without closing the port or marking it lost.
    QCOMPARE(port->write("full"), 0);
    QVERIFY(port->isOpen());
    QVERIFY(!port->lost());

    const QDeadlineTimer deadline(5000);
    qint64 again = 0;
    // Drains the far end and retries until the port takes bytes again, giving up after 5 seconds.
    while (again == 0 && !deadline.hasExpired()) {
        m_pty->drain();
        again = port->write("go");
    }
    QCOMPARE(again, 2);
}

void tst_DeviceKinds::aHangUpLosesTheDeviceOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("noticedBy");
    // Four rows: each kind, with the hang-up noticed by a write or by a read.
    for (const char *kind : {"serial", "raw"}) {
        for (const char *by : {"write", "read"})
            QTest::addRow("%s, by a %s", kind, by) << kind << by;
    }
}

void tst_DeviceKinds::aHangUpLosesTheDeviceOnce()
{
    QFETCH(QString, kind);
    QFETCH(QString, noticedBy);
    const auto port = backendOf(kind, m_pty->path());
    QVERIFY(port->open(defaultMode));
    port->setFlowControl(0);
    QVERIFY(m_pty->write("last"));
    // The answer sent before the hang-up is still read.
    QCOMPARE(port->read(4, 1000, 100), QByteArray("last"));
    // Closing the master end hangs up the line.
    m_pty->close();

    if (noticedBy == QLatin1String("write"))
        QCOMPARE(port->write("lost"), 0);
    else
        QCOMPARE(port->read(1, 1000, 100), QByteArray());
    QVERIFY(!port->isOpen());
    QVERIFY(port->lost());
    QVERIFY2(port->errorText().contains(QLatin1String("disconnected")),
             qPrintable(port->errorText()));
    // Once lost, the port stays lost: writes take nothing, reads give nothing and open fails.
    QCOMPARE(port->write("later"), 0);
    QCOMPARE(port->read(1, 10, 10), QByteArray());
    QVERIFY(!port->open(defaultMode));
}

void tst_DeviceKinds::closeAndReopenKeepTheLineUsable()
{
    QFETCH(QString, kind);
    const auto port = backendOf(kind, m_pty->path());
    QVERIFY(port->open(defaultMode));
    // Opening an open port is harmless and keeps it.
    QVERIFY(port->open(defaultMode));
    // A second close is harmless.
    port->close();
    port->close();
    QVERIFY(!port->isOpen());
    QVERIFY(!port->lost());
    // Writing to a closed port takes nothing, yet the port is not marked lost.
    QCOMPARE(port->write("shut"), 0);
    QVERIFY(port->open(defaultMode));
    QCOMPARE(port->write("open"), 4);
    QCOMPARE(m_pty->read(4), QByteArray("open"));
}

void tst_DeviceKinds::onlyTheSerialKindShapesTheLineAndTakesBreak_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("serial");
    QTest::newRow("serial line") << "serial" << true;
    QTest::newRow("raw device") << "raw" << false;
}

void tst_DeviceKinds::onlyTheSerialKindShapesTheLineAndTakesBreak()
{
    QFETCH(QString, kind);
    QFETCH(bool, serial);
    // The pseudo-terminal's line settings are saved before opening, for comparison afterwards.
    const termios before = m_pty->lineSettings();
    KindPorts ports(kind, m_pty->path());
    POSPrinter printer(ports);
    QStringList notices;
    printer.setNoticeHandler([&notices](const QString &text) { notices.append(text); });
    QString name = m_pty->path();
    QVERIFY(printer.OpenPort(name, QStringLiteral("baud=9600 parity=E data=7 stop=2")));
    printer.SetFlowControl(1);
    const termios after = m_pty->lineSettings();
    // Only the control and input flags are compared.
    const bool shaped = before.c_cflag != after.c_cflag || before.c_iflag != after.c_iflag;
    QCOMPARE(shaped, serial);

    // SetBreak returns 1 on the serial kind and 0 on the raw kind. Each raw call adds one notice,
    // so two calls give two notices.
    QCOMPARE(printer.SetBreak(1, QStringLiteral(" ")), qint16(serial ? 1 : 0));
    QCOMPARE(printer.SetBreak(2, QStringLiteral(" ")), qint16(serial ? 1 : 0));
    if (serial) {
        QVERIFY(notices.isEmpty());
    } else {
        QCOMPARE(notices.size(), 2);
        QVERIFY2(notices.first().contains(QLatin1String("has no Break: none was sent")),
                 qPrintable(notices.first()));
    }
    QVERIFY(printer.isOpen());
}

void tst_DeviceKinds::aMissingRawDeviceSaysSo()
{
    // A path that does not exist: open fails and names the path.
    RawDeviceBackend port(QStringLiteral("/dev/usb/lp97"));
    QVERIFY(!port.open(defaultMode));
    QVERIFY2(port.errorText().contains(QLatin1String("/dev/usb/lp97 does not exist")),
             qPrintable(port.errorText()));
    // Failing to open is not a lost device.
    QVERIFY(!port.lost());
    QCOMPARE(port.write("x"), 0);
    RawDeviceBackend pty(m_pty->path());
    // An unusable mode string makes even an existing device fail to open with the raw kind.
    QVERIFY(!pty.open(QStringLiteral("baud=fast")));
    QVERIFY2(pty.errorText().contains(QLatin1String("cannot be used")),
             qPrintable(pty.errorText()));
}

QTEST_GUILESS_MAIN(tst_DeviceKinds)
#include "tst_devicekinds.moc"
