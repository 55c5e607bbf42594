/*
 * Drives MacroManager through a TestTerminal on COM1 whose scripted line is answered by
 * MacroAnswers, so that each button's writes, pacer sleeps, listing text and operator questions
 * can be compared. MacroPrinter opens the manager with DoMacros_Click and notes how many writes
 * and sleeps existed at that point, so writes() and sleeps() return only what later operations
 * did. Most button presses go through Session::macroOperation. Two tests replace the line's hooks:
 * one delays answers on the pacer's virtual clock, and the other makes the device vanish after a
 * set number of writes to check that one question covers the whole operation.
 */
#include "about/DocumentOpener.h"
#include "about/HelpDocuments.h"
#include "macros/MacroSession.h"
#include "support/MacroAnswers.h"
#include "support/TestTerminal.h"

#include <QSignalSpy>
#include <QTest>

// The macro manager's buttons against a scripted printer: the bytes of each command, the
// waits and refreshes after it, the listing, and ending macro mode on close.
class tst_MacroManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void buttonsWriteTheirCommands_data();
    void buttonsWriteTheirCommands();
    void loadingResetsTheBoxesAndShowsTheListing();
    void queryShowsWhatWasWaitingAheadOfTheListing();
    void recordingEndReadsTheBoxesAgain();
    void closingDuringARecordingEndsItFirst_data();
    void closingDuringARecordingEndsItFirst();
    void extendedStoreAsksFirst_data();
    void extendedStoreAsksFirst();
    void helpOpensTheMacroDocument();
    void lateAnswersAreReadWhole_data();
    void lateAnswersAreReadWhole();
    void aDeviceGoneAsksOnceForTheWholeOperation_data();
    void aDeviceGoneAsksOnceForTheWholeOperation();
};

namespace {

// The tables store actions in int columns, and the tests cast them back with Action(action).
enum Action { Play, Remove, RecordTwice, Query, Clear, Transfer, Program, RecordEnd };

// A printer that passed the product check: it answers the product query and the directory
// query.
struct MacroPrinter
{
    // The model goes to MacroAnswers, which plays the answers on the test line; with the default
    // CV4700 Extended Store is enabled, while CV4200 leaves it disabled.
    MacroPrinter(const QByteArray &model = "CV4700")
        : answers(model)
    {
        // COM1 is the name that appears in the causes and the "Not sent" message checked by the
        // device-gone test.
        t.terminal.lease().choosePort(QStringLiteral("COM1"));
        answers.playOn(t.line());
    }

    // Macros > Program; true when the manager opened.
    bool enter()
    {
        // The counts are taken after DoMacros_Click returns, so the product and directory queries
        // of the load itself are left out of writes() and sleeps().
        t.session.DoMacros_Click();
        writesAtLoad = t.line().writes.size();
        sleepsAtLoad = t.pacer.sleeps.size();
        return manager().isLoaded();
    }
    MacroManager &manager() { return t.session.macros().manager(); }
    // What the manager wrote since it loaded, one hex string per write.
    QStringList writes() const
    {
        // Each write becomes one lowercase hex string; the two bytes 05 17, for example, become
        // "0517".
        QStringList hex;
        for (const QByteArray &w : t.ports.line.writes.mid(writesAtLoad))
            hex.append(QString::fromLatin1(w.toHex()));
        return hex;
    }
    QList<int> sleeps() const { return t.pacer.sleeps.mid(sleepsAtLoad); }

    TestTerminal t;
    MacroAnswers answers;
    // Where writes() starts in the line's writes; the device-gone test resets it by hand after its
    // setup.
    qsizetype writesAtLoad = 0;
    qsizetype sleepsAtLoad = 0;
};

// Lets table rows splice a name, as hex, between command bytes.
QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

void tst_MacroManager::buttonsWriteTheirCommands_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("printQuery");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QList<int>>("sleeps");
    // Each row gives its writes as hex, with the name spliced in and a trailing 00, and the sleeps
    // that follow them.
    const QString demo = hex("Demo");
    QTest::newRow("play") << int(Play) << "Demo" << true << false
                          << QStringList{"1b1f72" + demo + "00"} << QList<int>{};
    // The name is written as Latin-1 with a question mark for the euro sign, which Latin-1 lacks;
    // é stays one byte.
    QTest::newRow("play, name outside Latin-1")
        << int(Play) << QString::fromUtf8("Caf\u00e9\u20ac") << true << false
        << QStringList{"1b1f72" + hex("Caf\xe9?") + "00"} << QList<int>{};
    // Removing writes the command, then the listing query that refreshes the box, with one 1000 ms
    // sleep.
    QTest::newRow("remove refreshes")
        << int(Remove) << "Demo" << true << false << QStringList{"1b1f64" + demo + "00", "0517"}
        << QList<int>{1000};
    // An empty name still writes the command, which then ends in the zero byte alone.
    QTest::newRow("remove, empty name") << int(Remove) << "" << true << false
                                        << QStringList{"1b1f6400", "0517"} << QList<int>{1000};
    // RecordTwice presses Record to start and again to end; in silent mode both presses write a
    // named command, then the refresh follows.
    QTest::newRow("silent record")
        << int(RecordTwice) << "Demo" << true << false
        << QStringList{"1b1f62" + demo + "00", "1b1f65" + demo + "00", "0517"} << QList<int>{500};
    // A printing record writes different start and end commands from silent mode, and only the end
    // carries the name.
    QTest::newRow("printing record")
        << int(RecordTwice) << "Demo" << false << false
        << QStringList{"1b6701", "1b67021b1f6d" + demo + "00", "0517"} << QList<int>{500};
    QTest::newRow("query") << int(Query) << "Demo" << true << false << QStringList{"0517"}
                           << QList<int>{100};
    // Print Query adds one named write after the listing query.
    QTest::newRow("query with Print Query")
        << int(Query) << "Demo" << true << true << QStringList{"0517", "1b1f71" + demo + "00"}
        << QList<int>{100};
}

void tst_MacroManager::buttonsWriteTheirCommands()
{
    QFETCH(int, action);
    QFETCH(QString, name);
    QFETCH(bool, silent);
    QFETCH(bool, printQuery);
    QFETCH(QStringList, writes);
    QFETCH(QList<int>, sleeps);
    MacroPrinter p;
    QVERIFY(p.enter());
    MacroManager &m = p.manager();
    m.input().macroName = name;
    m.input().silent = silent;
    m.input().prtQuery = printQuery;

    switch (Action(action)) {
    case Play:
        p.t.session.macroOperation(&MacroManager::MacroPlay_Click);
        break;
    case Remove:
        p.t.session.macroOperation(&MacroManager::MacroDel_Click);
        break;
    case RecordTwice:
        p.t.session.macroOperation(&MacroManager::MacroRecord_Click);
        // The caption follows MacroRecordActive: End Record while recording, Record once it ends.
        QVERIFY(m.MacroRecordActive);
        QCOMPARE(m.controls().recordCaption, QStringLiteral("End Record"));
        p.t.session.macroOperation(&MacroManager::MacroRecord_Click);
        QVERIFY(!m.MacroRecordActive);
        QCOMPARE(m.controls().recordCaption, QStringLiteral("Record"));
        break;
    case Query:
        p.t.session.macroOperation(&MacroManager::MacroQuery_Click);
        break;
    default:
        QFAIL("not a button of this table");
    }

    // Only writes and sleeps made after enter() are compared.
    QCOMPARE(p.writes(), writes);
    QCOMPARE(p.sleeps(), sleeps);
}

void tst_MacroManager::loadingResetsTheBoxesAndShowsTheListing()
{
    MacroPrinter p("CV4200");
    // Stale input waiting before the load must not reach the box, which shows the listing alone.
    p.t.line().pending = "stale";
    QVERIFY(p.enter());
    MacroManager &m = p.manager();
    // A listing such as "\r\n120   E     Demo\r\n" becomes "120   E     Demo\n": the leading line
    // end goes and each \r\n turns into \n.
    QCOMPARE(m.controls().macroStatus, QStringLiteral("120   U     Demo\n"));
    QVERIFY(!m.controls().extStoreEnabled);
    // Loading ends with the listing query.
    QCOMPARE(p.t.line().writes.last(), QByteArray("\x05\x17", 2));

    m.input().silent = false;
    m.input().prtQuery = true;
    m.input().macroName = QStringLiteral("Logo");
    // OK leaves macro mode.
    p.t.session.macroOperation(&MacroManager::OKButton_Click);
    QVERIFY(!p.t.terminal.lease().macroMode());

    // Loaded again: Silent Record set, Print Query clear, the name back to its first text;
    // a listing of two characters or fewer leaves the box empty.
    p.answers.listing = "\r\n";
    QVERIFY(p.enter());
    QVERIFY(m.controls().silent);
    QVERIFY(!m.controls().prtQuery);
    QCOMPARE(m.controls().macroName, QStringLiteral("Demo"));
    QCOMPARE(m.controls().macroStatus, QString());
}

void tst_MacroManager::queryShowsWhatWasWaitingAheadOfTheListing()
{
    MacroPrinter p;
    QVERIFY(p.enter());
    MacroManager &m = p.manager();

    p.t.line().pending = "ABCD";
    p.t.session.macroOperation(&MacroManager::MacroQuery_Click);
    // With "ABCD" waiting, the box begins with "CD\n", so the first two waiting bytes are not
    // shown ahead of the listing.
    QCOMPARE(m.controls().macroStatus, QStringLiteral("CD\n120   U     Demo\n"));

    // A refresh discards what was waiting first.
    p.t.line().pending = "ABCD";
    p.t.session.macroOperation(&MacroManager::MacroDel_Click);
    QCOMPARE(m.controls().macroStatus, QStringLiteral("120   U     Demo\n"));
}

void tst_MacroManager::recordingEndReadsTheBoxesAgain()
{
    MacroPrinter p;
    QVERIFY(p.enter());
    MacroManager &m = p.manager();
    // The boxes are read again when recording ends, so the start is silent with Demo and the end
    // is printing with Other.
    p.t.session.macroOperation(&MacroManager::MacroRecord_Click);
    m.input().silent = false;
    m.input().macroName = QStringLiteral("Other");
    p.t.session.macroOperation(&MacroManager::MacroRecord_Click);
    QCOMPARE(p.writes().mid(0, 2),
             (QStringList{"1b1f62" + hex("Demo") + "00", "1b67021b1f6d" + hex("Other") + "00"}));
}

void tst_MacroManager::closingDuringARecordingEndsItFirst_data()
{
    QTest::addColumn<bool>("byOk");
    QTest::newRow("OK") << true;
    QTest::newRow("close box") << false;
}

void tst_MacroManager::closingDuringARecordingEndsItFirst()
{
    QFETCH(bool, byOk);
    MacroPrinter p;
    QVERIFY(p.enter());
    MacroManager &m = p.manager();
    // The spy proves that the manager unloads exactly once.
    QSignalSpy unloaded(&m, &MacroManager::unloaded);
    p.t.session.macroOperation(&MacroManager::MacroRecord_Click);
    // Calls made before the close are skipped; sleeps are logged into the same list, so their
    // order against writes and the close shows.
    const qsizetype before = p.t.line().calls.size();
    p.t.pacer.onSleep = [&p](int ms) {
        p.t.line().calls.append(QStringLiteral("sleep %1").arg(ms));
    };

    if (byOk)
        p.t.session.macroOperation(&MacroManager::OKButton_Click);
    else
        p.t.session.macroOperation(&MacroManager::Form_Unload);

    QStringList calls;
    // Reads are left out, so only writes, sleeps and the close are compared in order.
    for (const QString &call : p.t.line().calls.mid(before)) {
        if (!call.startsWith(QLatin1String("read ")))
            calls.append(call);
    }
    // Closing first ends the recording (write, 500 ms), refreshes (listing query, 500 ms) and then
    // closes the port.
    QCOMPARE(calls, (QStringList{"write 1b1f65" + hex("Demo") + "00", "sleep 500", "write 0517",
                                 "sleep 500", "close"}));
    QVERIFY(!m.MacroRecordActive);
    QCOMPARE(m.controls().recordCaption, QStringLiteral("Record"));
    QVERIFY(!m.isLoaded());
    QCOMPARE(unloaded.count(), 1);
    QVERIFY(!p.t.terminal.lease().macroMode());
    QVERIFY(!p.t.terminal.lease().held());

    // Closing again (a second click on the close box) does not end macro mode twice.
    p.t.session.macroOperation(&MacroManager::Form_Unload);
    QCOMPARE(unloaded.count(), 1);
    // The line saw one close only, even after the second unload.
    QCOMPARE(p.t.line().closes, 1);
}

void tst_MacroManager::extendedStoreAsksFirst_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<Operator::Answer>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("writes");
    const QString clear = QStringLiteral("This will clear all Extended Store information");
    const QString transfer = QStringLiteral("This will transfer User Store to Extended Store");
    // On OK the command and the refresh are written; on Cancel nothing is written.
    QTest::newRow("clear, OK") << int(Clear) << Operator::Answer::Ok << clear
                               << QStringList{"1b1f6645585400", "0517"};
    QTest::newRow("clear, Cancel")
        << int(Clear) << Operator::Answer::Cancel << clear << QStringList{};
    QTest::newRow("transfer, OK") << int(Transfer) << Operator::Answer::Ok << transfer
                                  << QStringList{"1b1f7400", "0517"};
    QTest::newRow("transfer, Cancel")
        << int(Transfer) << Operator::Answer::Cancel << transfer << QStringList{};
}

void tst_MacroManager::extendedStoreAsksFirst()
{
    QFETCH(int, action);
    QFETCH(Operator::Answer, answer);
    QFETCH(QString, question);
    QFETCH(QStringList, writes);
    MacroPrinter p;
    QVERIFY(p.enter());
    MacroManager &m = p.manager();
    QVERIFY(m.controls().extStoreEnabled);
    // The operator's scripted answer to the confirmation.
    p.t.op.answers = {answer};
    const QString statusBefore = m.controls().macroStatus;
    // The listing changes, so the box shows whether a refresh happened.
    p.answers.listing = "\r\n120   E     Demo\r\n";

    if (action == Clear)
        p.t.session.macroOperation(&MacroManager::Clearext_Click);
    else
        p.t.session.macroOperation(&MacroManager::Transfer_Click);

    QCOMPARE(p.t.op.shown.size(), 1);
    QCOMPARE(p.t.op.shown.at(0).text, question);
    QCOMPARE(p.t.op.shown.at(0).title, QStringLiteral("Extended Store"));
    QCOMPARE(p.t.op.shown.at(0).buttons, Operator::Buttons::OkCancel);
    QCOMPARE(p.writes(), writes);
    const bool sent = answer == Operator::Answer::Ok;
    // When sent, 2000 ms follow the command and 100 ms the refresh; when cancelled, nothing sleeps
    // and the box keeps its earlier text.
    QCOMPARE(p.sleeps(), sent ? (QList<int>{2000, 100}) : QList<int>{});
    QCOMPARE(m.controls().macroStatus, sent ? QStringLiteral("120   E     Demo\n") : statusBefore);
}

void tst_MacroManager::helpOpensTheMacroDocument()
{
    // Records each path it is asked to open instead of opening it.
    struct Recorder : DocumentOpener
    {
        void open(const QString &path) override { paths.append(path); }
        QStringList paths;
    } recorder;
    MacroPrinter p;
    p.t.session.help().setOpener(&recorder);
    p.t.session.help().setStartDir(QStringLiteral("/srv/printers"));
    QVERIFY(p.enter());
    p.t.session.macroOperation(&MacroManager::Helpme_Click);
    // The document path is the start directory joined with CVMacro.htm.
    QCOMPARE(recorder.paths, QStringList{QStringLiteral("/srv/printers/CVMacro.htm")});
}

void tst_MacroManager::lateAnswersAreReadWhole_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::newRow("at once") << 0;
    QTest::newRow("50 ms, a listing at 19200 baud") << 50;
    QTest::newRow("900 ms, a slow printer") << 900;
}

void tst_MacroManager::lateAnswersAreReadWhole()
{
    QFETCH(int, delayMs);
    MacroPrinter p;
    // Every answer starts delayMs after its query, on the virtual clock; a read waits for it
    // only as long as it is allowed to.
    qint64 dueAt = -1;
    QByteArray due;
    TestPacer &clock = p.t.pacer;
    // Only the product and listing queries schedule an answer; any other write returns early and
    // leaves dueAt alone.
    p.t.line().onWrite = [&](const QByteArray &bytes) {
        if (bytes == QByteArray("\x05\x15", 2))
            due = p.answers.product;
        else if (bytes == QByteArray("\x05\x17", 2))
            due = p.answers.listing;
        else
            return;
        // dueAt is on the pacer's virtual clock; at elapsedMs 300 with delayMs 900, the answer is
        // due at 1200.
        dueAt = clock.elapsedMs + delayMs;
    };
    // Moves the due answer into pending once the clock has reached it and clears dueAt, so each
    // answer arrives once.
    const auto deliverDue = [&] {
        if (dueAt >= 0 && clock.elapsedMs >= dueAt) {
            p.t.line().pending += due;
            dueAt = -1;
        }
    };
    // A read's wait ends at once if data is pending. If the answer falls due within waitMs, the
    // clock moves exactly to dueAt and the answer is delivered; otherwise the whole wait passes.
    // At elapsed 1000, dueAt 1050 and waitMs 100, the clock moves 50 ms and the answer lands.
    p.t.line().onWait = [&](int waitMs) {
        deliverDue();
        if (!p.t.line().pending.isEmpty())
            return;
        if (dueAt >= 0 && dueAt - clock.elapsedMs <= waitMs) {
            clock.advance(dueAt - clock.elapsedMs);
            deliverDue();
        } else {
            clock.advance(waitMs);
        }
    };
    // A sleep also delivers any answer already due by then.
    clock.onSleep = [&](int) { deliverDue(); };

    const qint64 start = clock.elapsedMs;
    QVERIFY(p.enter());
    QCOMPARE(p.manager().controls().macroStatus, QStringLiteral("120   U     Demo\n"));
    // Two queries (the product and the listing): the product check's own 200 ms, then no
    // more than each answer's delay and the quiet gap that ends it.
    const qint64 took = clock.elapsedMs - start;
    // With delayMs 900 this allows at most 200 + 2 × (900 + AnswerGapMs) ms.
    QVERIFY2(took <= 200 + 2 * (delayMs + Terminal::AnswerGapMs),
             qPrintable(QString::number(took)));

    // Query after a Get Response, which leaves short read times behind.
    p.t.terminal.printer().SetTimeouts(10, 10);
    // Called directly rather than through macroOperation; the listing must still arrive whole
    // despite the 10 ms timeouts.
    p.manager().MacroQuery_Click();
    QCOMPARE(p.manager().controls().macroStatus, QStringLiteral("120   U     Demo\n"));
}

void tst_MacroManager::aDeviceGoneAsksOnceForTheWholeOperation_data()
{
    QTest::addColumn<int>("action");
    // How many of the operation's writes reach the printer before the device goes.
    QTest::addColumn<int>("goneAfter");
    QTest::addColumn<bool>("comesBack");
    QTest::addColumn<QStringList>("writes");
    const QString demo = hex("Demo");
    // goneAfter counts the writes that reach the line before pull runs.
    const struct
    {
        const char *name;
        Action action;
        int goneAfter;
        QStringList writes;
    } operations[] = {
        {"Macros > Program, gone before it", Program, 0, {"0515", "0517"}},
        // The product query's answer went with the device: the reopened port is asked again.
        {"Macros > Program, gone after the product query", Program, 1, {"0515", "0515", "0517"}},
        {"play", Play, 0, {"1b1f72" + demo + "00"}},
        {"remove, gone before it", Remove, 0, {"1b1f64" + demo + "00", "0517"}},
        {"remove, gone before its refresh", Remove, 1, {"1b1f64" + demo + "00", "0517"}},
        {"record end", RecordEnd, 0, {"1b1f65" + demo + "00", "0517"}},
        {"query with Print Query, gone after the listing",
         Query,
         1,
         {"0517", "1b1f71" + demo + "00"}},
        {"clear Extended Store", Clear, 0, {"1b1f6645585400", "0517"}},
        {"transfer to Extended Store", Transfer, 0, {"1b1f7400", "0517"}},
    };
    // Each operation gives two rows: the device comes back and OK is pressed, or Cancel is
    // pressed.
    for (const auto &o : operations) {
        QTest::addRow("%s, OK once it is back", o.name)
            << int(o.action) << o.goneAfter << true << o.writes;
        // On Cancel only the writes made before the device went are expected; goneAfter 1 keeps
        // the first one.
        QTest::addRow("%s, Cancel", o.name)
            << int(o.action) << o.goneAfter << false << o.writes.mid(0, o.goneAfter);
    }
}

void tst_MacroManager::aDeviceGoneAsksOnceForTheWholeOperation()
{
    QFETCH(int, action);
    QFETCH(int, goneAfter);
    QFETCH(bool, comesBack);
    QFETCH(QStringList, writes);
    MacroPrinter p;
    ScriptedLine &line = p.t.line();
    // Marks the line closed and lost and refuses reopening until the question's handler allows it.
    const auto pull = [&line] {
        line.open = false;
        line.lost = true;
        line.canOpen = false;
        // What the device held went with it.
        line.pending.clear();
    };
    // Program opens the manager itself; the other actions enter first, Query rows set Print Query,
    // and RecordEnd starts a recording for the press to end.
    if (action != Program) {
        QVERIFY(p.enter());
        p.manager().input().prtQuery = action == Query;
        if (action == RecordEnd)
            p.t.session.macroOperation(&MacroManager::MacroRecord_Click);
    }
    // The counts are reset after the setup, so its writes and sleeps are excluded.
    p.writesAtLoad = line.writes.size();
    p.sleepsAtLoad = p.t.pacer.sleeps.size();
    int written = 0;
    // The hook that MacroAnswers installed is kept and called first, so each write is still
    // answered before the device may go.
    const auto answerer = line.onWrite;
    line.onWrite = [&](const QByteArray &bytes) {
        answerer(bytes);
        // With goneAfter 1, the device goes right after the first write, and pull clears the
        // answer that write just queued.
        if (++written == goneAfter)
            pull();
    };
    // With goneAfter 0 the device is gone before the operation writes anything.
    if (goneAfter == 0)
        pull();
    const QString unable = QStringLiteral("Unable to output data. Press OK to continue.");
    qsizetype sleepsAtQuestion = -1;
    // The question is found by its text; the sleep count at that moment lets Cancel prove that no
    // wait followed, and when the device comes back, reopening is allowed before OK is answered.
    p.t.op.onMessage = [&](const TestOperator::Shown &shown) {
        if (shown.text != unable)
            return;
        sleepsAtQuestion = p.t.pacer.sleeps.size();
        if (comesBack)
            line.canOpen = true;
    };
    // The Extended Store confirmation first, then the question.
    p.t.op.answers = {comesBack ? Operator::Answer::Ok : Operator::Answer::Cancel};
    // Clear and Transfer ask their confirmation first, so an OK goes ahead of the answer to the
    // question.
    if (action == Clear || action == Transfer)
        p.t.op.answers.prepend(Operator::Answer::Ok);

    switch (Action(action)) {
    case Program:
        QVERIFY(p.t.session.DoMacros_Click());
        break;
    case Play:
        QVERIFY(p.t.session.macroOperation(&MacroManager::MacroPlay_Click));
        break;
    case Remove:
        QVERIFY(p.t.session.macroOperation(&MacroManager::MacroDel_Click));
        break;
    case RecordEnd:
        QVERIFY(p.t.session.macroOperation(&MacroManager::MacroRecord_Click));
        break;
    case Query:
        QVERIFY(p.t.session.macroOperation(&MacroManager::MacroQuery_Click));
        break;
    case Clear:
        QVERIFY(p.t.session.macroOperation(&MacroManager::Clearext_Click));
        break;
    case Transfer:
        QVERIFY(p.t.session.macroOperation(&MacroManager::Transfer_Click));
        break;
    default:
        QFAIL("not an operation of this table");
    }

    // One question with the cause above it, whatever is left of the operation.
    QCOMPARE(p.t.op.texts().filter(unable).size(), 1);
    // Clear and Transfer show two messages, the confirmation and the question; the others show the
    // question alone.
    QCOMPARE(p.t.op.texts().size(), action == Clear || action == Transfer ? 2 : 1);
    // The transcript names the cause exactly once.
    QCOMPARE(p.t.transcript.count(QStringLiteral("** Port COM1: refused by the test **")), 1);
    // OK: every byte once, in order; Cancel: nothing more, and no wait after the question.
    QCOMPARE(p.writes(), writes);
    // The session is not left busy, whichever answer was given.
    QVERIFY(!p.t.session.busy());
    const bool loaded = p.manager().isLoaded();
    if (comesBack) {
        QVERIFY(line.open);
        QVERIFY(loaded);
        QCOMPARE(p.manager().controls().messageLine.contains(QStringLiteral("Not sent")), false);
    } else {
        // On Cancel no sleep follows the question.
        QCOMPARE(p.t.pacer.sleeps.size(), sleepsAtQuestion);
        // A cancelled Program leaves the manager unloaded and also ends macro mode and the hold;
        // other actions keep it loaded.
        QCOMPARE(loaded, action != Program);
        // Only a button operation whose first write never reached the device reports "Not sent"
        // with the cause on the message line.
        if (action == Program)
            QVERIFY(!p.t.terminal.lease().macroMode() && !p.t.terminal.lease().held());
        else if (action != Clear && action != Transfer && goneAfter == 0)
            QVERIFY2(p.manager().controls().messageLine.contains(
                         QStringLiteral("Not sent: Port COM1: refused by the test")),
                     qPrintable(p.manager().controls().messageLine));
    }
}

QTEST_GUILESS_MAIN(tst_MacroManager)
#include "tst_macromanager.moc"
