/*
 * Drives the terminal against the simulated port "SIM" through SimTerminal, which builds a
 * CoreWiring on the machine's ports with a test operator and pacer, selects SIM and collects the
 * transcript. Most tests send bytes with exchange, which prepares and holds the lease, writes one
 * block and reads the reply with Get_Info. They then compare the answer bytes, the port list, the
 * status messages in the transcript or the virtual printer's state. The last test uses SimLine on
 * its own to check how many answers it keeps when nobody reads them.
 */
#include "link/SimBackend.h"
#include "link/SystemPorts.h"
#include "printer/VirtualPrinter.h"
#include "session/CoreWiring.h"
#include "support/TestOperator.h"
#include "support/TestPacer.h"
#include "terminal/CommandSender.h"
#include "terminal/ResponseReader.h"

#include <QTest>

namespace {

// A terminal core on the machine's real ports, set to "SIM".
struct SimTerminal
{
    // Members are built in declaration order, so ports, op and pacer exist before core is built
    // from them, and terminal and session then bind to parts of core; the same TestPacer fills
    // both of core's pacing parameters.
    SimTerminal()
        : core(ports, op, pacer, pacer)
        , terminal(core.terminal)
        , session(core.session)
    {
        // Each SimTerminal starts on SIM; tests that want another port call choosePort again after
        // construction.
        terminal.lease().choosePort(QStringLiteral("SIM"));
        // Every piece of appended transcript text is added to transcript, so tests can check the
        // end of what the session showed; the terminal is the connection's context object, so the
        // connection ends with it.
        QObject::connect(&terminal, &Terminal::transcriptAppended, &terminal,
                         [this](const QString &text) { transcript += text; });
    }
    // Writes bytes as one block on a prepared, held port and returns what Get_Info reads back. An
    // empty array still runs preparePort and Get_Info, which the product check uses to drop
    // pending input before its query.
    QByteArray exchange(const QByteArray &bytes)
    {
        terminal.lease().preparePort();
        terminal.lease().hold();
        // The length is passed separately; bytes.size() sends the whole array, zero bytes
        // included.
        terminal.lease().Send_Info(bytes, bytes.size());
        return terminal.Get_Info();
    }

    // Declared before core because core is built from ports, op and pacer.
    SystemPorts ports;
    TestOperator op;
    TestPacer pacer;
    CoreWiring core;
    Terminal &terminal;
    Session &session;
    // Everything the terminal appended to its transcript since construction.
    QString transcript;
};

// The model name as the product check takes it: more than 10 characters, then the 6 after
// "CMD" and one separator.
QString productName(const QByteArray &answer)
{
    // For the answer "ABCDEFCMD_CV4200" cmd is 6, so j is 10 and mid(10, 6) gives "CV4200"; the
    // byte after "CMD" is skipped as the separator.
    const qsizetype cmd = answer.indexOf("CMD");
    // Without "CMD", j is set to the end, so the check below returns an empty name.
    const qsizetype j = cmd < 0 ? answer.size() : cmd + 4;
    // Answers of ten bytes or fewer, or with nothing after the separator, give an empty name,
    // which the model list never contains.
    if (answer.size() <= 10 || j >= answer.size())
        return {};
    return QString::fromLatin1(answer.mid(j, 6));
}

} // namespace

// The port "SIM": the terminal talking to its built-in virtual printer.
class tst_SimPort : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void portListEndsWithTheVirtualPrinter();
    void statusQueryIsAnsweredThroughTheControl_data();
    void statusQueryIsAnsweredThroughTheControl();
    void productCheckFindsTheModel_data();
    void productCheckFindsTheModel();
    void getResponseShowsTheStatusMessage_data();
    void getResponseShowsTheStatusMessage();
    void answerWaitsWhileThePortIsClosedBetweenOperations();
    void printerLastsAcrossPortChangesAndAnnouncesItselfOnce();
    void answersNeverReadAreKeptUpToTheLimit();
};

// PortName is walked from index 0 until it returns an empty name; the SIM entry must come last and
// appear exactly once.
void tst_SimPort::portListEndsWithTheVirtualPrinter()
{
    SimTerminal t;
    QStringList names;
    for (qint32 i = 0; !t.terminal.printer().PortName(i).isEmpty(); ++i)
        names.append(t.terminal.printer().PortName(i));
    QVERIFY(!names.isEmpty());
    QCOMPARE(names.last(), QStringLiteral("SIM\tVirtual Corvane printer"));
    QCOMPARE(names.count(QStringLiteral("SIM\tVirtual Corvane printer")), 1);
}

void tst_SimPort::statusQueryIsAnsweredThroughTheControl_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("coverOpen");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("answer");
    // The first three rows share this query, so only the port name and the cover state change
    // between them.
    const QByteArray enq("\x05\x08");
    QTest::newRow("typed, cover closed") << "SIM" << false << enq << QByteArray("\x06\x08");
    QTest::newRow("typed, cover open") << "SIM" << true << enq << QByteArray("\x15\x08");
    // A list entry, with its tab and description, must reach the same virtual printer as the bare
    // name.
    QTest::newRow("chosen from the list")
        << "SIM\tVirtual Corvane printer" << true << enq << QByteArray("\x15\x08");
    QTest::newRow("real-time status, cover open")
        << "SIM" << true << QByteArray("\x10\x04\x02") << QByteArray("\x16");
    QTest::newRow("automatic status, cover open")
        << "SIM" << true << QByteArray("\x1d\x61\x02") << QByteArray("\x3c\x00\x00\x00", 4);
    QTest::newRow("model") << "SIM" << false << QByteArray("\x1dI\x01") << QByteArray("\x20");
    // The last two bytes lie inside image data, so they are printed rather than answered and no
    // answer is expected; the length of 10 keeps the zero bytes.
    QTest::newRow("query inside an image is print data")
        << "SIM" << false << QByteArray("\x1dv0\x00\x02\x00\x01\x00\x05\x08", 10) << QByteArray();
}

void tst_SimPort::statusQueryIsAnsweredThroughTheControl()
{
    QFETCH(QString, port);
    QFETCH(bool, coverOpen);
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, answer);
    SimTerminal t;
    // Chosen after construction, so the row's port name, a list entry included, replaces the
    // default SIM.
    t.terminal.lease().choosePort(port);
    t.ports.virtualPrinter().setCoverOpen(coverOpen);
    QCOMPARE(t.exchange(query), answer);
    // The exchange must not have shown any message through the operator.
    QVERIFY(t.op.shown.isEmpty());
}

void tst_SimPort::productCheckFindsTheModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("compatible");
    // An empty model keeps the virtual printer's default, which the final comparison expects to be
    // CV4200.
    QTest::newRow("default CV4200") << "" << true;
    QTest::newRow("CV4700") << "CV4700" << true;
    QTest::newRow("R615DX") << "R615DX" << true;
    QTest::newRow("another printer") << "TX-88 Receipt" << false;
}

void tst_SimPort::productCheckFindsTheModel()
{
    QFETCH(QString, model);
    QFETCH(bool, compatible);
    SimTerminal t;
    if (!model.isEmpty())
        t.ports.virtualPrinter().setModel(model);
    // As macro mode asks: pending input dropped, the query sent, the answer read.
    t.exchange({});
    // productName cuts the model out of the answer, which is then looked up among the three
    // compatible models.
    const QString name = productName(t.exchange("\x05\x15"));
    const QStringList models{"R615DX", "CV4200", "CV4700"};
    // For the other printer the name is not in the list, so the comparison expects false and the
    // name check is skipped.
    QCOMPARE(models.contains(name), compatible);
    if (compatible)
        QCOMPARE(name, model.isEmpty() ? QStringLiteral("CV4200") : model);
}

void tst_SimPort::getResponseShowsTheStatusMessage_data()
{
    QTest::addColumn<bool>("autoQuery");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Get Response after the query") << false << "<5><8>"
                                                  << "\r\n[ACK][BS]\r\n**Cover is Closed**\r\n";
    QTest::newRow("Auto Query") << true << "[ENQ]<4>"
                                << "\r\n[NAK][EOT]\r\n**Receipt Paper is Out**\r\n";
    QTest::newRow("drawer") << false << "<5><x02>"
                            << "\r\n[NAK][STX]\r\n**Cash Drawer 2 Open**\r\n";
}

void tst_SimPort::getResponseShowsTheStatusMessage()
{
    QFETCH(bool, autoQuery);
    QFETCH(QString, command);
    QFETCH(QString, shown);
    SimTerminal t;
    // Paper out and drawer 2 open hold for every row; the row's command decides which status
    // message appears.
    t.ports.virtualPrinter().setPaperOut(true);
    t.ports.virtualPrinter().setDrawerOpen(2, true);
    t.terminal.input().autoQuery = autoQuery;
    t.terminal.input().commandLine = command;
    t.session.SendCommand_Click();
    // Without Auto Query the command alone shows no status message, and Getresp_Click then reads
    // and shows it.
    if (!autoQuery) {
        QVERIFY(!t.transcript.contains(QLatin1String("**")));
        t.session.Getresp_Click();
    }
    // The whole transcript is the failure note, so a mismatch shows what the session printed.
    QVERIFY2(t.transcript.endsWith(shown), qPrintable(t.transcript));
    QVERIFY(t.op.shown.isEmpty());
    // Asked again with nothing sent, the printer has nothing more to say.
    t.session.Getresp_Click();
    QVERIFY(t.transcript.endsWith(QLatin1String("\r\n** No Responce**\r\n")));
}

void tst_SimPort::answerWaitsWhileThePortIsClosedBetweenOperations()
{
    // Send Command with Auto Query writes, closes the port, and reads after reopening it.
    SimTerminal t;
    t.terminal.lease().preparePort();
    POSPrinter &p = t.terminal.printer();
    // A successful write returns 1, and BytesWritten then reports both bytes.
    QCOMPARE(p.WriteData("\x05\x04", 2), qint16(1));
    QCOMPARE(p.BytesWritten(), 2);
    p.ClosePort();
    // With the port closed, a write returns 0 and a read gives nothing.
    QCOMPARE(p.WriteData("\x05\x08", 2), qint16(0));
    QCOMPARE(p.ReadData(1), QByteArray());
    // Once reopened, the first Get_Info returns the answer to the write made before the close, and
    // the second finds nothing left.
    t.terminal.lease().preparePort();
    QCOMPARE(t.terminal.Get_Info(), QByteArray("\x06\x04"));
    QCOMPARE(t.terminal.Get_Info(), QByteArray());
}

void tst_SimPort::printerLastsAcrossPortChangesAndAnnouncesItselfOnce()
{
    SimTerminal t;
    int announced = 0;
    // Counts how often the virtual printer reports that it was opened.
    t.ports.setVirtualPrinterOpened([&] { ++announced; });
    const QByteArray demo("Demo\0", 5);
    // Commands carrying the name demo are sent around "Hi\n" in one exchange; demo has its zero
    // byte, hence the length of 5.
    t.exchange("\x1b\x1f\x62" + demo + "Hi\n" + "\x1b\x1f\x65" + demo);
    QCOMPARE(announced, 1);

    t.terminal.lease().choosePort(QStringLiteral("None"));
    // On the port None the same query gets no answer.
    QCOMPARE(t.exchange("\x05\x17"), QByteArray());
    t.terminal.lease().choosePort(QStringLiteral("SIM"));
    // Back on SIM the answer still names Demo, so what was stored before the switch survived.
    QCOMPARE(t.exchange("\x05\x17"), QByteArray("\r\n3      U      Demo\r\n"));
    // The next exchange reopens the port after this explicit close.
    t.terminal.printer().ClosePort();
    t.exchange("\x1b\x1f\x72" + demo);
    // The paper holds "Hi\n" exactly once after the stored macro is played.
    QCOMPARE(t.ports.virtualPrinter().paperText(), QByteArray("Hi\n"));
    // Port switches, closes and reopens did not announce the printer again.
    QCOMPARE(announced, 1);
}

void tst_SimPort::answersNeverReadAreKeptUpToTheLimit()
{
    // SimLine is used on its own, without a terminal.
    SimLine line;
    QByteArray queries;
    // Each query yields a two-byte answer, so 2 × AnswerLimit answer bytes are produced, yet only
    // AnswerLimit of them are kept.
    for (int i = 0; i < SimLine::AnswerLimit; ++i)
        queries += "\x05\x08";
    line.write(queries);
    const QByteArray kept = line.read(int(queries.size()));
    QCOMPARE(kept.size(), SimLine::AnswerLimit);
    QVERIFY(kept.startsWith("\x06\x08\x06\x08"));
    // Once read, answers are kept again.
    line.write("\x05\x08");
    // Once the read has emptied the buffer, a new answer is kept in full.
    QCOMPARE(line.read(16), QByteArray("\x06\x08"));
}

QTEST_GUILESS_MAIN(tst_SimPort)
#include "tst_simport.moc"
