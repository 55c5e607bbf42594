#include "link/SerialBackend.h"
#include "link/TcpAddress.h"
#include "receipt/ReceiptFiles.h"
#include "support/ImageDifference.h"
#include "support/SimProgram.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int DeadlineMs = SimProgram::DeadlineMs;
const QString Mode = QStringLiteral("baud=19200 parity=N data=8 stop=1");

// Reads from the backend until the answer ends with the given text or the deadline passes.
QByteArray readUntil(PortBackend &port, const QByteArray &end)
{
    QByteArray got;
    const QDeadlineTimer deadline(DeadlineMs);
    while (!got.endsWith(end) && !deadline.hasExpired())
        got += port.read(256, 100, 10);
    return got;
}

// The same through a plain file descriptor, as any terminal program reads.
QByteArray readUntil(int fd, const QByteArray &end)
{
    QByteArray got;
    const QDeadlineTimer deadline(DeadlineMs);
    while (!got.endsWith(end) && !deadline.hasExpired()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(deadline.remainingTime())) <= 0)
            break;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, n);
    }
    return got;
}

} // namespace

// corvane-sim end to end: started, reached through its pseudo-terminal, ended by closing its
// standard input.
class tst_SimProgram : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answersThroughTheSerialBackend();
    void answersAnyProgramThatOpensThePath();
    void writesThePaperFileAndTracesCommands();
    void writesEachReceiptAsAnImage();
    void answersTheHostNeverReadsAreDroppedNotKept();
    void servesOneNetworkConnectionAtATime();
    void aHostThatStopsSendingStillReadsTheAnswers_data();
    void aHostThatStopsSendingStillReadsTheAnswers();
    void aPulsedDrawerIsReportedOpenThenShut();
    void refusesBadArguments_data();
    void refusesBadArguments();
    void aLaterConnectionIsAnsweredAfterARefusedCommand_data();
    void aLaterConnectionIsAnsweredAfterARefusedCommand();
    void waitingHostsAreServedInTurnAtTheDescriptorLimit_data();
    void waitingHostsAreServedInTurnAtTheDescriptorLimit();
    void receiptNumbersGoOnAfterTheFolderHighest();
    void aFileThatCannotBeWrittenIsReportedOnceWithItsCause_data();
    void aFileThatCannotBeWrittenIsReportedOnceWithItsCause();
};

void tst_SimProgram::answersThroughTheSerialBackend()
{
    SimProgram sim(
        {QStringLiteral("--model"), QStringLiteral("CV4700"), QStringLiteral("--cover-open")});
    QVERIFY2(sim.path.startsWith(QLatin1String("/dev/")), qPrintable(sim.path));

    SerialBackend port(sim.path);
    QVERIFY2(port.open(Mode), qPrintable(port.errorText()));
    QCOMPARE(port.write("\x05\x15"), 2);
    const QByteArray product = readUntil(port, "\r");
    QVERIFY2(product.contains("CMD:CV4700 "), product.constData());
    QCOMPARE(port.write("\x05\x08"), 2);
    QCOMPARE(readUntil(port, "\x08"), QByteArray("\x15\x08"));

    // The terminal closes the port between operations and opens it again.
    port.close();
    QVERIFY2(port.open(Mode), qPrintable(port.errorText()));
    QCOMPARE(port.write("\x05\x04"), 2);
    QCOMPARE(readUntil(port, "\x04"), QByteArray("\x06\x04"));
    port.close();

    QVERIFY(sim.quit());
}

void tst_SimProgram::answersAnyProgramThatOpensThePath()
{
    SimProgram sim({QStringLiteral("--drawer2-open")});
    for (int session = 0; session < 2; ++session) {
        const int fd = ::open(sim.path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "\x05\x02", 2), ssize_t(2));
        const QByteArray answer = readUntil(fd, "\x02");
        ::close(fd);
        QCOMPARE(answer, QByteArray("\x15\x02"));
    }
    QVERIFY(sim.quit());
}

void tst_SimProgram::writesThePaperFileAndTracesCommands()
{
    QTemporaryDir dir;
    const QString paperFile = dir.filePath(QStringLiteral("paper.prn"));
    SimProgram sim({QStringLiteral("--paper-file"), paperFile, QStringLiteral("--verbose"),
                    QStringLiteral("--paper"), QStringLiteral("low")});
    SerialBackend port(sim.path);
    QVERIFY2(port.open(Mode), qPrintable(port.errorText()));
    // The printer prints what came before a query before it answers it.
    QCOMPARE(port.write("Hello\x1b"
                        "a\x01\n\x05\x03"),
             11);
    QCOMPARE(readUntil(port, "\x03"), QByteArray("\x15\x03"));
    QFile file(paperFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("Hello\x1b"
                                        "a\x01\n"));
    port.close();

    QVERIFY(sim.quit());
    const QList<QByteArray> trace = sim.process.readAllStandardError().trimmed().split('\n');
    QCOMPARE(trace, QList<QByteArray>{"status query 03: NAK"});
}

// The demonstration receipt, sent by corvane-cli as a script, drawn by corvane-sim and
// compared with the reference image. CORVANE_UPDATE_REFERENCE=1 writes the reference.
void tst_SimProgram::writesEachReceiptAsAnImage()
{
    QTemporaryDir dir;
    SimProgram sim({QStringLiteral("--receipt-dir"), dir.path(), QStringLiteral("--verbose")});
    QVERIFY2(sim.path.startsWith(QLatin1String("/dev/")), qPrintable(sim.path));
    QProcess cli;
    cli.start(QStringLiteral(CORVANE_CLI_PATH),
              {QStringLiteral("--port"), sim.path, QStringLiteral("--script"),
               QStringLiteral(TEST_DATA_DIR "/scripts/receipt.dmo")});
    QVERIFY(cli.waitForFinished(DeadlineMs));
    QCOMPARE(cli.exitCode(), 0);

    // Printed after the cut, then answered: the printer has taken everything before it.
    SerialBackend port(sim.path);
    QVERIFY2(port.open(Mode), qPrintable(port.errorText()));
    QCOMPARE(port.write("Next\x1b\x07\n\x05\x09"), 9);
    QCOMPARE(readUntil(port, "\x09"), QByteArray("\x06\x09"));
    port.close();
    QVERIFY(sim.quit());
    const QByteArray trace = sim.process.readAllStandardError();
    QVERIFY2(trace.contains("skipped ESC <07> (2 bytes): not printed"), trace.constData());

    const QImage receipt(dir.filePath(QStringLiteral("receipt-0001.png")));
    QVERIFY(!receipt.isNull());
    const QString referencePath = QStringLiteral(TEST_DATA_DIR "/receipts/receipt.png");
    if (qEnvironmentVariableIntValue("CORVANE_UPDATE_REFERENCE"))
        QVERIFY(receipt.save(referencePath));
    // The file is black and white: the reference is compared as the file would hold it.
    const QImage reference = ReceiptFiles::fileImage(QImage(referencePath));
    QVERIFY(!reference.isNull());
    QCOMPARE(receipt.size(), reference.size());
    const qsizetype differing = differingPixels(receipt, reference);
    QVERIFY2(differing <= receipt.width() * receipt.height() / 2000,
             qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));

    // What followed the last cut is written when the program ends: margin, line, margin.
    const QImage tail(dir.filePath(QStringLiteral("receipt-0002.png")));
    QCOMPARE(tail.size(), QSize(576 + 32, 16 + 30 + 16));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("receipt-0003.png"))));
    // Nothing else is left: a file is written under another name and then renamed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

void tst_SimProgram::answersTheHostNeverReadsAreDroppedNotKept()
{
    SimProgram sim({QStringLiteral("--verbose")});
    sim.process.setReadChannel(QProcess::StandardError);
    const int fd = ::open(sim.path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    // 256 KiB of answers asked for and none read.
    QByteArray queries;
    for (int i = 0; i < 128 * 1024; ++i)
        queries += "\x05\x08";
    // The trace is read meanwhile: a full pipe would stop the simulator reading the line.
    QVERIFY(::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0);
    QByteArray trace;
    qsizetype written = 0;
    QDeadlineTimer deadline(DeadlineMs);
    while (written < queries.size() && !deadline.hasExpired()) {
        const ssize_t n = ::write(fd, queries.constData() + written, queries.size() - written);
        if (n > 0)
            written += n;
        else
            sim.process.waitForReadyRead(10);
        trace += sim.process.readAllStandardError();
    }
    QCOMPARE(written, queries.size());
    const QByteArray dropping = "further answers dropped";
    deadline.setRemainingTime(DeadlineMs);
    while (!trace.contains(dropping) && !deadline.hasExpired()) {
        sim.process.waitForReadyRead(10);
        trace += sim.process.readAllStandardError();
    }
    QVERIFY2(trace.contains(dropping), trace.constData());

    // What the host then reads is what was kept: the line's own buffer and the server's
    // backlog, not every answer.
    qsizetype answered = 0;
    const QByteArray dropped = "answers dropped while the far end read nothing";
    deadline.setRemainingTime(DeadlineMs);
    while (!trace.contains(dropped) && !deadline.hasExpired()) {
        char buffer[65536];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            answered += n;
        else
            sim.process.waitForReadyRead(10);
        trace += sim.process.readAllStandardError();
    }
    ::close(fd);
    QVERIFY2(trace.contains(dropped), trace.constData());
    QVERIFY(answered > 0);
    QVERIFY2(answered < queries.size() / 2, QByteArray::number(answered).constData());
    QVERIFY(sim.quit());
}

void tst_SimProgram::servesOneNetworkConnectionAtATime()
{
    SimProgram sim(
        {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--drawer1-open")});
    const std::optional<TcpAddress> address = TcpAddress::parse(sim.path);
    QVERIFY2(address && sim.path.startsWith(QLatin1String("127.0.0.1:")), qPrintable(sim.path));
    QTcpSocket first;
    QTcpSocket second;
    first.connectToHost(address->host, address->port);
    QVERIFY(first.waitForConnected(DeadlineMs));
    first.write("\x05\x01");
    QVERIFY(first.waitForReadyRead(DeadlineMs));
    QCOMPARE(first.readAll(), QByteArray("\x15\x01"));

    // The second host waits while the first holds the printer, then gets its answer.
    second.connectToHost(address->host, address->port);
    QVERIFY(second.waitForConnected(DeadlineMs));
    second.write("\x05\x02");
    QVERIFY(second.waitForBytesWritten(DeadlineMs));
    QVERIFY(!second.waitForReadyRead(200));
    first.disconnectFromHost();
    QVERIFY(second.waitForReadyRead(DeadlineMs));
    QCOMPARE(second.readAll(), QByteArray("\x06\x02"));
    QVERIFY(sim.quit());
}

void tst_SimProgram::aHostThatStopsSendingStillReadsTheAnswers_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("answer");
    // Another host holds the printer while this one sends and stops sending.
    QTest::addColumn<bool>("queued");
    QTest::newRow("status item") << QByteArray("\x05\x08") << QByteArray("\x15\x08") << false;
    QTest::newRow("real-time status after print data")
        << QByteArray("Receipt\n\x10\x04\x02") << QByteArray("\x16") << false;
    QTest::newRow("automatic status")
        << QByteArray("\x1d\x61\x0f") << QByteArray("\x3c\x00\x00\x00", 4) << false;
    QTest::newRow("model text") << QByteArray("\x1dIC") << QByteArray("_CV4200\0", 8) << false;
    QTest::newRow("status item, behind another host")
        << QByteArray("\x05\x08") << QByteArray("\x15\x08") << true;
    QTest::newRow("real-time status after print data, behind another host")
        << QByteArray("Receipt\n\x10\x04\x02") << QByteArray("\x16") << true;
}

// A host that shuts its sending side once it has asked, as a print server does, and reads
// until the printer closes the connection.
void tst_SimProgram::aHostThatStopsSendingStillReadsTheAnswers()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, answer);
    QFETCH(bool, queued);
    SimProgram sim({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--cover-open")});
    const std::optional<TcpAddress> address = TcpAddress::parse(sim.path);
    QVERIFY2(address, qPrintable(sim.path));
    QTcpSocket other;
    if (queued) {
        other.connectToHost(address->host, address->port);
        QVERIFY(other.waitForConnected(DeadlineMs));
    }
    QTcpSocket host;
    host.connectToHost(address->host, address->port);
    QVERIFY(host.waitForConnected(DeadlineMs));
    QCOMPARE(host.write(sent), sent.size());
    QVERIFY(host.waitForBytesWritten(DeadlineMs));
    QCOMPARE(::shutdown(int(host.socketDescriptor()), SHUT_WR), 0);
    if (queued) {
        // An answer to the other host: the printer has seen the waiting host's end by now.
        other.write("\x05\x01");
        QVERIFY(other.waitForReadyRead(DeadlineMs));
        QCOMPARE(other.readAll(), QByteArray("\x06\x01"));
        other.disconnectFromHost();
    }
    QByteArray got;
    const QDeadlineTimer deadline(DeadlineMs);
    while (host.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        host.waitForReadyRead(int(deadline.remainingTime()));
        got += host.readAll();
    }
    got += host.readAll();
    QCOMPARE(got, answer);
    QVERIFY(sim.quit());
}

// Drawer pulses and the drawer falling shut come as automatic status blocks, on the
// program's own clock.
void tst_SimProgram::aPulsedDrawerIsReportedOpenThenShut()
{
    SimProgram sim({QStringLiteral("--drawer-close-ms"), QStringLiteral("50")});
    const int fd = ::open(sim.path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    const QByteArray sent("\x1d\x61\x01\x1bp\x00\x19\xfa", 8);
    QCOMPARE(::write(fd, sent.constData(), size_t(sent.size())), ssize_t(sent.size()));
    const QByteArray closed("\x14\x00\x00\x00", 4);
    const QByteArray answers = readUntil(fd, QByteArray("\x10\x00\x00\x00", 4) + closed);
    ::close(fd);
    QCOMPARE(answers, closed + QByteArray("\x10\x00\x00\x00", 4) + closed);
    QVERIFY(sim.quit());
}

void tst_SimProgram::refusesBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown paper state")
        << QStringList{"--paper", "wet"} << 2 << "--paper must be present, low or out";
    QTest::newRow("unknown option") << QStringList{"--lid-open"} << 2 << "lid-open";
    QTest::newRow("stray argument") << QStringList{"CV4700"} << 2 << "CV4700";
    QTest::newRow("network port beyond 65535")
        << QStringList{"--tcp", "70000"} << 2 << "--tcp must be [ADDRESS:]PORT";
    QTest::newRow("network address that is a name")
        << QStringList{"--tcp", "printer:9100"} << 2 << "--tcp must be [ADDRESS:]PORT";
    QTest::newRow("receipt folder that cannot be made")
        << QStringList{"--receipt-dir", "/proc/receipts"} << 1 << "/proc/receipts";
    QTest::newRow("drawer time that is not a number")
        << QStringList{"--drawer-close-ms", "2s"} << 2 << "--drawer-close-ms must be milliseconds";
    QTest::newRow("paper file in a missing folder")
        << QStringList{"--paper-file", "/nonexistent/folder/paper.prn"} << 1
        << "/nonexistent/folder/paper.prn";
}

void tst_SimProgram::refusesBadArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    SimProgram sim(arguments);
    QVERIFY(sim.process.state() == QProcess::NotRunning || sim.process.waitForFinished(DeadlineMs));
    QCOMPARE(sim.process.exitCode(), exitCode);
    QVERIFY(sim.path.isEmpty());
    const QString error = QString::fromLocal8Bit(sim.process.readAllStandardError());
    QVERIFY2(error.contains(message), qPrintable(error));
}

void tst_SimProgram::aLaterConnectionIsAnsweredAfterARefusedCommand_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("raster image claiming 4 GB")
        << QByteArray("\x1dv0\x00\xff\xff\xff\xff", 8) << "GS v 0 refused: it claims 4294836225";
    QTest::newRow("stored image claiming 34 GB")
        << QByteArray("\x1cq\x01\xff\xff\xff\xff", 7) << "FS q refused: it claims at least";
}

// The refused command's data swallow the rest of its own connection, ESC @ and a query
// included; the next host is answered.
void tst_SimProgram::aLaterConnectionIsAnsweredAfterARefusedCommand()
{
    QFETCH(QByteArray, sent);
    QFETCH(QString, refusal);
    SimProgram sim({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--verbose")});
    const std::optional<TcpAddress> address = TcpAddress::parse(sim.path);
    QVERIFY2(address, qPrintable(sim.path));
    QTcpSocket bad;
    bad.connectToHost(address->host, address->port);
    QVERIFY(bad.waitForConnected(DeadlineMs));
    bad.write(sent + "\x1b@\x05\x01");
    QVERIFY(bad.waitForBytesWritten(DeadlineMs));
    bad.disconnectFromHost();
    for (int i = 0; i < 2; ++i) {
        QTcpSocket later;
        later.connectToHost(address->host, address->port);
        QVERIFY(later.waitForConnected(DeadlineMs));
        later.write("\x10\x04\x01\x05\x01");
        QByteArray got;
        const QDeadlineTimer deadline(DeadlineMs);
        while (got.size() < 3 && later.waitForReadyRead(int(deadline.remainingTime())))
            got += later.readAll();
        QCOMPARE(got, QByteArray("\x16\x06\x01"));
    }
    QVERIFY(sim.quit());
    const QByteArray trace = sim.process.readAllStandardError();
    QVERIFY2(trace.contains(refusal.toLatin1()), trace.constData());
}

void tst_SimProgram::waitingHostsAreServedInTurnAtTheDescriptorLimit_data()
{
    QTest::addColumn<int>("descriptors");
    QTest::addColumn<int>("hosts");
    // The cap follows the limit: 16 waiting at 32 descriptors, 10 at 20. (Below some 12
    // descriptors the system refuses a connection first; the sanitizers then cannot check
    // memory, having no descriptor either, so that case is not run here.)
    QTest::newRow("32 descriptors, 40 hosts") << 32 << 40;
    QTest::newRow("20 descriptors, 30 hosts") << 20 << 30;
}

// Hosts beyond what the program may hold wait in the system's queue; each is answered in
// turn as the one before leaves, and the program goes on.
void tst_SimProgram::waitingHostsAreServedInTurnAtTheDescriptorLimit()
{
    QFETCH(int, descriptors);
    QFETCH(int, hosts);
    SimProgram sim({QStringLiteral("--tcp"), QStringLiteral("0")},
                   {QStringLiteral("prlimit"), QStringLiteral("--nofile=%1").arg(descriptors)});
    const std::optional<TcpAddress> address = TcpAddress::parse(sim.path);
    QVERIFY2(address, qPrintable(sim.path));
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < hosts; ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->connectToHost(address->host, address->port);
        QVERIFY(clients.back()->waitForConnected(DeadlineMs));
        clients.back()->write("\x05\x01");
        QVERIFY(clients.back()->waitForBytesWritten(DeadlineMs));
    }
    for (int i = 0; i < hosts; ++i) {
        QTcpSocket &client = *clients[size_t(i)];
        QVERIFY2(client.waitForReadyRead(DeadlineMs), qPrintable(QString::number(i)));
        QCOMPARE(client.readAll(), QByteArray("\x06\x01"));
        client.disconnectFromHost();
    }
    QCOMPARE(sim.process.state(), QProcess::Running);
    QVERIFY(sim.quit());
}

// A second run on the same folder never writes over the first run's receipts.
void tst_SimProgram::receiptNumbersGoOnAfterTheFolderHighest()
{
    QTemporaryDir dir;
    QFile earlier(dir.filePath(QStringLiteral("receipt-0041.png")));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier run's receipt");
    earlier.close();
    for (const char *expected : {"receipt-0042.png", "receipt-0043.png"}) {
        SimProgram sim({QStringLiteral("--receipt-dir"), dir.path()});
        SerialBackend port(sim.path);
        QVERIFY2(port.open(Mode), qPrintable(port.errorText()));
        QCOMPARE(port.write("Total\n\x1dV\x01\x05\x09"), 11);
        QCOMPARE(readUntil(port, "\x09"), QByteArray("\x06\x09"));
        port.close();
        QVERIFY(sim.quit());
        QVERIFY(!QImage(dir.filePath(QLatin1String(expected))).isNull());
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("an earlier run's receipt"));
}

void tst_SimProgram::aFileThatCannotBeWrittenIsReportedOnceWithItsCause_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("message");
    QTest::newRow("paper file on a full device")
        << "--paper-file"
        << "cannot write /dev/full: No space left on device";
    // A folder where the receipt is to go.
    QTest::newRow("receipt file in the place of a folder")
        << "--receipt-dir"
        << "cannot write %1/receipt-0001.png: Is a directory";
}

void tst_SimProgram::aFileThatCannotBeWrittenIsReportedOnceWithItsCause()
{
    QFETCH(QString, option);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString target = QStringLiteral("/dev/full");
    if (option == QLatin1String("--receipt-dir")) {
        target = dir.path();
        QVERIFY(QDir(target).mkdir(QStringLiteral("receipt-0001.png")));
        message = message.arg(target);
    }
    SimProgram sim({option, target});
    SerialBackend port(sim.path);
    QVERIFY2(port.open(Mode), qPrintable(port.errorText()));
    // Printed before it is answered: the printer has taken the print data.
    QCOMPARE(port.write("\x05\x01"), 2);
    QCOMPARE(readUntil(port, "\x01"), QByteArray("\x06\x01"));
    if (option == QLatin1String("--paper-file")) {
        // Two runs of print data in one write: the failure is told once, and the program
        // ends by itself.
        port.write("Hello\n\x05\x01World\n");
    } else {
        // A receipt handed to a writer, then more printing: the failure is told once, when
        // printing goes on or at the end.
        port.write("Hello\n\x1dV\x01\x05\x01");
        QCOMPARE(readUntil(port, "\x01"), QByteArray("\x06\x01"));
        port.write("World\n\x1dV\x01");
        sim.process.closeWriteChannel();
    }
    QVERIFY(sim.process.waitForFinished(DeadlineMs));
    port.close();
    QCOMPARE(sim.process.exitCode(), 1);
    // The program's own messages, without what Qt may say on the side.
    const QStringList errors = QString::fromLocal8Bit(sim.process.readAllStandardError())
                                   .split(QLatin1Char('\n'))
                                   .filter(QRegularExpression(QStringLiteral("^corvane-sim: ")));
    QCOMPARE(errors, QStringList{QStringLiteral("corvane-sim: ") + message});
}

QTEST_GUILESS_MAIN(tst_SimProgram)
#include "tst_simprogram.moc"
