#include "link/SerialBackend.h"
#include "script/ScriptRunner.h"
#include "support/PtyMaster.h"
#include "support/SystemPortTerminal.h"
#include "support/TestOperator.h"
#include "support/TestPacer.h"
#include "terminal/CommandSender.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

// A device that cannot be opened or goes away, end to end on pseudo-terminals: the cause is
// named, a run asks once, OK goes on where it stopped once the device is back, Cancel ends
// the whole run, and an answer cut off says so.
class tst_PortFaults : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void anOpenThatFailsNamesTheCause_data();
    void anOpenThatFailsNamesTheCause();
    void aDeviceGoneMidScriptAsksOnce_data();
    void aDeviceGoneMidScriptAsksOnce();
    void everyLossIsNamed_data();
    void everyLossIsNamed();
    void aDeviceGoneInTheMiddleOfALargeWrite_data();
    void aDeviceGoneInTheMiddleOfALargeWrite();
    void anAnswerCutOffByAHangUpSaysSo();
    void autoReconnectReopensALostPortAtTheNextOperation_data();
    void autoReconnectReopensALostPortAtTheNextOperation();

private:
    std::unique_ptr<PtyMaster> m_pty;
};

namespace {

// Root may open any device, so the refused open runs as the user "nobody" (real and effective,
// as access() checks the real one); the saved user stays root, which takes root back
// afterwards. So the case runs in CI, which runs as root.
class WithoutRoot
{
public:
    WithoutRoot()
    {
        if (::geteuid() == 0)
            m_dropped = ::setresuid(NobodyUid, NobodyUid, 0) == 0;
    }
    ~WithoutRoot()
    {
        if (m_dropped && ::setresuid(0, 0, 0) != 0)
            qFatal("could not take back the root user");
    }
    WithoutRoot(const WithoutRoot &) = delete;
    WithoutRoot &operator=(const WithoutRoot &) = delete;
    bool refusesOpens() const { return ::geteuid() != 0; }

private:
    static constexpr uid_t NobodyUid = 65534;
    bool m_dropped = false;
};

const QString Mode = QStringLiteral("baud=19200 parity=N data=8 stop=1");

using Fixture = SystemPortTerminal;

} // namespace

void tst_PortFaults::init()
{
    m_pty = std::make_unique<PtyMaster>();
    if (!m_pty->isValid())
        QSKIP("no pseudo-terminal available");
}

void tst_PortFaults::anOpenThatFailsNamesTheCause_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("words");
    QTest::newRow("missing path") << "missing"
                                  << "does not exist";
    QTest::newRow("locked by another open") << "locked"
                                            << "is busy: another program has it open";
    QTest::newRow("no permission") << "permission"
                                   << "permission denied on";
}

void tst_PortFaults::anOpenThatFailsNamesTheCause()
{
    QFETCH(QString, cause);
    QFETCH(QString, words);
    QString device = m_pty->path();
    SerialBackend holder(device);
    if (cause == QLatin1String("missing")) {
        device = QStringLiteral("/dev/ttyCorvaneMissing0");
    } else if (cause == QLatin1String("locked")) {
        QVERIFY2(holder.open(Mode), qPrintable(holder.errorText()));
    } else {
        QVERIFY(::chmod(QFile::encodeName(device).constData(), 0) == 0);
    }

    // The window's way: the cause on the transcript line above the output question.
    Fixture f(device);
    f.op.answers = {Operator::Answer::Cancel};
    f.core.terminal.input().commandLine = QStringLiteral("AB");
    {
        std::optional<WithoutRoot> user;
        if (cause == QLatin1String("permission")) {
            user.emplace();
            QVERIFY2(user->refusesOpens(), "could not leave the root user");
        }
        QVERIFY(f.core.session.SendCommand_Click());
    }
    const QString line = QStringLiteral("** Port %1: ").arg(device);
    QVERIFY2(f.transcript.contains(line), qPrintable(f.transcript));
    QVERIFY2(f.transcript.contains(words), qPrintable(f.transcript));
    QVERIFY2(f.transcript.contains(device + QLatin1Char(' ')) ||
                 f.transcript.contains(device + QLatin1Char(':')),
             qPrintable(f.transcript));
    // The device is not tried twenty times over: the question comes at once, and once.
    QCOMPARE(f.op.texts(), QStringList{"Unable to output data. Press OK to continue."});
    QCOMPARE(f.pacer.sleeps, QList<int>());
}

void tst_PortFaults::aDeviceGoneMidScriptAsksOnce_data()
{
    QTest::addColumn<QString>("comesBack");
    QTest::newRow("OK, back on the same path") << "same path";
    QTest::newRow("OK, back on a new path chosen in the settings") << "new path";
    QTest::newRow("Cancel ends the run") << "";
}

void tst_PortFaults::aDeviceGoneMidScriptAsksOnce()
{
    QFETCH(QString, comesBack);
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("lines.dmo"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("AAAA{WAIT:10}\r\nBBBB{WAIT:10}\r\nCCCC{WAIT:10}\r\nDDDD{WAIT:10}\r\n");
    file.close();
    // A pseudo-terminal never comes back under its own name; a link that the test points at
    // the new one stands for a device path that returns, as a USB adapter's does.
    const QString link = dir.filePath(QStringLiteral("printer"));
    QVERIFY(QFile::link(m_pty->path(), link));

    Fixture f(link);
    f.core.terminal.input().fileName = script;
    QByteArray beforeLoss;
    // The far end goes away during the first WAIT, once AAAA has arrived.
    f.pacer.onSleep = [&](int) {
        if (beforeLoss.isEmpty()) {
            beforeLoss = m_pty->read(4, 5000);
            m_pty->close();
        }
    };
    PtyMaster back;
    QVERIFY(back.isValid());
    f.op.onMessage = [&](const TestOperator::Shown &) {
        if (comesBack == QLatin1String("same path")) {
            QFile::remove(link);
            QFile::link(back.path(), link);
        } else if (comesBack == QLatin1String("new path")) {
            f.core.terminal.lease().choosePort(back.path());
        }
    };
    f.op.answers = {comesBack.isEmpty() ? Operator::Answer::Cancel : Operator::Answer::Ok};
    QVERIFY(f.core.session.SendScript_Click());

    QCOMPARE(beforeLoss, QByteArray("AAAA"));
    QCOMPARE(f.op.texts(), QStringList{"Unable to output data. Press OK to continue."});
    const QString gone = QStringLiteral("** Port %1: the device %1 was disconnected").arg(link);
    QVERIFY2(f.transcript.contains(gone), qPrintable(f.transcript));
    QCOMPARE(f.transcript.count(QStringLiteral("** Port ")), 1);
    if (!comesBack.isEmpty()) {
        // Nothing lost, nothing twice.
        QCOMPARE(back.read(12, 5000), QByteArray("BBBBCCCCDDDD"));
        QCOMPARE(back.read(1, 100), QByteArray());
        QCOMPARE(f.pacer.sleeps.count(10), 4);
    } else {
        QCOMPARE(back.read(1, 100), QByteArray());
        // The run ended at the question: no WAIT after it, no question per packet.
        QCOMPARE(f.pacer.sleeps.count(10), 1);
    }
    QVERIFY(!f.core.session.busy());
}

void tst_PortFaults::everyLossIsNamed_data()
{
    // What each device had when it went away: in two runs the first run's end reached the
    // second device.
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("runs");
    QTest::addColumn<QList<QByteArray>>("arrivedBeforeLoss");
    QTest::newRow("twice in one run") << QByteArray("AAAA{WAIT:10}\r\nAAAA{WAIT:10}\r\nZ") << 1
                                      << QList<QByteArray>{"AAAA", "AAAA"};
    QTest::newRow("once in each of two runs")
        << QByteArray("AAAA{WAIT:10}\r\nZ") << 2 << QList<QByteArray>{"AAAA", "ZAAAA"};
}

void tst_PortFaults::everyLossIsNamed()
{
    QFETCH(QByteArray, script);
    QFETCH(int, runs);
    QFETCH(QList<QByteArray>, arrivedBeforeLoss);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.dmo"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(script);
    file.close();
    // The device path comes back each time on a new pseudo-terminal, as a USB adapter's does.
    PtyMaster second;
    PtyMaster third;
    QVERIFY(second.isValid() && third.isValid());
    PtyMaster *devices[] = {m_pty.get(), &second, &third};
    int current = 0;
    const QString link = dir.filePath(QStringLiteral("printer"));
    QVERIFY(QFile::link(m_pty->path(), link));

    Fixture f(link);
    f.core.terminal.input().fileName = path;
    // Each WAIT follows AAAA, which has arrived before the device goes away.
    QList<QByteArray> arrived;
    f.pacer.onSleep = [&](int ms) {
        if (ms != 10)
            return;
        const qsizetype expected = arrivedBeforeLoss.value(arrived.size()).size();
        arrived.append(devices[current]->read(expected, 5000));
        devices[current]->close();
    };
    f.op.onMessage = [&](const TestOperator::Shown &) {
        QFile::remove(link);
        QFile::link(devices[++current]->path(), link);
    };
    f.op.answers = {Operator::Answer::Ok, Operator::Answer::Ok};
    for (int run = 0; run < runs; ++run)
        QVERIFY(f.core.session.SendScript_Click());

    QCOMPARE(arrived, arrivedBeforeLoss);
    QCOMPARE(f.op.texts().size(), 2);
    const QString gone = QStringLiteral("** Port %1: the device %1 was disconnected").arg(link);
    QCOMPARE(f.transcript.count(gone), 2);
    QCOMPARE(third.read(1, 5000), QByteArray("Z"));
}

namespace {

// 8-byte records "%07X\n" numbered from 0: any piece of the block says where it came from.
QByteArray numberedBlock(int records)
{
    QByteArray block;
    block.reserve(records * 8);
    for (int i = 0; i < records; ++i)
        block += QByteArray::number(i, 16).toUpper().rightJustified(7, '0') + '\n';
    return block;
}

// The far end reading on a thread of its own while the program writes: until it has
// hangUpAfter bytes and then hangs up (0: until stopped).
class FarEnd
{
public:
    FarEnd(PtyMaster &line, qsizetype hangUpAfter)
        : m_thread([this, &line, hangUpAfter] {
            while (!m_stop && (hangUpAfter == 0 || m_got.size() < hangUpAfter)) {
                const qsizetype want = hangUpAfter == 0 ? 4096 : hangUpAfter - m_got.size();
                const QByteArray part = line.read(qMin<qsizetype>(want, 4096), 20);
                const std::lock_guard lock(m_mutex);
                m_got += part;
            }
            if (hangUpAfter > 0)
                line.close();
        })
    {
    }
    ~FarEnd() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    QByteArray got()
    {
        const std::lock_guard lock(m_mutex);
        return m_got;
    }

private:
    std::mutex m_mutex;
    QByteArray m_got;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

} // namespace

void tst_PortFaults::aDeviceGoneInTheMiddleOfALargeWrite_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("comesBack");
    QTest::newRow("Send Script of a print file, OK once it is back") << "script" << true;
    QTest::newRow("Send Script of a print file, Cancel") << "script" << false;
    // What Send Command and a script's packets go through, with one block of it all.
    QTest::newRow("Send_Data of one block, OK once it is back") << "block" << true;
}

void tst_PortFaults::aDeviceGoneInTheMiddleOfALargeWrite()
{
    QFETCH(QString, how);
    QFETCH(bool, comesBack);
    const QByteArray block = numberedBlock(512 * 1024 / 8);
    QTemporaryDir dir;
    const QString printFile = dir.filePath(QStringLiteral("block.prn"));
    QFile file(printFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(block);
    file.close();
    // A pseudo-terminal never comes back under its own name: a link that the test points at
    // a new one stands for the device path that returns.
    const QString link = dir.filePath(QStringLiteral("printer"));
    QVERIFY(QFile::link(m_pty->path(), link));

    Fixture f(link);
    // The far end takes a third of the block and goes away while the program writes on.
    const qsizetype hangUpAfter = block.size() / 3;
    FarEnd first(*m_pty, hangUpAfter);
    PtyMaster back;
    QVERIFY(back.isValid());
    std::unique_ptr<FarEnd> second;
    f.op.onMessage = [&](const TestOperator::Shown &) {
        if (!comesBack)
            return;
        QFile::remove(link);
        QFile::link(back.path(), link);
        second = std::make_unique<FarEnd>(back, 0);
    };
    f.op.answers = {comesBack ? Operator::Answer::Ok : Operator::Answer::Cancel};
    if (how == QLatin1String("script")) {
        f.core.terminal.input().fileName = printFile;
        QVERIFY(f.core.session.SendScript_Click());
    } else {
        f.core.terminal.lease().preparePort();
        QCOMPARE(f.core.terminal.commands().Send_Data(block), QByteArray());
    }

    first.stop();
    const QByteArray before = first.got();
    QCOMPARE(before.size(), hangUpAfter);
    QCOMPARE(before, block.left(before.size()));
    QCOMPARE(f.op.texts(), QStringList{"Unable to output data. Press OK to continue."});
    const QString gone = QStringLiteral("** Port %1: the device %1 was disconnected").arg(link);
    QVERIFY2(f.transcript.contains(gone), qPrintable(f.transcript.right(2000)));
    QCOMPARE(f.transcript.count(QStringLiteral("** Port ")), 1);
    if (!comesBack) {
        QCOMPARE(back.read(1, 100), QByteArray());
        return;
    }
    // Everything the program wrote has left it; the far end reads until the block's last
    // record has come.
    static_cast<void>(
        QTest::qWaitFor([&] { return second->got().endsWith(block.right(8)); }, 20000));
    second->stop();
    const QByteArray after = second->got();
    // The rest arrives whole and in order, and nothing twice: the second connection starts
    // at or after the point where the first one stopped. What the kernel held for the first
    // far end when it hung up (the pty's buffer, at most some 64 KiB) is lost by the kernel,
    // not by the program, and cannot be sent again: it counted as written.
    QCOMPARE(after, block.right(after.size()));
    const qsizetype lost = block.size() - before.size() - after.size();
    QVERIFY2(lost >= 0, qPrintable(QStringLiteral("%1 bytes doubled").arg(-lost)));
    QVERIFY2(lost <= 128 * 1024, qPrintable(QStringLiteral("%1 bytes lost").arg(lost)));
}

void tst_PortFaults::anAnswerCutOffByAHangUpSaysSo()
{
    Fixture f(m_pty->path());
    QVERIFY(m_pty->write("PART OF AN ANSWER"));
    // The far end goes away once the first piece is shown.
    f.pacer.onEvents = [&](int) {
        if (f.transcript.contains(QStringLiteral("ANSWER")))
            m_pty->close();
    };
    QVERIFY(f.core.session.Getresp_Click());
    QVERIFY2(f.transcript.startsWith(QStringLiteral("\r\nPART OF AN ANSWER")),
             qPrintable(f.transcript));
    const QString cut =
        QStringLiteral("** The answer was cut off: Port %1: the device %1 was disconnected")
            .arg(m_pty->path());
    QVERIFY2(f.transcript.contains(cut), qPrintable(f.transcript));
    QVERIFY(f.op.texts().isEmpty());
}

void tst_PortFaults::autoReconnectReopensALostPortAtTheNextOperation_data()
{
    QTest::addColumn<bool>("autoReconnect");
    QTest::addColumn<bool>("settingsOpened");
    QTest::newRow("on: the next command goes out") << true << false;
    QTest::newRow("off: the port stays closed") << false << false;
    QTest::newRow("off, then Port > Settings: the next command goes out") << false << true;
}

void tst_PortFaults::autoReconnectReopensALostPortAtTheNextOperation()
{
    QFETCH(bool, autoReconnect);
    QFETCH(bool, settingsOpened);
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("printer"));
    QVERIFY(QFile::link(m_pty->path(), link));
    Fixture f(link);
    Terminal &t = f.core.terminal;
    t.lease().setAutoReconnect(autoReconnect);
    t.lease().preparePort();
    QVERIFY(t.printer().isOpen());
    // The far end hangs up; a read sees the line fail.
    m_pty->close();
    t.printer().SetTimeouts(200, 0);
    t.printer().ReadData(1);
    QVERIFY(t.printer().portLost());
    // The device returns under the same path.
    PtyMaster back;
    QVERIFY(back.isValid());
    QFile::remove(link);
    QVERIFY(QFile::link(back.path(), link));

    if (settingsOpened)
        QVERIFY(f.core.session.MSettings_Click());
    f.op.answers = {Operator::Answer::Cancel};
    t.input().commandLine = QStringLiteral("XY");
    QVERIFY(f.core.session.SendCommand_Click());
    if (autoReconnect || settingsOpened) {
        QCOMPARE(back.read(2, 5000), QByteArray("XY"));
        QVERIFY(f.op.texts().isEmpty());
    } else {
        QCOMPARE(back.read(1, 100), QByteArray());
        QCOMPARE(f.op.texts(), QStringList{"Unable to output data. Press OK to continue."});
        QVERIFY2(f.transcript.contains(QStringLiteral("was disconnected")),
                 qPrintable(f.transcript));
    }
}

QTEST_GUILESS_MAIN(tst_PortFaults)
#include "tst_portfaults.moc"
