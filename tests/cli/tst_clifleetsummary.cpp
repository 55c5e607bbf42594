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
// the ports were given, with the word and detail each printer's answer (or silence) earns,
// and the exit status of the worst of them.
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
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("status");

    // "SIM" is the built-in port; "printer" and "cover open" are virtual printers on network
    // ports; "silent" takes the connection and never answers; "refused" is a port where
    // nothing listens. $NAME is the port's name, $ADDRESS its address.
    const QString closed = QStringLiteral("ok\t**Cover is Closed**");
    QTest::newRow("every printer answers")
        << QStringList{"SIM", "printer", "printer"} << QStringList{closed, closed, closed} << 0;
    QTest::newRow("the cover's state per port")
        << QStringList{"cover open", "SIM"}
        << QStringList{"ok\t**Cover is Open**", closed} << 0;
    QTest::newRow("a silent printer")
        << QStringList{"printer", "silent"}
        << QStringList{closed, "no answer\tthe printer answered no read"} << 1;
    QTest::newRow("a refused connection outranks silence")
        << QStringList{"silent", "refused", "SIM"}
        << QStringList{"no answer\tthe printer answered no read",
                       "port failed\tcannot open port \"$NAME\": the printer at $ADDRESS refused "
                       "the connection",
                       closed}
        << 3;
}

void tst_CliFleetSummary::eachPortGetsItsLine()
{
    QFETCH(QStringList, printers);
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
        line.replace(QStringLiteral("$NAME"), name).replace(QStringLiteral("$ADDRESS"), address);
        expected << name + QLatin1Char('\t') + line;
    }
    arguments << QStringLiteral("--send") << QStringLiteral("[ENQ]<8>");
    const CliParse parse = parseCliArguments(arguments);
    QVERIFY2(parse.options, qPrintable(parse.error));

    std::unique_ptr<std::FILE, int (*)(std::FILE *)> summary(std::tmpfile(), std::fclose);
    QVERIFY(summary);
    QCOMPARE(CliFleet(*parse.options).run(summary.get()), status);
    QCOMPARE(readAll(summary.get()), expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

QTEST_GUILESS_MAIN(tst_CliFleetSummary)
#include "tst_clifleetsummary.moc"
