/*
 * Runs the macro manager end to end against the virtual printer reached through the system ports
 * on "SIM". SimMacros builds the whole core around a test operator and pacer, picks the port and
 * model, and records every command the printer reports as understood. Each test first enters macro
 * mode with DoMacros_Click, then presses manager buttons through session.macroOperation, typing
 * data with send between a Record that starts and a Record that ends. It then checks the printer's
 * stores, paper and trace against the manager's status, caption and message line. Dialog answers
 * are queued in op.answers before the button that asks for them.
 */
#include "link/SystemPorts.h"
#include "macros/MacroSession.h"
#include "printer/VirtualPrinter.h"
#include "session/CoreWiring.h"
#include "support/TestOperator.h"
#include "support/TestPacer.h"
#include "terminal/CommandSender.h"

#include <QTemporaryDir>
#include <QTest>

// The macro manager end to end against the built-in virtual printer: what the printer stores,
// prints and lists after each button.
class tst_MacroVirtualPrinter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recordPlayAndRemove();
    void recordingStartedSilentEndsAsAPrintingOne();
    void printingRecordAndPrintQuery();
    void emptyNameStillSendsTheCommand();
    void closingDuringARecordingStoresIt();
    void extendedStoreTransferAndClear_data();
    void extendedStoreTransferAndClear();
    void settingsDialogDropsLaterCommands();
    void answerReadsKeepThePortOfMacroMode_data();
    void answerReadsKeepThePortOfMacroMode();
    void buttonsSayWhatTheyDid_data();
    void buttonsSayWhatTheyDid();
};

namespace {

// A terminal on the port "SIM", its virtual printer set to a model, and the printer's trace
// of the commands it understood.
struct SimMacros
{
    // The model decides what the product check offers: with the default CV4200 the Extended Store
    // buttons stay disabled, while CV4700 enables them.
    explicit SimMacros(const QString &model = QStringLiteral("CV4200"))
        : core(ports, op, pacer, pacer)
        , terminal(core.terminal)
        , session(core.session)
    {
        // The port is chosen before any test enters macro mode, so the product check that
        // DoMacros_Click sends goes to the virtual printer.
        terminal.lease().choosePort(QStringLiteral("SIM"));
        printer().setModel(model);
        // The printer itself is the connection's context, so the lambda, which captures this,
        // stops firing once the printer is gone.
        QObject::connect(&printer(), &VirtualPrinter::commandUnderstood, &printer(),
                         [this](const QString &text) { trace.append(text); });
    }

    VirtualPrinter &printer() { return ports.virtualPrinter(); }
    MacroManager &manager() { return session.macros().manager(); }
    // Sends one command line with Auto Query off, so nothing is read back. Escapes become bytes:
    // "Hello<10>" is stored as the six bytes "Hello\n".
    void send(const QString &line)
    {
        terminal.input().autoQuery = false;
        terminal.input().commandLine = line;
        session.SendCommand_Click();
    }
    // Names come from the printer's own list, in its order, whichever store holds each one.
    QStringList storedNames()
    {
        QStringList names;
        for (const VirtualPrinter::Macro &m : printer().macros())
            names.append(QString::fromLatin1(m.name));
        return names;
    }

    // The declaration order matters. ports, op and pacer are built before core, which takes them
    // in its constructor. core is built before terminal and session, which bind to its members.
    SystemPorts ports;
    TestOperator op;
    TestPacer pacer;
    CoreWiring core;
    Terminal &terminal;
    Session &session;
    QStringList trace;
};

} // namespace

// The defaults of a fresh manager apply: the name box holds "Demo" and recording starts silent.
void tst_MacroVirtualPrinter::recordPlayAndRemove()
{
    SimMacros s;
    s.session.DoMacros_Click();
    QVERIFY(s.terminal.lease().macroMode());
    QVERIFY(!s.manager().hasExtStore());
    MacroManager &m = s.manager();
    QCOMPARE(m.controls().macroStatus, QString());

    s.session.macroOperation(&MacroManager::MacroRecord_Click);
    s.send(QStringLiteral("Hello<10>"));
    s.session.macroOperation(&MacroManager::MacroRecord_Click);
    QCOMPARE(s.storedNames(), QStringList{QStringLiteral("Demo")});
    QCOMPARE(s.printer().macros().first().data, QByteArray("Hello\n"));
    // Silent: recorded, not printed.
    QVERIFY(!s.printer().paperText().contains("Hello"));
    // Size 6 is the byte count of "Hello\n", and U marks the User Store.
    QCOMPARE(m.controls().macroStatus, QStringLiteral("6      U      Demo\n"));

    s.session.macroOperation(&MacroManager::MacroPlay_Click);
    QCOMPARE(s.printer().paperText(), QByteArray("Hello\n"));

    s.session.macroOperation(&MacroManager::MacroDel_Click);
    QVERIFY(s.printer().macros().isEmpty());
    QVERIFY(!m.controls().macroStatus.contains(QLatin1String("Demo")));
}

// The silent box and the name are read when the recording ends, not only when it starts, so
// changing them mid-recording changes the end command.
void tst_MacroVirtualPrinter::recordingStartedSilentEndsAsAPrintingOne()
{
    SimMacros s;
    s.session.DoMacros_Click();
    MacroManager &m = s.manager();
    s.session.macroOperation(&MacroManager::MacroRecord_Click);
    s.send(QStringLiteral("Total<10>"));
    m.input().silent = false;
    m.input().macroName = QStringLiteral("Tail");
    // The trace is cleared so that its first two entries are the ones the ending Record sends.
    s.trace.clear();
    s.session.macroOperation(&MacroManager::MacroRecord_Click);
    // The end reads the boxes again: the printing end and the new name.
    QCOMPARE(s.trace.mid(0, 2), (QStringList{QStringLiteral("end printing recording"),
                                             QStringLiteral("name recording \"Tail\"")}));
    QCOMPARE(s.storedNames(), QStringList{QStringLiteral("Tail")});
}

// With silent off, the recorded data prints as it is recorded. With prtQuery on, the listing is
// printed too, headed by the column titles checked below.
void tst_MacroVirtualPrinter::printingRecordAndPrintQuery()
{
    SimMacros s;
    s.session.DoMacros_Click();
    MacroManager &m = s.manager();
    m.input().silent = false;
    s.session.macroOperation(&MacroManager::MacroRecord_Click);
    s.send(QStringLiteral("Logo<10>"));
    s.session.macroOperation(&MacroManager::MacroRecord_Click);
    QCOMPARE(s.storedNames(), QStringList{QStringLiteral("Demo")});
    // Printed while it was recorded.
    QCOMPARE(s.printer().paperText(), QByteArray("Logo\n"));

    m.input().prtQuery = true;
    s.session.macroOperation(&MacroManager::MacroQuery_Click);
    QVERIFY(m.controls().macroStatus.contains(QLatin1String("Demo")));
    QVERIFY(s.printer().paperText().contains("Size   Type   Name"));
}

// Remove does not check the name box: an empty name still goes out, and the printer reports that
// nothing by that name is in the User Store.
void tst_MacroVirtualPrinter::emptyNameStillSendsTheCommand()
{
    SimMacros s;
    s.session.DoMacros_Click();
    s.manager().input().macroName.clear();
    s.session.macroOperation(&MacroManager::MacroDel_Click);
    QVERIFY(s.trace.contains(QStringLiteral("remove \"\": not in the User Store")));
}

// Closing the manager mid-recording ends the recording so the macro is stored, then leaves macro
// mode and releases the held port.
void tst_MacroVirtualPrinter::closingDuringARecordingStoresIt()
{
    SimMacros s;
    s.session.DoMacros_Click();
    s.session.macroOperation(&MacroManager::MacroRecord_Click);
    s.send(QStringLiteral("Bye<10>"));
    s.session.macroOperation(&MacroManager::Form_Unload);
    QVERIFY(!s.printer().recording());
    QCOMPARE(s.storedNames(), QStringList{QStringLiteral("Demo")});
    QVERIFY(!s.terminal.lease().macroMode());
    QVERIFY(!s.terminal.lease().held());
}

// Cancel still expects extStore true, because the model alone enables the buttons. The answer only
// decides what Transfer and Clear do.
void tst_MacroVirtualPrinter::extendedStoreTransferAndClear_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<Operator::Answer>("answer");
    QTest::addColumn<bool>("extStore");
    QTest::newRow("CV4700, OK") << "CV4700" << Operator::Answer::Ok << true;
    QTest::newRow("CV4700, Cancel") << "CV4700" << Operator::Answer::Cancel << true;
    QTest::newRow("CV4200") << "CV4200" << Operator::Answer::Ok << false;
}

// Each of Transfer and Clear asks once, so one answer is queued before each. On Cancel the macro
// stays in the User Store and Clear leaves it.
void tst_MacroVirtualPrinter::extendedStoreTransferAndClear()
{
    QFETCH(QString, model);
    QFETCH(Operator::Answer, answer);
    QFETCH(bool, extStore);
    SimMacros s(model);
    s.session.DoMacros_Click();
    MacroManager &m = s.manager();
    QCOMPARE(m.controls().extStoreEnabled, extStore);
    if (!extStore)
        return; // the window keeps both buttons disabled
    s.session.macroOperation(&MacroManager::MacroRecord_Click);
    s.send(QStringLiteral("Logo<10>"));
    s.session.macroOperation(&MacroManager::MacroRecord_Click);

    const bool ok = answer == Operator::Answer::Ok;
    s.op.answers = {answer};
    s.session.macroOperation(&MacroManager::Transfer_Click);
    QCOMPARE(s.printer().macros().first().store,
             ok ? VirtualPrinter::Store::Extended : VirtualPrinter::Store::User);
    QCOMPARE(m.controls().macroStatus,
             ok ? QStringLiteral("5      E      Demo\n") : QStringLiteral("5      U      Demo\n"));

    s.op.answers = {answer};
    s.session.macroOperation(&MacroManager::Clearext_Click);
    QCOMPARE(s.printer().macros().isEmpty(), ok);
    QCOMPARE(m.controls().macroStatus.isEmpty(), ok);
}

// Once MSettings_Click succeeds, later manager buttons reach nothing. The trace stays empty,
// "Demo" stays stored and nothing is printed.
void tst_MacroVirtualPrinter::settingsDialogDropsLaterCommands()
{
    SimMacros s;
    s.session.DoMacros_Click();
    s.session.macroOperation(&MacroManager::MacroRecord_Click);
    s.send(QStringLiteral("Logo<10>"));
    s.session.macroOperation(&MacroManager::MacroRecord_Click);

    QVERIFY(s.session.MSettings_Click());
    s.trace.clear();
    s.session.macroOperation(&MacroManager::MacroPlay_Click);
    s.session.macroOperation(&MacroManager::MacroDel_Click);
    QVERIFY(s.trace.isEmpty());
    QCOMPARE(s.storedNames(), QStringList{QStringLiteral("Demo")});
    QVERIFY(s.printer().paperText().isEmpty());
}

// Three ways of reading an answer while a recording is open; each must leave the port in macro
// mode.
void tst_MacroVirtualPrinter::answerReadsKeepThePortOfMacroMode_data()
{
    QTest::addColumn<QString>("read");
    QTest::newRow("Send Command with Auto Query") << "autoQuery";
    QTest::newRow("Get Response") << "getResponse";
    QTest::newRow("GET1284 in a script") << "script";
}

// The stored data is "Hello\n" in every row, so the {GET1284} token in the script adds no bytes to
// the recording.
void tst_MacroVirtualPrinter::answerReadsKeepThePortOfMacroMode()
{
    QFETCH(QString, read);
    SimMacros s;
    s.session.DoMacros_Click();
    MacroManager &m = s.manager();
    s.session.macroOperation(&MacroManager::MacroRecord_Click);

    // The recorded data goes out with an answer read after it, the default way.
    QTemporaryDir dir;
    if (read == QLatin1String("autoQuery")) {
        s.terminal.input().autoQuery = true;
        s.terminal.input().commandLine = QStringLiteral("Hello<10>");
        QVERIFY(s.session.SendCommand_Click());
    } else if (read == QLatin1String("getResponse")) {
        s.send(QStringLiteral("Hello<10>"));
        QVERIFY(s.session.Getresp_Click());
    } else {
        QFile script(dir.filePath(QStringLiteral("rec.dmo")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("Hel{GET1284}lo<10>\r\n");
        script.close();
        s.terminal.input().fileName = script.fileName();
        QVERIFY(s.session.SendScript_Click());
    }
    // The port text shows the read did not hand the port back: it is still held for macro mode.
    QVERIFY(s.printer().recording());
    QCOMPARE(s.terminal.lease().portStateText(), QStringLiteral("open (macro mode)"));

    // End, list and play all reach the printer on the port macro mode still holds.
    s.session.macroOperation(&MacroManager::MacroRecord_Click);
    // An empty message line and the caption back at "Record" show that the recording ended
    // normally.
    QCOMPARE(m.controls().messageLine, QString());
    QCOMPARE(m.controls().recordCaption, QStringLiteral("Record"));
    QVERIFY(!s.printer().recording());
    QCOMPARE(s.storedNames(), QStringList{QStringLiteral("Demo")});
    QCOMPARE(s.printer().macros().first().data, QByteArray("Hello\n"));
    s.session.macroOperation(&MacroManager::MacroQuery_Click);
    QCOMPARE(m.controls().macroStatus, QStringLiteral("6      U      Demo\n"));
    s.session.macroOperation(&MacroManager::MacroPlay_Click);
    QCOMPARE(s.printer().paperText(), QByteArray("Hello\n"));
    QVERIFY(s.terminal.lease().macroMode());
}

// The button column is a small script. A value starting with "Transfer" transfers first, one
// ending with "Remove" then removes, and "Play" plays. So "Transfer, Remove" does both, while
// "Transfer cancelled" only transfers with Cancel queued.
void tst_MacroVirtualPrinter::buttonsSayWhatTheyDid_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("says");
    QTest::newRow("Play") << "Play"
                          << "Demo"
                          << "Played \"Demo\".";
    QTest::newRow("Play of a name not listed")
        << "Play"
        << "Nope"
        << "Sent Play \"Nope\", which the listing does not show: the printer plays nothing.";
    QTest::newRow("Remove") << "Remove"
                            << "Demo"
                            << "Removed \"Demo\".";
    QTest::newRow("Remove of a name not listed") << "Remove"
                                                 << "Nope"
                                                 << "No macro \"Nope\" to remove.";
    QTest::newRow("Remove of an Extended Store macro")
        << "Transfer, Remove"
        << "Demo"
        << "\"Demo\" is in the Extended Store, which Remove does not reach: Clear empties the "
           "Extended Store.";
    QTest::newRow("Transfer") << "Transfer"
                              << "Demo"
                              << "Transferred the User Store to the Extended Store.";
    QTest::newRow("Transfer cancelled") << "Transfer cancelled"
                                        << "Demo"
                                        << "Transfer cancelled: nothing was sent.";
}

// CV4700 enables Transfer. The macro is always recorded under "Demo", and the name box is changed
// only afterwards, so "Nope" rows act on a name the listing lacks.
void tst_MacroVirtualPrinter::buttonsSayWhatTheyDid()
{
    QFETCH(QString, button);
    QFETCH(QString, name);
    QFETCH(QString, says);
    SimMacros s(QStringLiteral("CV4700"));
    s.session.DoMacros_Click();
    MacroManager &m = s.manager();
    s.session.macroOperation(&MacroManager::MacroRecord_Click);
    s.send(QStringLiteral("Logo<10>"));
    s.session.macroOperation(&MacroManager::MacroRecord_Click);
    // The name is set after the recording has ended, so it only affects the button pressed next.
    m.input().macroName = name;
    if (button.startsWith(QLatin1String("Transfer"))) {
        s.op.answers = {button == QLatin1String("Transfer cancelled") ? Operator::Answer::Cancel
                                                                      : Operator::Answer::Ok};
        s.session.macroOperation(&MacroManager::Transfer_Click);
    }
    if (button.endsWith(QLatin1String("Remove")))
        s.session.macroOperation(&MacroManager::MacroDel_Click);
    if (button == QLatin1String("Play"))
        s.session.macroOperation(&MacroManager::MacroPlay_Click);
    QCOMPARE(m.controls().messageLine, says);
}

// The tests need no widgets, so a GUI-less application runs them. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(tst_MacroVirtualPrinter)
#include "tst_macrovirtualprinter.moc"
