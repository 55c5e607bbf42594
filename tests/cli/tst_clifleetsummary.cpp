#include "cli/CliFleet.h"
#include "cli/CliOptions.h"
#include "printer/VirtualPrinter.h"
#include "sim/TcpServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTest>

#include <cstdio>
#include <memory>
#include <vector>

// corvane-cli's job on several ports, run in-process: one summary line per port, in the order
// the ports were given, with how its job ended, the printer's state as its answers (or
// silence) told it, and the cause of a failure; the exit status of the worst of them.
class tst_CliFleetSummary : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void eachPortGetsItsLine_data();
    void eachPortGetsItsLine();
};

namespace {

// A virtual printer on a loopback port, served from the test's own thread while the fleet
// waits for its ports.
struct NetworkPrinter
{
    explicit NetworkPrinter(bool coverOpen)
    {
        printer.setCoverOpen(coverOpen);
        QObject::connect(&server, &TcpServer::received, &printer, &VirtualPrinter::receive);
        QObject::connect(&printer, &VirtualPrinter::answered, &server, &TcpServer::send);
        listening = server.listen({QHostAddress(QHostAddress::LocalHost), 0});
    }

    VirtualPrinter printer;
    TcpServer server;
    bool listening = false;
};

QString readAll(std::FILE *file)
{
    std::rewind(file);
    QByteArray bytes;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, qsizetype(n));
    return QString::fromLocal8Bit(bytes);
}

} // namespace

void tst_CliFleetSummary::eachPortGetsItsLine_data()
{
    QTest::addColumn<QStringList>("printers");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("status");

    // "SIM" is the built-in port; "printer" and "cover open" are virtual printers on network
    // ports; "silent" takes the connection and never answers; "refused" is a port where
    // nothing listens. $NAME is the port's name, $ADDRESS its address, $PORT its number.
    const QStringList cover{"--send", "[ENQ]<8>"};
    const QString closed = QStringLiteral("ok\tcover closed");
    QTest::newRow("every printer answers")
        << QStringList{"SIM", "printer", "printer"} << cover << QStringList{closed, closed, closed}
        << 0;
    QTest::newRow("the cover's state per port")
        << QStringList{"cover open", "SIM"} << cover
        << QStringList{"ok\tcover open", closed} << 0;
    // Every answer of the run, each once, in the order first shown: the last alone would
    // hide the open cover.
    QTest::newRow("each answer of the run")
        << QStringList{"cover open", "SIM"}
        << QStringList{"--send", "[ENQ]<8>", "--send", "[ENQ]<4>", "--send", "[ENQ]<8>",
                       "--send", "[ENQ]<4>"}
        << QStringList{"ok\tcover open, paper present", "ok\tcover closed, paper present"} << 0;
    QTest::newRow("a last query unanswered")
        << QStringList{"SIM"} << cover + QStringList{"--get-response"}
        << QStringList{"ok\tcover closed, no answer"} << 0;
    // A printer that never answers does not fail a job that ran, as on one port alone.
    QTest::newRow("a silent printer")
        << QStringList{"printer", "silent"} << cover << QStringList{closed, "ok\tno answer"} << 0;
    QTest::newRow("a refused connection")
        << QStringList{"silent", "refused", "SIM"} << cover
        << QStringList{"ok\tno answer",
                       "port failed\t\tcannot open port \"$NAME\": the printer at "
                       "$ADDRESS refused the connection: nothing listens on port $PORT there (the "
                       "printer's raw port is turned off, or the port number is wrong)",
                       closed}
        << 3;
}

void tst_CliFleetSummary::eachPortGetsItsLine()
{
    QFETCH(QStringList, printers);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, lines);
    QFETCH(int, status);

    std::vector<std::unique_ptr<NetworkPrinter>> network;
    std::vector<std::unique_ptr<QTcpServer>> silent;
    QStringList arguments;
    QStringList expected;
    for (qsizetype i = 0; i < printers.size(); ++i) {
        const QString &kind = printers.at(i);
        quint16 port = 0;
        if (kind == QLatin1String("printer") || kind == QLatin1String("cover open")) {
            network.push_back(std::make_unique<NetworkPrinter>(kind == QLatin1String("cover open")));
            QVERIFY(network.back()->listening);
            port = network.back()->server.listeningAt().section(QLatin1Char(':'), -1).toUShort();
        } else if (kind != QLatin1String("SIM")) {
            silent.push_back(std::make_unique<QTcpServer>());
            QVERIFY(silent.back()->listen(QHostAddress::LocalHost));
            port = silent.back()->serverPort();
            if (kind == QLatin1String("refused"))
                silent.back()->close();
        }
        const QString address = QStringLiteral("127.0.0.1:%1").arg(port);
        const QString name = port == 0 ? kind : QStringLiteral("tcp://") + address;
        arguments << QStringLiteral("--port") << name;
        QString line = lines.at(i);
        line.replace(QStringLiteral("$NAME"), name)
            .replace(QStringLiteral("$ADDRESS"), address)
            .replace(QStringLiteral("$PORT"), QString::number(port));
        expected << name + QLatin1Char('\t') + line;
    }
    arguments << actions;
    const CliParse parse = parseCliArguments(arguments);
    QVERIFY2(parse.options, qPrintable(parse.error));

    std::unique_ptr<std::FILE, int (*)(std::FILE *)> summary(std::tmpfile(), std::fclose);
    QVERIFY(summary);
    QCOMPARE(CliFleet(*parse.options).run(summary.get()), status);
    QCOMPARE(readAll(summary.get()), expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

QTEST_GUILESS_MAIN(tst_CliFleetSummary)
#include "tst_clifleetsummary.moc"
