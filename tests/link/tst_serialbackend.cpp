/*
 * Checks SerialBackend, the serial line over QSerialPort, and POSPrinter's port calls on top of
 * it. Each test gets its own pseudo-terminal, whose master side the test drives: it reads what the
 * port sent, sends bytes to it, drains it, reads its line settings, or hangs up. The tests cover
 * settings applied on open and reopen, bytes passed unchanged, read timing and stop checks, and
 * break. They also cover name forms, refusal of unusable names and modes without leaving a lock
 * file, partial writes on a stalled line, and closing only once on hang-up. Flow-control codes are
 * 0 none, 1 Xon/Xoff and 2 hardware, as the expected termios flags show.
 */
#include "link/POSPrinter.h"
#include "link/LineTiming.h"
#include "link/SerialBackend.h"
#include "link/SystemPorts.h"
#include "support/PtyMaster.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Mode used unless a row gives another: 19200 baud, no parity, eight data bits, one stop bit.
const QString defaultMode = QStringLiteral("baud=19200 parity=N data=8 stop=1");

// Writes until the line takes nothing; the bytes taken.
qint64 fillLine(SerialBackend &port)
{
    // 64 KiB per write; writing stops once a write takes zero bytes or fewer, so the next write
    // finds the line full.
    const QByteArray block(64 * 1024, 'x');
    qint64 total = 0;
    for (qint64 n = port.write(block); n > 0; n = port.write(block))
        total += n;
    return total;
}

// The serial lines' lock files in the folders a lock may be made in.
QStringList lockFiles()
{
    QStringList found;
    for (const char *folder : {"/var/lock", "/run/lock", "/var/spool/locks", "/tmp"}) {
        const QDir dir(QString::fromLatin1(folder));
        for (const QString &name : dir.entryList({QStringLiteral("LCK..*")}, QDir::Files))
            found.append(dir.filePath(name));
    }
    // A lock name found twice is kept once, so it is not reported twice.
    found.removeDuplicates();
    return found;
}

} // namespace

// The serial line over QSerialPort, against a pseudo-terminal whose far end the test plays.
class tst_SerialBackend : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void opensWithTheGivenSettings_data();
    void opensWithTheGivenSettings();
    void bytesTravelBothWays_data();
    void bytesTravelBothWays();
    void readTakesWhatCameAndReturnsWhenQuiet();
    void aLongFirstWaitLooksForAStopBetweenSlices_data();
    void aLongFirstWaitLooksForAStopBetweenSlices();
    void reopeningAnOpenPortAppliesNewSettingsAndKeepsInput();
    void breakLeavesTheLineUsable();
    void portNamesReachTheDevice_data();
    void portNamesReachTheDevice();
    void portsThatCannotOpenRefuseEverything_data();
    void portsThatCannotOpenRefuseEverything();
    void namesThatOpenNothingLeaveNoLockFile_data();
    void namesThatOpenNothingLeaveNoLockFile();
    void stalledLineGivesPartialAcceptance_data();
    void stalledLineGivesPartialAcceptance();
    void hangUpClosesThePortOnce_data();
    void hangUpClosesThePortOnce();

private:
    // Recreated in init, so every row starts with a new pseudo-terminal.
    std::unique_ptr<PtyMaster> m_pty;
};

void tst_SerialBackend::init()
{
    m_pty = std::make_unique<PtyMaster>();
    // Skips rather than fails where the system offers no pseudo-terminal.
    if (!m_pty->isValid())
        QSKIP("no pseudo-terminal available");
}

void tst_SerialBackend::opensWithTheGivenSettings_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("flow");
    QTest::addColumn<speed_t>("speed");
    QTest::addColumn<bool>("twoStop");
    QTest::addColumn<tcflag_t>("flowFlags");
    QTest::newRow("defaults, no flow")
        << defaultMode << 0 << speed_t(B19200) << false << tcflag_t(0);
    QTest::newRow("9600 2 stop Xon/Xoff") << "baud=9600 parity=N data=8 stop=2" << 1
                                          << speed_t(B9600) << true << tcflag_t(IXON | IXOFF);
    QTest::newRow("115200 7E1 hardware") << "baud=115200 parity=E data=7 stop=1" << 2
                                         << speed_t(B115200) << false << tcflag_t(CRTSCTS);
    QTest::newRow("230400 odd") << "baud=230400 parity=O data=8 stop=1" << 0 << speed_t(B230400)
                                << false << tcflag_t(0);
}

void tst_SerialBackend::opensWithTheGivenSettings()
{
    QFETCH(QString, mode);
    QFETCH(int, flow);
    QFETCH(speed_t, speed);
    QFETCH(bool, twoStop);
    QFETCH(tcflag_t, flowFlags);
    SerialBackend port(m_pty->path());
    QVERIFY2(port.open(mode), qPrintable(port.errorText()));
    port.setFlowControl(flow);
    QVERIFY(port.isOpen());
    // Settings are read back through the master side, so they show what reached the terminal.
    const termios line = m_pty->lineSettings();
    QCOMPARE(cfgetospeed(&line), speed);
    QCOMPARE(bool(line.c_cflag & CSTOPB), twoStop);
    // Software flow flags sit in c_iflag and hardware flow sits in c_cflag; combining both checks
    // that only the chosen kind is set.
    const tcflag_t allFlow = (line.c_iflag & (IXON | IXOFF)) | (line.c_cflag & CRTSCTS);
    QCOMPARE(allFlow, flowFlags);
}

void tst_SerialBackend::bytesTravelBothWays_data()
{
    // With Xon/Xoff, 11 and 13 are flow bytes, so only the other two modes carry them.
    QTest::addColumn<int>("flow");
    QTest::newRow("no flow control") << 0;
    QTest::newRow("hardware flow control") << 2;
}

void tst_SerialBackend::bytesTravelBothWays()
{
    QFETCH(int, flow);
    // The nine bytes include NUL, both flow bytes, 0xff and CR/LF, all of which must pass
    // unchanged; the explicit size keeps the leading NUL.
    const QByteArray bytes("\x00\x11\x13\xff\x1b@\r\n\x7f", 9);
    SerialBackend port(m_pty->path());
    QVERIFY(port.open(defaultMode));
    port.setFlowControl(flow);

    QCOMPARE(port.write(bytes), bytes.size());
    QCOMPARE(m_pty->read(bytes.size()), bytes);

    QVERIFY(m_pty->write(bytes));
    QByteArray got;
    const QDeadlineTimer deadline(5000);
    // read may return fewer bytes than asked, so it is repeated until all nine arrive or the
    // five-second deadline passes.
    while (got.size() < bytes.size() && !deadline.hasExpired())
        got += port.read(int(bytes.size() - got.size()), 1000, 100);
    QCOMPARE(got, bytes);
}

void tst_SerialBackend::readTakesWhatCameAndReturnsWhenQuiet()
{
    SerialBackend port(m_pty->path());
    QVERIFY(port.open(defaultMode));
    port.setFlowControl(0);
    // With nothing sent yet, a short wait returns empty.
    QCOMPARE(port.read(1, 10, 10), QByteArray());

    QVERIFY(m_pty->write("XYZ"));
    // Asking for one byte takes one; YZ stays buffered, and the next read returns those two
    // although five were asked for.
    QCOMPARE(port.read(1, 2000, 100), QByteArray("X"));
    QCOMPARE(port.read(5, 2000, 100), QByteArray("YZ"));
    QCOMPARE(port.read(1, 10, 10), QByteArray());
    // With both waits zero, read returns at once with nothing, and the port stays open.
    QCOMPARE(port.read(1, 0, 0), QByteArray());
    QVERIFY(port.isOpen());
}

void tst_SerialBackend::aLongFirstWaitLooksForAStopBetweenSlices_data()
{
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<int>("byteAt");
    QTest::addColumn<int>("checks");
    QTest::addColumn<QByteArray>("read");
    // 300 ms in 50 ms slices: a look between each two of the six.
    QTest::newRow("quiet line: the whole wait") << -1 << -1 << 5 << QByteArray();
    // The check answers true on its second call, so the read ends after two looks with nothing
    // read.
    QTest::newRow("a stop ends it at once") << 2 << -1 << 2 << QByteArray();
    // The check writes a byte on its third call; the read returns it and no look follows, so
    // looked stays at three.
    QTest::newRow("a byte during the wait is read") << -1 << 3 << 3 << QByteArray("A");
}

void tst_SerialBackend::aLongFirstWaitLooksForAStopBetweenSlices()
{
    QFETCH(int, stopAt);
    QFETCH(int, byteAt);
    QFETCH(int, checks);
    QFETCH(QByteArray, read);
    SystemPorts ports;
    POSPrinter printer(ports);
    QString path = m_pty->path();
    QVERIFY(printer.OpenPort(path, defaultMode));
    int looked = 0;
    // The stop check can also write to the far end, putting a byte on the line partway through the
    // wait.
    printer.setStopCheck([&] {
        if (++looked == byteAt)
            m_pty->write("A");
        return looked == stopAt;
    });
    // Six slices of LineTiming::WaitSliceMs as the first wait, which is 300 ms by the row comment.
    printer.SetTimeouts(6 * LineTiming::WaitSliceMs, 0);
    QCOMPARE(printer.ReadData(1), read);
    QCOMPARE(looked, checks);
    // Neither a stop nor a byte closes the port.
    QVERIFY(printer.isOpen());
}

void tst_SerialBackend::reopeningAnOpenPortAppliesNewSettingsAndKeepsInput()
{
    SerialBackend port(m_pty->path());
    QVERIFY(port.open(defaultMode));
    QVERIFY(m_pty->write("kept"));
    QCOMPARE(port.read(1, 2000, 100), QByteArray("k"));
    // Reopening an open port applies the new mode in place; the buffered "ept" left after reading
    // "k" survives it.
    QVERIFY(port.open(QStringLiteral("baud=9600 parity=N data=8 stop=2")));
    QVERIFY(port.isOpen());
    const termios line = m_pty->lineSettings();
    QCOMPARE(cfgetospeed(&line), speed_t(B9600));
    QVERIFY(line.c_cflag & CSTOPB);
    QCOMPARE(port.read(3, 2000, 100), QByteArray("ept"));
    QCOMPARE(port.write("ok"), 2);
    QCOMPARE(m_pty->read(2), QByteArray("ok"));
}

void tst_SerialBackend::breakLeavesTheLineUsable()
{
    SerialBackend port(m_pty->path());
    QVERIFY(port.open(defaultMode));
    // Hardware flow is set first, so the break is checked with RTS/CTS in use.
    port.setFlowControl(2);
    port.setBreak(true);
    port.setBreak(false);
    QVERIFY(port.isOpen());
    // Setting and clearing break counts no line error, and the next write still arrives.
    QCOMPARE(port.lineErrors(), 0);
    QCOMPARE(port.write("after"), 5);
    QCOMPARE(m_pty->read(5), QByteArray("after"));
}

void tst_SerialBackend::portNamesReachTheDevice_data()
{
    QTest::addColumn<QString>("form");
    // %1 becomes the full path and %2 the short name after /dev/.
    QTest::newRow("full path") << "%1";
    QTest::newRow("short name") << "%2";
    // A list entry, with a tab and a description after the short name, must also reach the device.
    QTest::newRow("list entry") << "%2\tPseudo-terminal";
}

void tst_SerialBackend::portNamesReachTheDevice()
{
    QFETCH(QString, form);
    const QString shortName = m_pty->path().mid(5); // "pts/N"
    QString name = QString(form)
                       .replace(QLatin1String("%1"), m_pty->path())
                       .replace(QLatin1String("%2"), shortName);
    SystemPorts ports;
    POSPrinter printer(ports);
    // OpenPort and WriteData report success as 1 and failure as 0.
    QCOMPARE(printer.OpenPort(name, defaultMode), qint16(1));
    printer.SetFlowControl(0);
    QCOMPARE(printer.WriteData("hi", 2), qint16(1));
    QCOMPARE(printer.BytesWritten(), 2);
    QCOMPARE(m_pty->read(2), QByteArray("hi"));
}

void tst_SerialBackend::portsThatCannotOpenRefuseEverything_data()
{
    QTest::addColumn<QString>("portName");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("reason");
    QTest::newRow("None") << "None" << defaultMode << "no port chosen";
    QTest::newRow("empty") << "" << defaultMode << "no port chosen";
    QTest::newRow("missing device") << "/dev/ttyNoSuchPort7" << defaultMode << "ttyNoSuchPort7";
    // Both mode rows use a real pseudo-terminal, so only the mode can make the open fail.
    QTest::newRow("unusable mode") << "PTY"
                                   << "baud=fast parity=N data=8 stop=1"
                                   << "\"baud=fast parity=N data=8 stop=1\" cannot be used";
    QTest::newRow("nine data bits") << "PTY"
                                    << "baud=9600 parity=N data=9 stop=1"
                                    << "data=9";
}

void tst_SerialBackend::portsThatCannotOpenRefuseEverything()
{
    QFETCH(QString, portName);
    QFETCH(QString, mode);
    QFETCH(QString, reason);
    if (portName == QLatin1String("PTY"))
        portName = m_pty->path();
    SystemPorts ports;
    POSPrinter printer(ports);
    QCOMPARE(printer.OpenPort(portName, mode), qint16(0));
    QVERIFY2(printer.lastOpenError().contains(reason), qPrintable(printer.lastOpenError()));
    // After a failed open, every call is harmless: writes take nothing and count no bytes, reads
    // return empty, break changes nothing checked here, and ClosePort still reports 1.
    printer.SetFlowControl(0);
    QCOMPARE(printer.WriteData("AB", 2), qint16(0));
    QCOMPARE(printer.BytesWritten(), 0);
    QCOMPARE(printer.ReadData(1), QByteArray());
    printer.SetBreak(1, QStringLiteral(" "));
    QCOMPARE(printer.ClosePort(), qint16(1));
}

void tst_SerialBackend::namesThatOpenNothingLeaveNoLockFile_data()
{
    // %u is a name of this test run's own, %p the pseudo-terminal's short name ("pts/N"),
    // %f a regular file, and \0 a NUL character (a ports file may hold any byte).
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("reason");
    // A name holding NUL is refused with this reason, even after a real device name.
    const QString nul = QStringLiteral("holds a NUL character");
    QTest::newRow("NUL inside") << "%u\\0junk" << nul;
    QTest::newRow("NUL first") << "\\0%u" << nul;
    QTest::newRow("a real device, then NUL") << "%p\\0junk" << nul;
    QTest::newRow("slashes") << "%u/sub/dir"
                             << "does not exist";
    // An empty reason matches any error text, since QString::contains of an empty string is true.
    QTest::newRow("long name") << "%u" + QString(300, QLatin1Char('x')) << "";
    QTest::newRow("odd characters")
        << QString::fromUtf8("%u\xef\xbf\xbd\x06\x1b\xc3\xbf") << "does not exist";
    QTest::newRow("regular file") << "%f"
                                  << "";
}

void tst_SerialBackend::namesThatOpenNothingLeaveNoLockFile()
{
    QFETCH(QString, form);
    QFETCH(QString, reason);
    // The process id makes names unique to this run, so locks they could cause are told apart from
    // those of other processes.
    const QString own = QStringLiteral("cvtest%1_").arg(QCoreApplication::applicationPid());
    QTemporaryDir dir;
    const QString file = dir.filePath(own + QStringLiteral("file"));
    QFile regular(file);
    QVERIFY(regular.open(QIODevice::WriteOnly));
    regular.close();
    // The two characters \0 in the form become a real NUL character.
    QString name = QString(form)
                       .replace(QLatin1String("\\0"), QString(QChar(0)))
                       .replace(QLatin1String("%u"), own)
                       .replace(QLatin1String("%p"), m_pty->path().mid(5))
                       .replace(QLatin1String("%f"), file);
    // Locks that already exist are recorded, so only new ones count.
    const QStringList before = lockFiles();
    {
        // Scoped so the printer and port list are destroyed before the second scan, releasing
        // anything they held.
        SystemPorts ports;
        POSPrinter printer(ports);
        QCOMPARE(printer.OpenPort(name, defaultMode), qint16(0));
        QVERIFY2(printer.lastOpenError().contains(reason), qPrintable(printer.lastOpenError()));
        QVERIFY(printer.deviceUnavailable());
        printer.ClosePort();
    }
    // Only this run's names and this test's device could have left one; other tests may
    // make and remove their own meanwhile.
    QStringList left;
    for (const QString &lock : lockFiles()) {
        // A new lock counts only if it names this run, names the pseudo-terminal with / turned
        // into _, or has nothing after LCK.. (as a NUL-first name could give).
        if (!before.contains(lock) &&
            (lock.contains(own) || lock.endsWith(m_pty->path().mid(5).replace('/', '_')) ||
             lock.endsWith(QLatin1String("LCK.."))))
            left.append(lock);
    }
    QCOMPARE(left, QStringList());
}

void tst_SerialBackend::stalledLineGivesPartialAcceptance_data()
{
    QTest::addColumn<bool>("xoff");
    QTest::newRow("far end not reading") << false;
    QTest::newRow("far end sent XOFF") << true;
}

void tst_SerialBackend::stalledLineGivesPartialAcceptance()
{
    QFETCH(bool, xoff);
    SerialBackend port(m_pty->path());
    QVERIFY(port.open(defaultMode));
    port.setFlowControl(xoff ? 1 : 0);
    if (xoff) {
        // The far end sends XOFF; one-byte writes are retried, draining the master between them,
        // until one is refused.
        QVERIFY(m_pty->write("\x13"));
        // XOFF takes effect once the line discipline has seen it.
        const QDeadlineTimer deadline(5000);
        while (port.write("z") == 1 && !deadline.hasExpired())
            m_pty->drain();
        // Once XOFF holds, even a short write takes nothing.
        QCOMPARE(port.write("held"), 0);
    } else {
        const QByteArray big(1024 * 1024, 'x');
        // A megabyte in one write must be taken only in part; fillLine then tops up the line until
        // nothing fits.
        const qint64 taken = port.write(big);
        QVERIFY(taken > 0);
        QVERIFY(taken < big.size());
        fillLine(port);
        QCOMPARE(port.write("full"), 0);
    }
    // A stalled line is not an error: the port stays open and counts no line error.
    QVERIFY(port.isOpen());
    QCOMPARE(port.lineErrors(), 0);

    // Once the far end reads again (or sends XON) the line takes bytes again.
    if (xoff)
        QVERIFY(m_pty->write("\x11"));
    m_pty->drain();
    const QDeadlineTimer deadline(5000);
    qint64 taken = 0;
    // Writes are retried with the master drained each time, until one is taken or five seconds
    // pass; the taken write must take both bytes.
    while (taken == 0 && !deadline.hasExpired()) {
        m_pty->drain();
        taken = port.write("go");
    }
    QCOMPARE(taken, 2);
}

void tst_SerialBackend::hangUpClosesThePortOnce_data()
{
    QTest::addColumn<QString>("noticedBy");
    QTest::newRow("a write") << "write";
    QTest::newRow("a read") << "read";
    QTest::newRow("the event loop") << "events";
}

void tst_SerialBackend::hangUpClosesThePortOnce()
{
    QFETCH(QString, noticedBy);
    SerialBackend port(m_pty->path());
    QVERIFY(port.open(defaultMode));
    port.setFlowControl(0);
    // Closing the master hangs up the pseudo-terminal.
    m_pty->close();

    // The hang-up may be noticed by a write, a read or the event loop, and each path must close
    // the port.
    if (noticedBy == QLatin1String("write")) {
        QCOMPARE(port.write("lost"), 0);
    } else if (noticedBy == QLatin1String("read")) {
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(port.read(1, 1000, 100), QByteArray());
        // How long the read took is logged, not checked.
        qDebug("read on a hung-up line returned after %lld ms", clock.elapsed());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!port.isOpen(), 5000);
    }
    QVERIFY(!port.isOpen());
    // Exactly one line error is counted, whichever path saw the hang-up.
    QCOMPARE(port.lineErrors(), 1);
    QVERIFY(!port.errorText().isEmpty());
    // Nothing more is reported while closed, however long events run.
    QCoreApplication::processEvents();
    // While closed, writes and reads give nothing and the count stays at one.
    QCOMPARE(port.write("later"), 0);
    QCOMPARE(port.read(1, 10, 10), QByteArray());
    QCOMPARE(port.lineErrors(), 1);
    // Opening again fails once the far end has gone.
    QVERIFY(!port.open(defaultMode));
}

QTEST_GUILESS_MAIN(tst_SerialBackend)
#include "tst_serialbackend.moc"
