#include "support/SystemErrors.h"
#include "support/CliProgram.h"
#include "support/PtyMaster.h"

#include <cerrno>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <vector>

// corvane-cli with one job for many printers: a summary line per port, each port's
// transcript in its own file exactly as a run on that port alone writes it, and no printer
// holding up the others.
class tst_CliFleet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void eachPortGetsItsSummaryAndTranscript();
    void aSlowPrinterHoldsUpNobody();
    void aLateNetworkAnswerIsReadOnEveryPort();
    void aPortWhoseTranscriptCannotBeMadeFailsAlone();
    void aSignalStopsEveryPort();
    void aJobThatCannotStartSaysWhy_data();
    void aJobThatCannotStartSaysWhy();
};

namespace {

const QString StatusQuery = QStringLiteral("[ENQ]<8>");

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The summary lines, one per port, in the order printed.
QStringList summaryLines(const CliRun &run)
{
    QStringList lines = QString::fromLocal8Bit(run.out).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

// A printer played by the test that answers the status query once every printer of its
// group has received one: only a job that talks to all of them at once gets any answer.
struct GroupPrinter
{
    PtyMaster line;
    QByteArray received;
    bool answered = false;
};

void pumpGroup(std::vector<std::unique_ptr<GroupPrinter>> &group)
{
    bool allAsked = true;
    for (const auto &printer : group) {
        printer->received += printer->line.drain();
        allAsked = allAsked && printer->received.contains("\x05\x08");
    }
    for (const auto &printer : group)
        if (allAsked && !printer->answered)
            printer->answered = printer->line.write("\x06\x08");
}

// A network printer played by the test that answers the status query a set time after it
// came, on the connection it came over.
struct LatePrinter
{
    explicit LatePrinter(int delayMs)
        : delayMs(delayMs)
    {
        server.listen(QHostAddress::LocalHost);
    }

    void pump()
    {
        while (server.waitForNewConnection(0) && server.hasPendingConnections())
            connections.append(server.nextPendingConnection());
        for (QTcpSocket *connection : std::as_const(connections)) {
            connection->waitForReadyRead(0);
            if (!asked && connection->readAll().contains("\x05\x08")) {
                asked = connection;
                answerAt.setRemainingTime(delayMs);
            }
        }
        if (asked && !answered && answerAt.hasExpired()) {
            asked->write("\x06\x08");
            answered = asked->waitForBytesWritten(1000);
        }
    }

    int delayMs;
    QTcpServer server;
    QList<QTcpSocket *> connections;
    QTcpSocket *asked = nullptr;
    QDeadlineTimer answerAt;
    bool answered = false;
};

} // namespace

void tst_CliFleet::eachPortGetsItsSummaryAndTranscript()
{
    struct Port
    {
        QString name;
        QString summary;
        QString transcript;
    };
    // Virtual printers on loopback ports, named both ways a network port can be written.
    std::vector<std::unique_ptr<SimProgram>> sims;
    QList<Port> ports;
    for (int i = 0; i < 18; ++i) {
        const bool coverOpen = i % 8 == 3;
        QStringList arguments{QStringLiteral("--tcp"), QStringLiteral("0")};
        if (coverOpen)
            arguments << QStringLiteral("--cover-open");
        sims.push_back(std::make_unique<SimProgram>(arguments));
        const QString address = sims.back()->path;
        QVERIFY2(address.startsWith(QLatin1String("127.0.0.1:")), "corvane-sim did not start");
        const bool withScheme = i % 2 == 0;
        const QString name = withScheme ? QStringLiteral("tcp://") + address : address;
        QString file = (withScheme ? QStringLiteral("tcp_") : QString()) + address;
        file.replace(QLatin1Char(':'), QLatin1Char('_'));
        ports.append({name,
                      name + (coverOpen ? QStringLiteral("\tok\tcover open")
                                        : QStringLiteral("\tok\tcover closed")),
                      file + QStringLiteral(".txt")});
    }
    // A printer that takes the connection and never answers, and an address where nothing
    // listens any more.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QString silentName = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
    ports.insert(5, {silentName,
                     silentName + QStringLiteral("\tok\tno answer"),
                     QStringLiteral("127.0.0.1_%1.txt").arg(silent.serverPort())});
    QTcpServer gone;
    QVERIFY(gone.listen(QHostAddress::LocalHost));
    const quint16 gonePort = gone.serverPort();
    gone.close();
    const QString goneName = QStringLiteral("tcp://127.0.0.1:%1").arg(gonePort);
    ports.insert(11, {goneName,
                      goneName + QStringLiteral("\tport failed\t\tcannot open port \"%1\": the "
                                                "printer at 127.0.0.1:%2 refused the connection")
                                     .arg(goneName)
                                     .arg(gonePort),
                      QStringLiteral("tcp_127.0.0.1_%1.txt").arg(gonePort)});

    QTemporaryDir dir;
    QStringList arguments{QStringLiteral("--transcript-dir"), dir.path(), QStringLiteral("--send"),
                          StatusQuery};
    for (const Port &port : std::as_const(ports))
        arguments << QStringLiteral("--port") << port.name;
    const CliRun fleet = runCli(arguments);

    QCOMPARE(fleet.exitCode, 3);
    const QStringList summary = summaryLines(fleet);
    QCOMPARE(summary.size(), ports.size());
    for (qsizetype i = 0; i < ports.size(); ++i)
        QVERIFY2(summary.at(i).startsWith(ports.at(i).summary), qPrintable(summary.at(i)));
    QVERIFY2(fleet.err.startsWith("[" + goneName.toLocal8Bit() + "] corvane-cli: cannot open"),
             fleet.err.constData());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), ports.size());

    for (const Port &port : std::as_const(ports)) {
        const CliRun alone =
            runCli({QStringLiteral("--port"), port.name, QStringLiteral("--send"), StatusQuery});
        QCOMPARE(fileContents(dir.filePath(port.transcript)), alone.out);
    }
}

void tst_CliFleet::aSlowPrinterHoldsUpNobody()
{
    std::vector<std::unique_ptr<GroupPrinter>> group;
    for (int i = 0; i < 3; ++i) {
        group.push_back(std::make_unique<GroupPrinter>());
        QVERIFY(group.back()->line.isValid());
    }
    PtyMaster dead;
    QVERIFY(dead.isValid());
    // The ports file lists the rest, with the blank lines and comments a person writes.
    QTemporaryDir dir;
    QFile list(dir.filePath(QStringLiteral("ports.txt")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("# the shop floor\n\n  " + dead.path().toLocal8Bit() + "  \n" +
               group.at(1)->line.path().toLocal8Bit() + "\n#" +
               group.at(2)->line.path().toLocal8Bit() + "\n" +
               group.at(2)->line.path().toLocal8Bit());
    list.close();

    const CliRun run =
        runCli({QStringLiteral("--port"), group.at(0)->line.path(), QStringLiteral("--ports-file"),
                list.fileName(), QStringLiteral("--send"), StatusQuery},
               [&group, &dead] {
                   pumpGroup(group);
                   dead.drain();
               });

    const QString closed = QStringLiteral("\tok\tcover closed");
    QCOMPARE(summaryLines(run),
             QStringList({group.at(0)->line.path() + closed,
                          dead.path() + QStringLiteral("\tok\tno answer"),
                          group.at(1)->line.path() + closed, group.at(2)->line.path() + closed}));
    // A printer that did not answer does not fail a job that ran: one port alone exits 0 too.
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
}

// Auto Query closes the port before it reads the answer: a network port stays connected
// through that close, so an answer that comes later within the read's wait is read.
void tst_CliFleet::aLateNetworkAnswerIsReadOnEveryPort()
{
    std::vector<std::unique_ptr<LatePrinter>> printers;
    QStringList arguments{QStringLiteral("--send"), StatusQuery};
    QStringList expected;
    for (const int delayMs : {0, 150, 600, 900, 0, 150, 600, 900}) {
        printers.push_back(std::make_unique<LatePrinter>(delayMs));
        QVERIFY(printers.back()->server.isListening());
        const QString name = QStringLiteral("127.0.0.1:%1").arg(printers.back()->server.serverPort());
        arguments << QStringLiteral("--port") << name;
        expected << name + QStringLiteral("\tok\tcover closed");
    }
    const CliRun run = runCli(arguments, [&printers] {
        for (const auto &printer : printers)
            printer->pump();
    });
    QCOMPARE(summaryLines(run), expected);
    QCOMPARE(run.exitCode, 0);
    for (const auto &printer : printers)
        QCOMPARE(printer->connections.size(), 1);
}

// A port whose transcript file cannot be made fails alone, with the cause on its summary
// line; one port in flight at a time takes the ports in turn.
void tst_CliFleet::aPortWhoseTranscriptCannotBeMadeFailsAlone()
{
    std::vector<std::unique_ptr<SimProgram>> sims;
    QStringList arguments{QStringLiteral("--jobs"), QStringLiteral("1")};
    QStringList expected;
    QTemporaryDir dir;
    for (int i = 0; i < 3; ++i) {
        sims.push_back(std::make_unique<SimProgram>(QStringList{"--tcp", "0"}));
        const QString address = sims.back()->path;
        QVERIFY2(address.startsWith(QLatin1String("127.0.0.1:")), "corvane-sim did not start");
        arguments << QStringLiteral("--port") << address;
        expected << address + QStringLiteral("\tok\tcover closed");
    }
    QString blocked = sims.at(1)->path;
    blocked.replace(QLatin1Char(':'), QLatin1Char('_'));
    QVERIFY(QDir(dir.path()).mkdir(blocked + QStringLiteral(".txt")));
    expected[1] = sims.at(1)->path +
                  QStringLiteral("\tfailed\t\tcannot write transcript file \"%1/%2.txt\": ")
                      .arg(dir.path(), blocked);

    const CliRun run = runCli(arguments + QStringList{QStringLiteral("--transcript-dir"),
                                                      dir.path(), QStringLiteral("--send"),
                                                      StatusQuery});
    const QStringList summary = summaryLines(run);
    QCOMPARE(summary.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        QVERIFY2(summary.at(i).startsWith(expected.at(i)), qPrintable(summary.at(i)));
    QCOMPARE(run.exitCode, 1);
}

void tst_CliFleet::aSignalStopsEveryPort()
{
    PtyMaster first;
    PtyMaster second;
    QVERIFY(first.isValid() && second.isValid());
    QTemporaryDir dir;
    QFile script(dir.filePath(QStringLiteral("wait.dmo")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("A{PAUSE:60}B\r\n");
    script.close();
    QProcess cli;
    cli.start(QStringLiteral(CORVANE_CLI_PATH),
              {QStringLiteral("--port"), first.path(), QStringLiteral("--port"), second.path(),
               QStringLiteral("--script"), script.fileName()});
    // Both ports are in their pause once each has counted down on standard error.
    QByteArray err;
    const QDeadlineTimer deadline(SimProgram::DeadlineMs);
    while (err.count("Demo Paused 60") < 2 && !deadline.hasExpired() &&
           cli.state() != QProcess::NotRunning) {
        cli.waitForReadyRead(50);
        err += cli.readAllStandardError();
    }
    QCOMPARE(err.count("Demo Paused 60"), 2);
    cli.terminate();
    QVERIFY(cli.waitForFinished(SimProgram::DeadlineMs));
    QCOMPARE(cli.exitCode(), 128 + SIGTERM);
    const QString stopped = QStringLiteral("\tstopped\t\tstopped by signal %1").arg(SIGTERM);
    QCOMPARE(QString::fromLocal8Bit(cli.readAllStandardOutput()),
             first.path() + stopped + QLatin1Char('\n') + second.path() + stopped +
                 QLatin1Char('\n'));
    QCOMPARE(first.drain() + second.drain(), QByteArray("AA"));
}

void tst_CliFleet::aJobThatCannotStartSaysWhy_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("complaint");
    // $DIR is a fresh folder holding "file" (a plain file) and "comments" (a ports file
    // with nothing but a comment).
    QTest::newRow("ports file missing")
        << QStringList{"--ports-file", "$DIR/none.txt"} << 1
        << "cannot read ports file \"$DIR/none.txt\": " + systemError(ENOENT);
    QTest::newRow("ports file naming no port") << QStringList{"--ports-file", "$DIR/comments"} << 1
                                               << "ports file \"$DIR/comments\" names no port";
    QTest::newRow("a port named twice")
        << QStringList{"--port", "None", "--port", "SIM", "--port", "None"} << 1
        << "port \"None\" is named twice";
    QTest::newRow("one log for several ports")
        << QStringList{"--port", "None", "--port", "SIM", "--log", "$DIR/run.log"} << 2
        << "--log keeps the transcript of one port";
    QTest::newRow("transcript folder is a file")
        << QStringList{"--port", "None", "--transcript-dir", "$DIR/file"} << 1
        << "cannot make the transcript folder \"$DIR/file\"";
}

void tst_CliFleet::aJobThatCannotStartSaysWhy()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, complaint);
    QTemporaryDir dir;
    for (const char *name : {"file", "comments"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# nothing here\n");
    }
    arguments.replaceInStrings(QStringLiteral("$DIR"), dir.path());
    complaint.replace(QStringLiteral("$DIR"), dir.path());
    const CliRun run = runCli(arguments + QStringList{QStringLiteral("--send"), StatusQuery});
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.contains(complaint.toLocal8Bit()), run.err.constData());
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("run.log"))));
}

QTEST_GUILESS_MAIN(tst_CliFleet)
#include "tst_clifleet.moc"
