#include "link/LineTiming.h"
#include "link/SystemPorts.h"
#include "link/TcpBackend.h"
#include "support/SystemPortTerminal.h"

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// The network port: which names it takes, the cause it names when a connection cannot be
// made, and, against a listening socket in the test, what a write reports, what a close
// keeps and the printer closing the connection.
class tst_TcpBackend : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsPortNames_data();
    void readsPortNames();
    void namesWhyAConnectionFails_data();
    void namesWhyAConnectionFails();
    void aWriteReportsWhatTheConnectionTook();
    void anAnswerThatCameBeforeACloseIsReadAfterTheNextOpen();
    void aLongFirstWaitLooksForAStopBetweenSlices();
    void thePrinterClosingTheConnectionIsALoss_data();
    void thePrinterClosingTheConnectionIsALoss();
    void autoQueryReadsALateAnswerOnTheSameConnection_data();
    void autoQueryReadsALateAnswerOnTheSameConnection();
};

namespace {

constexpr int DeadlineMs = 10000;
const QString Mode = QStringLiteral("baud=19200 parity=N data=8 stop=1");

// A printer's raw port played by the test: listens on loopback, hands out the connection.
struct Listener
{
    Listener() { server.listen(QHostAddress::LocalHost, 0); }
    TcpAddress address() const { return {QStringLiteral("127.0.0.1"), server.serverPort(), {}}; }
    QTcpSocket *accept()
    {
        if (!server.hasPendingConnections())
            server.waitForNewConnection(DeadlineMs);
        return server.nextPendingConnection();
    }

    QTcpServer server;
};

// A loopback port that takes no further connection: its queue of one is full, so a new
// connection is never answered, as with a printer that is off.
struct FullQueue
{
    FullQueue()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (::bind(listener, reinterpret_cast<sockaddr *>(&a), size) != 0 ||
            ::listen(listener, 0) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &size) != 0)
            return;
        port = ntohs(a.sin_port);
        filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(filler, reinterpret_cast<sockaddr *>(&a), size);
        pollfd p{filler, POLLOUT, 0};
        if (::poll(&p, 1, DeadlineMs) != 1)
            port = 0;
    }
    ~FullQueue()
    {
        ::close(filler);
        ::close(listener);
    }

    int listener = -1;
    int filler = -1;
    quint16 port = 0;
};

} // namespace

void tst_TcpBackend::readsPortNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("network");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("error");

    QTest::newRow("tcp://HOST:PORT") << "tcp://127.0.0.1:4000" << true << "127.0.0.1" << 4000 << "";
    QTest::newRow("tcp://HOST takes 9100")
        << "tcp://printer.local" << true << "printer.local" << 9100 << "";
    QTest::newRow("scheme in capitals, closing slash")
        << "TCP://10.0.0.5:9101/" << true << "10.0.0.5" << 9101 << "";
    QTest::newRow("IPv6 in brackets") << "tcp://[::1]:9102" << true << "::1" << 9102 << "";
    QTest::newRow("IPv6 without a port") << "tcp://[::1]" << true << "::1" << 9100 << "";
    QTest::newRow("HOST:PORT") << "192.168.1.50:9100" << true << "192.168.1.50" << 9100 << "";
    QTest::newRow("name:PORT") << "kitchen-printer:9100" << true << "kitchen-printer" << 9100 << "";
    QTest::newRow("[IPv6]:PORT") << "[::1]:9100" << true << "::1" << 9100 << "";
    QTest::newRow("port out of range")
        << "tcp://host:65536" << true << "host" << 9100 << "is not a number from 1 to 65535";
    QTest::newRow("port not a number")
        << "tcp://host:lpt" << true << "host" << 9100 << "is not a number from 1 to 65535";
    QTest::newRow("no host") << "tcp://:9100" << true << "" << 9100 << "names no printer";
    QTest::newRow("IPv6 without brackets")
        << "tcp://::1:9100" << true << "" << 9100 << "names no printer";
    // Without the scheme only a numeric port makes a network port.
    QTest::newRow("serial short name") << "ttyUSB0" << false << "" << 0 << "";
    QTest::newRow("COM name") << "COM1" << false << "" << 0 << "";
    QTest::newRow("virtual printer") << "SIM" << false << "" << 0 << "";
    QTest::newRow("device path with colons")
        << "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1" << false << "" << 0 << "";
    QTest::newRow("port 0") << "printer:0" << false << "" << 0 << "";
    QTest::newRow("port beyond 65535") << "printer:99999" << false << "" << 0 << "";
    QTest::newRow("text after the colon") << "printer:raw" << false << "" << 0 << "";
    QTest::newRow("bare IPv6") << "::1:9100" << false << "" << 0 << "";
}

void tst_TcpBackend::readsPortNames()
{
    QFETCH(QString, name);
    QFETCH(bool, network);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, error);

    const std::optional<TcpAddress> address = TcpAddress::parse(name);
    QCOMPARE(address.has_value(), network);
    if (network) {
        QVERIFY2(address->error.contains(error) && address->error.isEmpty() == error.isEmpty(),
                 qPrintable(address->error));
        if (error.isEmpty()) {
            QCOMPARE(address->host, host);
            QCOMPARE(int(address->port), port);
        }
    }
    // The system's ports hand such a name to the network port, a list entry included.
    SystemPorts ports;
    const auto backend = ports.create(name + QStringLiteral("\tNetwork printer"));
    QCOMPARE(dynamic_cast<TcpBackend *>(backend.get()) != nullptr, network);
}

void tst_TcpBackend::namesWhyAConnectionFails_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("words");
    QTest::newRow("refused") << "refused"
                             << "the printer at 127.0.0.1:%1 refused the connection: nothing "
                                "listens on port %1 there";
    // An empty label: the system rejects the name without asking any name server.
    QTest::newRow("host name not found") << "name"
                                         << "the host name no..such.invalid was not found";
    QTest::newRow("timed out") << "timeout"
                               << "the printer at 127.0.0.1:%1 did not answer within 3 seconds";
    QTest::newRow("no route") << "route"
                              << "there is no route to";
    QTest::newRow("port name out of range") << "range"
                                            << "is not a number from 1 to 65535";
}

void tst_TcpBackend::namesWhyAConnectionFails()
{
    QFETCH(QString, kind);
    QFETCH(QString, words);
    TcpAddress address{QStringLiteral("127.0.0.1"), 0, {}};
    FullQueue full;
    if (kind == QLatin1String("refused")) {
        Listener gone;
        address.port = gone.server.serverPort();
        gone.server.close();
    } else if (kind == QLatin1String("name")) {
        address.host = QStringLiteral("no..such.invalid");
    } else if (kind == QLatin1String("timeout")) {
        QVERIFY(full.port != 0);
        address.port = full.port;
    } else if (kind == QLatin1String("route")) {
        QSKIP("no route needs an address outside this machine; the tests reach only loopback");
    } else {
        address = *TcpAddress::parse(QStringLiteral("tcp://127.0.0.1:70000"));
    }

    TcpBackend backend(address);
    QVERIFY(!backend.open(Mode));
    QVERIFY(!backend.isOpen());
    QVERIFY(!backend.lost());
    words.replace(QLatin1String("%1"), QString::number(address.port));
    QVERIFY2(backend.errorText().contains(words), qPrintable(backend.errorText()));
    QCOMPARE(backend.write("A"), 0);
    QCOMPARE(backend.read(1, 0, 0), QByteArray());
}

void tst_TcpBackend::aWriteReportsWhatTheConnectionTook()
{
    Listener printer;
    TcpBackend backend(printer.address());
    QVERIFY2(backend.open(Mode), qPrintable(backend.errorText()));
    QTcpSocket *far = printer.accept();
    QVERIFY(far);
    // The printer reads nothing: the connection fills up and the write stops short.
    const QByteArray data(64 * 1024 * 1024, 'x');
    const qint64 taken = backend.write(data);
    QVERIFY(taken > 0);
    QVERIFY2(taken < data.size(), QByteArray::number(taken).constData());
    // Every byte reported arrives, and no more.
    qint64 arrived = 0;
    const QDeadlineTimer deadline(DeadlineMs);
    while (arrived < taken && !deadline.hasExpired()) {
        if (far->bytesAvailable() == 0)
            far->waitForReadyRead(int(deadline.remainingTime()));
        arrived += far->read(1024 * 1024).size();
    }
    QCOMPARE(arrived, taken);
    QVERIFY(!far->waitForReadyRead(100));
    // Break, flow control and a reopen with other settings leave the connection alone.
    backend.setBreak(true);
    backend.setBreak(false);
    backend.setFlowControl(2);
    QVERIFY(backend.open(QStringLiteral("baud=4800 parity=E data=7 stop=2")));
    QCOMPARE(backend.write("ok"), 2);
    QVERIFY(far->waitForReadyRead(DeadlineMs));
    QCOMPARE(far->readAll(), QByteArray("ok"));
    QVERIFY(!backend.lost());
}

void tst_TcpBackend::anAnswerThatCameBeforeACloseIsReadAfterTheNextOpen()
{
    Listener printer;
    TcpBackend backend(printer.address());
    QVERIFY(backend.open(Mode));
    QTcpSocket *far = printer.accept();
    QVERIFY(far);
    far->write("\x06\x08");
    QVERIFY(far->waitForBytesWritten(DeadlineMs));
    // The terminal closes the port between a command and the reading of its answer.
    backend.close();
    QVERIFY(!backend.isOpen());
    QVERIFY(far->state() == QAbstractSocket::UnconnectedState ||
            far->waitForDisconnected(DeadlineMs));
    QVERIFY(!backend.lost());
    QVERIFY(backend.open(Mode));
    QVERIFY(printer.accept());
    QCOMPARE(backend.read(2, 1000, 10), QByteArray("\x06\x08"));
}

// The terminal looks for a close request between the slices of the wait for an answer's
// first byte; a byte that comes ends the wait as before.
void tst_TcpBackend::aLongFirstWaitLooksForAStopBetweenSlices()
{
    Listener printer;
    TcpBackend backend(printer.address());
    QVERIFY(backend.open(Mode));
    QTcpSocket *far = printer.accept();
    QVERIFY(far);
    int slicedAfterMs = -1;
    QCOMPARE(backend.readSliced(2, 1000, 10, slicedAfterMs), QByteArray());
    QCOMPARE(slicedAfterMs, LineTiming::WaitSliceMs);
    far->write("\x06\x08");
    QVERIFY(far->waitForBytesWritten(DeadlineMs));
    QByteArray got;
    const QDeadlineTimer deadline(DeadlineMs);
    do
        got = backend.readSliced(2, 1000, 10, slicedAfterMs);
    while (got.isEmpty() && slicedAfterMs > 0 && !deadline.hasExpired());
    QCOMPARE(got, QByteArray("\x06\x08"));
    QCOMPARE(slicedAfterMs, 0);
}

void tst_TcpBackend::thePrinterClosingTheConnectionIsALoss_data()
{
    QTest::addColumn<QByteArray>("lastWords");
    QTest::newRow("found by the next write") << QByteArray();
    QTest::newRow("found by a read, after the last bytes") << QByteArray("tail");
}

void tst_TcpBackend::thePrinterClosingTheConnectionIsALoss()
{
    QFETCH(QByteArray, lastWords);
    Listener printer;
    TcpBackend backend(printer.address());
    QVERIFY(backend.open(Mode));
    QTcpSocket *far = printer.accept();
    QVERIFY(far);
    if (!lastWords.isEmpty()) {
        far->write(lastWords);
        QVERIFY(far->waitForBytesWritten(DeadlineMs));
    }
    far->close();

    if (lastWords.isEmpty()) {
        QCOMPARE(backend.write("lost"), 0);
    } else {
        QByteArray got;
        const QDeadlineTimer deadline(DeadlineMs);
        while (backend.isOpen() && !deadline.hasExpired())
            got += backend.read(100, 100, 10);
        QCOMPARE(got, lastWords);
    }
    QVERIFY(!backend.isOpen());
    QVERIFY(backend.lost());
    QCOMPARE(
        backend.errorText(),
        QStringLiteral("the printer at %1 closed the connection").arg(printer.address().text()));
    // The next open connects afresh.
    QVERIFY(backend.open(Mode));
    QVERIFY(!backend.lost());
    QVERIFY(printer.accept());
}

void tst_TcpBackend::autoQueryReadsALateAnswerOnTheSameConnection_data()
{
    QTest::addColumn<int>("answerAfterMs");
    for (const int ms : {0, 150, 600, 900})
        QTest::addRow("answer after %d ms", ms) << ms;
}

// Auto Query waits 100 ms and closes the port before it reads the answer. On a network port
// that close must not drop the connection, or an answer sent after it is lost. The clock is
// virtual: each event pass of the read's wait follows one slice of it.
void tst_TcpBackend::autoQueryReadsALateAnswerOnTheSameConnection()
{
    QFETCH(int, answerAfterMs);
    Listener printer;
    SystemPortTerminal t(printer.address().text());
    t.core.terminal.input().autoQuery = true;
    t.core.terminal.input().commandLine = QStringLiteral("[ENQ]<8>");
    QTcpSocket *far = nullptr;
    qint64 askedAt = -1;
    bool answered = false;
    const auto answer = [&] {
        answered = far->write("\x06\x08") == 2 && far->waitForBytesWritten(DeadlineMs);
    };
    // Auto Query's wait comes once the command is written.
    t.pacer.onSleep = [&](int) {
        far = printer.accept();
        if (!far)
            return;
        QByteArray asked;
        const QDeadlineTimer deadline(DeadlineMs);
        while (!asked.contains("\x05\x08") && far->waitForReadyRead(deadline.remainingTime()))
            asked += far->readAll();
        askedAt = t.pacer.elapsedMs;
        if (answerAfterMs == 0)
            answer();
    };
    t.pacer.onEvents = [&](int) {
        if (askedAt < 0 || answered)
            return;
        t.pacer.elapsedMs += LineTiming::WaitSliceMs;
        if (t.pacer.elapsedMs - askedAt >= answerAfterMs)
            answer();
    };
    t.core.session.SendCommand_Click();

    QVERIFY(answered);
    QVERIFY2(t.transcript.contains(QLatin1String("**Cover is Closed**")),
             qPrintable(t.transcript));
    QVERIFY(!t.transcript.contains(QLatin1String("No Responce")));
    QVERIFY(!printer.server.hasPendingConnections());
    // The port is closed as before once the answer has been read.
    QVERIFY(far->state() == QAbstractSocket::UnconnectedState ||
            far->waitForDisconnected(DeadlineMs));
}

QTEST_GUILESS_MAIN(tst_TcpBackend)
#include "tst_tcpbackend.moc"
