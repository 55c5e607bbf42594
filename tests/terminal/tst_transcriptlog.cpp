/*
 * Checks the transcript pane, its trim rule, and the log file opened and closed from the File
 * menu. A TestTerminal supplies a scripted operator that hands out file names and answers and can
 * hook each message box, a pacer with a settable clock and sleep and event hooks, and a scripted
 * line with a wait hook. The log holds shown texts in a buffer and writes them at flush points;
 * reachFlushPoint drives the terminal to each point and calls a check at that moment.
 * FileSizeLimit lowers this process's file-size limit so that a write stops part way, as on a full
 * disk. initTestCase makes writes past that limit fail instead of ending the process, and init
 * empties the shared folder before each case.
 */
#include "support/SystemErrors.h"
#include "support/TestTerminal.h"
#include "terminal/FileNames.h"
#include "ui/terminal/TranscriptView.h"
#include "ui/terminal/frmTerminal.h"

#include <cerrno>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// A file that cannot be opened reads as a marker text rather than as empty, so it never matches an
// expected empty log.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Truncates, so an existing file holds exactly the given bytes; a failed check here returns from
// this helper only.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Opens a log through the File menu item, choosing path and answering the replace question
// with the given answers.
void openLog(TestTerminal &t, const QString &path, QList<Operator::Answer> answers = {})
{
    // Queues the path for the next file dialog and replaces any earlier answers, then goes through
    // the menu handler, so the replace question comes up whenever the file exists.
    t.op.files.append(path);
    t.op.answers = answers;
    t.session.MOpenLog_Click();
}

// Lowers the largest file size this process may write, so that log writes beyond it fail
// as on a full disk; the old limit comes back when the guard ends.
class FileSizeLimit
{
public:
    // Keeps the current limits first, so the hard limit is unchanged and the soft limit can later
    // be raised back to it.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        set(bytes);
    }
    // Restores the saved limits; lift does the same earlier, and doing it twice does no harm.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }
    void set(rlim_t bytes)
    {
        // Starts from the saved limits so only the soft limit changes.
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    void lift() { setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    // Zeroed so that the destructor writes defined values even when getrlimit fails.
    rlimit m_old{};
};

// The moments at which the log's buffered texts reach the file.
enum class FlushPoint {
    BufferFull,
    // Reached by moving the fake clock on, not by waiting.
    OldestTextAged,
    BeforeASleep,
    BeforeAMessageBox,
    BeforeTheAnswerWait,
    OperationEnd,
    Keystroke,
    CloseLog,
    // The log closed on its own, without the menu handler.
    FileClosedDirectly,
};

// Shows texts until the log's buffer is full.
void fillLogBuffer(TestTerminal &t)
{
    // Each line is 100 characters, 98 'x' plus CR LF; the loop stops at the first multiple of 100
    // that is not below BufferBytes, so the last line may go past the buffer size.
    const QString line = QString(98, QLatin1Char('x')) + QStringLiteral("\r\n");
    for (qsizetype shown = 0; shown < TerminalLog::BufferBytes; shown += line.size())
        t.terminal.Show_Info(line);
}

// Brings the terminal to the flush point; calls look() there, or right after it when the
// point is a call that returns.
void reachFlushPoint(TestTerminal &t, FlushPoint point, const std::function<void()> &look)
{
    // Off, so a command sent at a flush point does not also read an answer; the sleep case
    // switches it back on.
    t.terminal.input().autoQuery = false;
    switch (point) {
    case FlushPoint::BufferFull:
        fillLogBuffer(t);
        break;
    case FlushPoint::OldestTextAged:
        // Moving the fake clock on by FlushMs makes the earlier text old enough, so the next
        // Show_Info finds it aged.
        t.pacer.elapsedMs += TerminalLog::FlushMs;
        t.terminal.Show_Info(QStringLiteral("later"));
        break;
    case FlushPoint::BeforeASleep:
        // Auto Query waits 100 ms before it reads the answer.
        t.terminal.input().autoQuery = true;
        // The GS command with Auto Query reaches the 100 ms sleep; look runs inside that sleep,
        // before anything is read.
        t.terminal.input().commandLine = QStringLiteral("[GS]r<1>");
        t.pacer.onSleep = [&look](int) { look(); };
        t.session.SendCommand_Click();
        // Cleared before returning, since the hook holds look by reference and look does not
        // outlive this call.
        t.pacer.onSleep = {};
        return;
    case FlushPoint::BeforeAMessageBox:
        // This command brings up a message box; look runs as the box is shown.
        t.terminal.input().commandLine = QStringLiteral("A<300>");
        t.op.onMessage = [&look](const TestOperator::Shown &) { look(); };
        t.session.SendCommand_Click();
        t.op.onMessage = {};
        return;
    case FlushPoint::BeforeTheAnswerWait: {
        bool first = true;
        t.line().onWait = [&](int) {
            // std::exchange returns the old flag and clears it, so look runs only at the first
            // wait.
            if (std::exchange(first, false))
                look();
        };
        t.session.Getresp_Click();
        t.line().onWait = {};
        return;
    }
    case FlushPoint::OperationEnd:
        // The flush comes when the operation ends, so look runs after the call returns.
        t.terminal.input().commandLine = QStringLiteral("[ESC]@");
        t.session.SendCommand_Click();
        break;
    case FlushPoint::Keystroke:
        t.session.Indata_KeyPress('\r');
        break;
    case FlushPoint::CloseLog:
        t.session.MCloseLog_Click();
        break;
    case FlushPoint::FileClosedDirectly:
        // Closing the TerminalLog directly must also write what is buffered.
        t.terminal.log().close();
        break;
    }
    // Reached only by points whose flush happens inside the call; the cases above that returned
    // have already called look.
    look();
}

} // namespace

// Lets FlushPoint be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(FlushPoint)

// The transcript writer Show_Info, the pane's trim rule, and the log file opened and closed
// from the File menu.
class tst_TranscriptLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void paneKeepsTheLastCharactersOnceItPassesTheLimit_data();
    void paneKeepsTheLastCharactersOnceItPassesTheLimit();
    void viewShowsThePaneWithTheCaretAtTheEnd();

    void openingAsksWithTheLogDialog();
    void anExistingLogIsAppendedOrReplaced_data();
    void anExistingLogIsAppendedOrReplaced();
    void openingAndClosingWritesNothing();
    void logsThatOpenWithoutWaiting_data();
    void logsThatOpenWithoutWaiting();
    void aLogNameThatIsNotUtf8CreatesThatFile();
    void failuresToOpenLeaveNoLog_data();
    void failuresToOpenLeaveNoLog();
    void aFailedWriteIsRetriedOrClosesTheLog_data();
    void aFailedWriteIsRetriedOrClosesTheLog();
    void theLogHoldsTheTranscriptAtEveryFlushPoint_data();
    void theLogHoldsTheTranscriptAtEveryFlushPoint();
    void aFailingDeviceIsToldAtTheFlush_data();
    void aFailingDeviceIsToldAtTheFlush();
    void textsAppendedDuringAnEventPassKeepTheirOrderInTheLog();
    void aLogClosedDuringTheEventPassGetsNothingMore();
    void exitWithALogOpenClosesIt();

private:
    // Shared by every case; init removes the files in it before each one.
    QTemporaryDir m_dir;
};

void tst_TranscriptLog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A write beyond the file-size limit fails with an error instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
}

void tst_TranscriptLog::init()
{
    // Only plain files are removed; folders made by a case stay, and mkpath copes with one that
    // already exists.
    for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files))
        QFile::remove(m_dir.filePath(name));
}

void tst_TranscriptLog::paneKeepsTheLastCharactersOnceItPassesTheLimit_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("kept");
    // The last text given as Latin-1 bytes (a received answer) rather than as characters.
    QTest::addColumn<bool>("asBytes");
    // The pane keeps all of 20000 characters; once a text takes it past 20000 it keeps only the
    // last 2000, so 19990 plus 15 gives 20005 and only the last 2000 remain.
    QTest::newRow("exactly 20000 is kept whole") << 19990 << 10 << 20000 << false;
    QTest::newRow("10 short plus 15 keeps the last 2000") << 19990 << 15 << 2000 << false;
    QTest::newRow("one past the limit keeps the last 2000") << 20000 << 1 << 2000 << false;
    QTest::newRow("bytes: exactly 20000 is kept whole") << 19990 << 10 << 20000 << true;
    QTest::newRow("bytes: one past the limit keeps the last 2000") << 20000 << 1 << 2000 << true;
    // A text longer than 2000 on its own leaves only its own last 2000 characters.
    QTest::newRow("bytes: a text longer than what is kept") << 19990 << 5003 << 2000 << true;
    QTest::newRow("bytes: a text past the limit on its own") << 0 << 20001 << 2000 << true;
}

void tst_TranscriptLog::paneKeepsTheLastCharactersOnceItPassesTheLimit()
{
    QFETCH(int, before);
    QFETCH(int, added);
    QFETCH(int, kept);
    QFETCH(bool, asBytes);
    TestTerminal t;
    const QString logPath = m_dir.filePath(QStringLiteral("trim.log"));
    openLog(t, logPath);
    QString all;
    // Lines of 100 characters, each number padded with dots, cut so the total is exactly before:
    // for 19990 that is 199 whole lines and the first 90 characters of the 200th.
    for (int i = 0; i < before; i += 100) {
        // Numbered lines, so that a trim at the wrong place shows.
        const QString line = QStringLiteral("%1\r\n").arg(i, 98, 10, QLatin1Char('.'));
        const QString part = line.left(before - i);
        t.terminal.Show_Info(part);
        all += part;
    }
    QCOMPARE(t.terminal.transcript().text().size(), before);
    QString last;
    // Letters a to z over and over, so the kept tail shows where it starts.
    for (int i = 0; i < added; ++i)
        last += QChar(u'a' + i % 26);
    // Counted before the last text, so the check below sees that one append trims at most once,
    // and only when the total passes the limit.
    const quint64 trims = t.terminal.transcript().trimCount();
    if (asBytes)
        t.terminal.showLatin1(last.toLatin1());
    else
        t.terminal.Show_Info(last);
    all += last;
    QCOMPARE(t.terminal.transcript().text(), all.right(kept));
    QCOMPARE(t.terminal.transcript().trimCount(), trims + (kept < before + added ? 1 : 0));
    // The log keeps what the pane let go.
    t.session.MCloseLog_Click();
    // The log holds every character, including those the pane let go.
    QCOMPARE(readFile(logPath), all.toLatin1());
}

void tst_TranscriptLog::viewShowsThePaneWithTheCaretAtTheEnd()
{
    TestTerminal t;
    frmTerminal window(t.session);
    // The pane's view, found by its object name.
    auto *view = window.findChild<TranscriptView *>(QStringLiteral("Term"));
    QVERIFY(view);
    // The view's plain text has no CRs, so the transcript is compared without them.
    const auto shown = [&t] {
        return QString(t.terminal.transcript().text()).remove(QLatin1Char('\r'));
    };
    // Appends between repaints, across two trims, with CR LF pairs split over two texts.
    for (int round = 0; round < 100; ++round) {
        for (int i = 0; i < 40; ++i) {
            // Forty pairs a round, each a text ending in CR followed by a separate LF, a hundred
            // rounds in all.
            t.terminal.Show_Info(QStringLiteral("[ESC]a<%1>\r").arg(round * 40 + i));
            t.terminal.Show_Info(QStringLiteral("\n"));
        }
        // Repaints now rather than on the next event pass, so the comparison sees what the view
        // shows.
        view->updateNow();
        QCOMPARE(view->toPlainText(), shown());
        QVERIFY(view->textCursor().atEnd());
    }
    // Makes sure the loop really went past the trim limit.
    QVERIFY(t.terminal.transcript().trimCount() >= 1);
}

void tst_TranscriptLog::openingAsksWithTheLogDialog()
{
    TestTerminal t;
    // No file is queued, so the dialog gives nothing back, as a cancel would.
    t.session.MOpenLog_Click();
    QCOMPARE(t.op.requests.size(), 1);
    const Operator::FileRequest &r = t.op.requests.first();
    QCOMPARE(r.title, QStringLiteral("Open Communications Log File"));
    QCOMPARE(r.filter, QStringLiteral("Log Files (*.LOG)|*.log|All Files (*.*)|*.*"));
    QCOMPARE(r.defaultExtension, QStringLiteral("LOG"));
    // The dialog opens with no name filled in.
    QVERIFY(r.fileName.isEmpty());
    // Cancelled: nothing changes.
    QVERIFY(!t.terminal.log().isOpen());
    QVERIFY(!t.terminal.controls().logOpen);
    QCOMPARE(t.terminal.controls().caption, QStringLiteral("Terminal"));
    QVERIFY(t.op.shown.isEmpty());
}

void tst_TranscriptLog::anExistingLogIsAppendedOrReplaced_data()
{
    // Each row gives the answers to the replace question, how many file dialogs come up, and what
    // the file holds after "new\r\n" is shown.
    QTest::addColumn<QList<Operator::Answer>>("answers");
    QTest::addColumn<int>("dialogs");
    QTest::addColumn<QByteArray>("content");
    using A = Operator::Answer;
    QTest::newRow("No appends") << QList<A>{A::No} << 1 << QByteArray("old\r\nnew\r\n");
    QTest::newRow("Yes starts empty") << QList<A>{A::Yes} << 1 << QByteArray("new\r\n");
    // Cancel shows the file dialog again, so the path is queued once more for the second dialog.
    QTest::newRow("Cancel shows the dialog again")
        << QList<A>{A::Cancel, A::No} << 2 << QByteArray("old\r\nnew\r\n");
}

void tst_TranscriptLog::anExistingLogIsAppendedOrReplaced()
{
    QFETCH(QList<Operator::Answer>, answers);
    QFETCH(int, dialogs);
    QFETCH(QByteArray, content);
    TestTerminal t;
    const QString path = m_dir.filePath(QStringLiteral("session.log"));
    writeFile(path, "old\r\n");
    // One extra queued path for each extra dialog.
    for (int i = 1; i < dialogs; ++i)
        t.op.files.append(path);
    openLog(t, path, answers);

    QCOMPARE(t.op.requests.size(), dialogs);
    for (const Operator::FileRequest &r : std::as_const(t.op.requests))
        QVERIFY(r.fileName.isEmpty());
    QCOMPARE(t.op.shown.size(), answers.size());
    for (const TestOperator::Shown &s : std::as_const(t.op.shown)) {
        // Every question names the full path and offers Yes, No and Cancel.
        QCOMPARE(s.text, QStringLiteral("Replace existing file - ") + path + QStringLiteral("?"));
        QCOMPARE(s.buttons, Operator::Buttons::YesNoCancel);
        QCOMPARE(s.icon, Operator::Icon::Question);
    }
    QCOMPARE(t.terminal.log().name(), path);
    QVERIFY(t.terminal.controls().logOpen);
    // The caption shows only the file's name, not its folder.
    QCOMPARE(t.terminal.controls().caption, QStringLiteral("Demo Log - session.log"));

    t.terminal.Show_Info(QStringLiteral("new\r\n"));
    t.session.MCloseLog_Click();
    QCOMPARE(readFile(path), content);
    QVERIFY(!t.terminal.controls().logOpen);
    // After closing, the caption differs from the one before any log was opened.
    QCOMPARE(t.terminal.controls().caption, QStringLiteral("Corvane 4200"));
}

void tst_TranscriptLog::openingAndClosingWritesNothing()
{
    TestTerminal t;
    // Shown before the log is opened, so it never reaches the file.
    t.terminal.Show_Info(QStringLiteral("before the log"));
    const QString fresh = m_dir.filePath(QStringLiteral("fresh.log"));
    openLog(t, fresh);
    t.session.MCloseLog_Click();
    // A new file is created at open, even with nothing written to it.
    QVERIFY(QFile::exists(fresh));
    QCOMPARE(readFile(fresh), QByteArray());

    const QString old = m_dir.filePath(QStringLiteral("old.log"));
    writeFile(old, "kept as it was");
    // Existing, so No appends; with nothing shown while it is open, the file is left as it was,
    // and text shown after closing does not reach it.
    openLog(t, old, {Operator::Answer::No});
    t.session.MCloseLog_Click();
    t.terminal.Show_Info(QStringLiteral("after the log"));
    QCOMPARE(readFile(old), QByteArray("kept as it was"));
}

void tst_TranscriptLog::failuresToOpenLeaveNoLog_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QList<Operator::Answer>>("answers");
    QTest::addColumn<QString>("error");
    // A folder on the way that is a plain file makes the existence test itself fail.
    QTest::newRow("existence test fails")
        << QStringLiteral("plain.txt/inside.log") << QList<Operator::Answer>{}
        << systemError(ENOTDIR);
    // The folder exists, so the replace question comes first; No tries to open it and fails.
    QTest::newRow("open fails on a folder")
        << QStringLiteral("folder") << QList<Operator::Answer>{Operator::Answer::No}
        << systemError(EISDIR);
}

void tst_TranscriptLog::failuresToOpenLeaveNoLog()
{
    QFETCH(QString, path);
    QFETCH(QList<Operator::Answer>, answers);
    QFETCH(QString, error);
    // plain.txt and folder are made before every row, so each row finds the blocker it needs.
    writeFile(m_dir.filePath(QStringLiteral("plain.txt")), "x");
    QDir(m_dir.path()).mkpath(QStringLiteral("folder"));
    TestTerminal t;
    const QString full = m_dir.filePath(path);
    openLog(t, full, answers);
    // The last box is the error; the ones before it are replace questions.
    const TestOperator::Shown &box = t.op.shown.constLast();
    QCOMPARE(box.buttons, Operator::Buttons::Ok);
    QCOMPARE(box.icon, Operator::Icon::Exclamation);
    QVERIFY2(box.text.startsWith(full) && box.text.contains(error), qPrintable(box.text));
    QVERIFY(!t.terminal.log().isOpen());
    QVERIFY(!t.terminal.controls().logOpen);
    QCOMPARE(t.terminal.controls().caption, QStringLiteral("Terminal"));
    t.terminal.Show_Info(QStringLiteral("no log"));
    // Showing text with no log open brings up no further box.
    QCOMPARE(t.op.shown.size(), answers.size() + 1);
}

void tst_TranscriptLog::aFailedWriteIsRetriedOrClosesTheLog_data()
{
    QTest::addColumn<Operator::Answer>("answer");
    QTest::addColumn<QByteArray>("content");
    // The disk fills up in the middle of the second text.
    QTest::newRow("Retry writes the rest")
        << Operator::Answer::Retry << QByteArray("first|second|third|");
    // Cancel closes the log, and the file keeps only what fit.
    QTest::newRow("Cancel closes the log") << Operator::Answer::Cancel << QByteArray("first|se");
}

void tst_TranscriptLog::aFailedWriteIsRetriedOrClosesTheLog()
{
    QFETCH(Operator::Answer, answer);
    QFETCH(QByteArray, content);
    TestTerminal t;
    const QString path = m_dir.filePath(QStringLiteral("full.log"));
    openLog(t, path);
    t.terminal.Show_Info(QStringLiteral("first|"));
    {
        // Lowered only after "first|" was shown, so the whole limit falls on the one flush below.
        FileSizeLimit limit(8);
        int boxes = 0;
        // Two answers, enough for the box that finds the disk still full and the box after it.
        t.op.answers = {answer, answer};
        t.op.onMessage = [&](const TestOperator::Shown &) {
            // The first box finds the disk still full; before the second, space is freed.
            if (++boxes == 2)
                limit.lift();
        };
        t.terminal.Show_Info(QStringLiteral("second|"));
        // Buffered texts reach the file, and a failure is told, at a flush point.
        t.terminal.log().writeBufferedLog();
        // Cleared before the limit and counter it captures go out of scope.
        t.op.onMessage = {};
    }
    // The limit is back, so this text is written normally when the log is later closed.
    t.terminal.Show_Info(QStringLiteral("third|"));
    // The first box: Retry and Cancel, critical icon, no title, and text starting with the file's
    // path.
    const TestOperator::Shown &box = t.op.shown.constFirst();
    QCOMPARE(box.buttons, Operator::Buttons::RetryCancel);
    QCOMPARE(box.icon, Operator::Icon::Critical);
    QVERIFY(box.title.isEmpty());
    QVERIFY2(box.text.startsWith(path), qPrintable(box.text));
    if (answer == Operator::Answer::Retry) {
        // Two boxes: the first retry still fails, and the second succeeds once space is freed.
        QCOMPARE(t.op.shown.size(), 2);
        QVERIFY(t.terminal.controls().logOpen);
        t.session.MCloseLog_Click();
    } else {
        QCOMPARE(t.op.shown.size(), 1);
        QVERIFY(!t.terminal.log().isOpen());
        QVERIFY(!t.terminal.controls().logOpen);
        QCOMPARE(t.terminal.controls().caption, QStringLiteral("Corvane 4200"));
    }
    QCOMPARE(readFile(path), content);
    // The pane holds every text whatever happens to the log.
    QCOMPARE(t.terminal.transcript().text(), QStringLiteral("first|second|third|"));
}

void tst_TranscriptLog::theLogHoldsTheTranscriptAtEveryFlushPoint_data()
{
    QTest::addColumn<FlushPoint>("point");
    QTest::newRow("the buffer is full") << FlushPoint::BufferFull;
    QTest::newRow("the oldest text is old enough") << FlushPoint::OldestTextAged;
    QTest::newRow("before a sleep") << FlushPoint::BeforeASleep;
    QTest::newRow("before a message box") << FlushPoint::BeforeAMessageBox;
    QTest::newRow("before the wait for an answer") << FlushPoint::BeforeTheAnswerWait;
    QTest::newRow("the end of an operation") << FlushPoint::OperationEnd;
    QTest::newRow("a keystroke") << FlushPoint::Keystroke;
    QTest::newRow("Close Log") << FlushPoint::CloseLog;
    QTest::newRow("the file closed directly") << FlushPoint::FileClosedDirectly;
}

void tst_TranscriptLog::theLogHoldsTheTranscriptAtEveryFlushPoint()
{
    QFETCH(FlushPoint, point);
    TestTerminal t;
    const QString path = m_dir.filePath(QStringLiteral("flush.log"));
    // A fresh log for each row, so the file holds only what this row shows.
    openLog(t, path);
    // Shown outside any operation: only a flush point writes it.
    t.terminal.Show_Info(QStringLiteral("\r\n[ESC]@"));
    // A marker that fails the comparison if the flush point is never reached.
    QByteArray logThen = "<flush point not reached>";
    QByteArray paneThen;
    reachFlushPoint(t, point, [&] {
        logThen = readFile(path);
        // The scripted terminal's own copy of everything shown, taken at the same moment as the
        // file.
        paneThen = t.transcript.toLatin1();
    });
    QVERIFY(paneThen.startsWith("\r\n[ESC]@"));
    // The file holds exactly what the pane shows, at the flush point itself.
    QCOMPARE(logThen, paneThen);
    QVERIFY(t.op.shown.size() <= 1); // the value box of its row, no failure
    // Nothing shown after the flush point is lost when the log closes.
    t.session.MCloseLog_Click();
    // Text shown after the flush point is also written when the log closes.
    QCOMPARE(readFile(path), t.transcript.toLatin1());
}

void tst_TranscriptLog::aFailingDeviceIsToldAtTheFlush_data()
{
    QTest::addColumn<FlushPoint>("point");
    QTest::newRow("the buffer is full") << FlushPoint::BufferFull;
    QTest::newRow("the end of an operation") << FlushPoint::OperationEnd;
    QTest::newRow("Close Log") << FlushPoint::CloseLog;
}

void tst_TranscriptLog::aFailingDeviceIsToldAtTheFlush()
{
    QFETCH(FlushPoint, point);
    TestTerminal t;
    // A device whose every write fails with ENOSPC.
    const QString path = QStringLiteral("/dev/full");
    // It exists: No keeps it and appends.
    openLog(t, path, {Operator::Answer::No});
    QVERIFY(t.terminal.log().isOpen());
    // Cancel answers the write-failure box, which closes the log.
    t.op.answers = {Operator::Answer::Cancel};
    t.terminal.Show_Info(QStringLiteral("\r\n[ESC]@"));
    // Only the replace question so far: the shown text is still buffered.
    QCOMPARE(t.op.shown.size(), 1);
    reachFlushPoint(t, point, [] {});
    // One box, the error of the write, as when every text was written at once.
    QCOMPARE(t.op.shown.size(), 2);
    const TestOperator::Shown &box = t.op.shown.constLast();
    // The text is the path and the system's error, with nothing added.
    QCOMPARE(box.text, path + QStringLiteral(": ") + systemError(ENOSPC));
    QCOMPARE(box.buttons, Operator::Buttons::RetryCancel);
    QCOMPARE(box.icon, Operator::Icon::Critical);
    QVERIFY(box.title.isEmpty());
    QVERIFY(!t.terminal.log().isOpen());
    QVERIFY(!t.terminal.controls().logOpen);
    QCOMPARE(t.terminal.controls().caption, QStringLiteral("Corvane 4200"));
}

void tst_TranscriptLog::textsAppendedDuringAnEventPassKeepTheirOrderInTheLog()
{
    TestTerminal t;
    const QString path = m_dir.filePath(QStringLiteral("nested.log"));
    openLog(t, path);
    // A keystroke echoed during the event pass of the send's own echo.
    t.pacer.onEvents = [&t](int pass) {
        // The pass is run by the Show_Info of "send,", so "key" lands after it and before ",end".
        if (pass == 1)
            t.terminal.Show_Info(QStringLiteral("key"));
    };
    t.terminal.Show_Info(QStringLiteral("send,"));
    t.terminal.Show_Info(QStringLiteral(",end"));
    t.session.MCloseLog_Click();
    // Pane and log agree on the order.
    QCOMPARE(t.terminal.transcript().text(), QStringLiteral("send,key,end"));
    QCOMPARE(readFile(path), QByteArray("send,key,end"));
}

void tst_TranscriptLog::aLogClosedDuringTheEventPassGetsNothingMore()
{
    TestTerminal t;
    const QString path = m_dir.filePath(QStringLiteral("closed.log"));
    openLog(t, path);
    t.terminal.Show_Info(QStringLiteral("kept"));
    // Every event pass closes the log, so the Show_Info of "dropped" closes it before the text can
    // be written.
    t.pacer.onEvents = [&t](int) { t.session.MCloseLog_Click(); };
    t.terminal.Show_Info(QStringLiteral("dropped"));
    QCOMPARE(readFile(path), QByteArray("kept"));
    // The pane still takes the text the log did not.
    QCOMPARE(t.terminal.transcript().text(), QStringLiteral("keptdropped"));
    // Closing this way brings up no box.
    QVERIFY(t.op.shown.isEmpty());
}

void tst_TranscriptLog::exitWithALogOpenClosesIt()
{
    TestTerminal t;
    frmTerminal window(t.session);
    int ended = 0;
    window.setEndProgram([&ended] { ++ended; });
    window.Form_Load();
    auto *open = window.findChild<QAction *>(QStringLiteral("MOpenLog"));
    auto *close = window.findChild<QAction *>(QStringLiteral("MCloseLog"));
    QVERIFY(open && close);
    // Before a log is open, only Open Log is enabled.
    QVERIFY(open->isEnabled() && !close->isEnabled());

    const QString path = m_dir.filePath(QStringLiteral("exit.log"));
    t.op.files.append(path);
    open->trigger();
    QCOMPARE(window.windowTitle(), QStringLiteral("Demo Log - exit.log"));
    QVERIFY(!open->isEnabled() && close->isEnabled());
    t.terminal.Show_Info(QStringLiteral("last words\r\n"));

    // Unloading with a log open closes it: the buffered text is written, the caption and menu
    // items go back, and the program still ends.
    window.Form_Unload();
    QCOMPARE(ended, 1);
    QVERIFY(!t.terminal.log().isOpen());
    QCOMPARE(window.windowTitle(), QStringLiteral("Corvane 4200"));
    QVERIFY(open->isEnabled() && !close->isEnabled());
    QCOMPARE(readFile(path), QByteArray("last words\r\n"));
}

void tst_TranscriptLog::logsThatOpenWithoutWaiting_data()
{
    // Each row gives the kind of target, the error expected from open, and the error expected from
    // the first write; an empty text means none.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("openError");
    QTest::addColumn<QString>("writeError");
    // Opening a FIFO with no reader must return at once with this error, not wait for a reader.
    QTest::newRow("FIFO without a reader")
        << "fifo"
        << "no program is reading this FIFO; start its reader before opening the log"
        << "";
    QTest::newRow("FIFO with a reader") << "fifo+reader"
                                        << ""
                                        << "";
    // /dev/full opens without error but its first write fails with ENOSPC.
    QTest::newRow("/dev/full") << "/dev/full"
                               << ""
                               << systemError(ENOSPC);
}

void tst_TranscriptLog::logsThatOpenWithoutWaiting()
{
    QFETCH(QString, kind);
    QFETCH(QString, openError);
    QFETCH(QString, writeError);
    QString path = kind;
    int reader = -1;
    if (kind.startsWith(QLatin1String("fifo"))) {
        path = m_dir.filePath(QStringLiteral("log.fifo"));
        ::unlink(QFile::encodeName(path).constData());
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (kind.endsWith(QLatin1String("reader")))
            reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    }
    LogFile log;
    const std::optional<QString> error = log.open(path);
    if (openError.isEmpty()) {
        QVERIFY2(!error, qPrintable(error.value_or(QString())));
        const LogFile::Written written = log.write("Hi\r\n");
        QCOMPARE(written.error.has_value(), !writeError.isEmpty());
        if (written.error)
            QVERIFY2(written.error->contains(writeError), qPrintable(*written.error));
    } else {
        // The error is the path, a colon and the reason, and the log stays closed.
        QCOMPARE(error, path + QStringLiteral(": ") + openError);
        QVERIFY(!log.isOpen());
    }
    if (reader >= 0) {
        char got[16] = {};
        // The reader gets exactly the 4 bytes written.
        QCOMPARE(::read(reader, got, sizeof got), ssize_t(4));
        QCOMPARE(QByteArray(got), QByteArray("Hi\r\n"));
        ::close(reader);
    }
}

void tst_TranscriptLog::aLogNameThatIsNotUtf8CreatesThatFile()
{
    // The byte 0xE9 on its own is not valid UTF-8, so the name tests that a native name reaches
    // the file system unchanged.
    const QByteArray native = QFile::encodeName(m_dir.path()) + "/log\xe9.log";
    // QTemporaryDir cannot remove names that are not UTF-8.
    const auto removeLog = qScopeGuard([&] { ::unlink(native.constData()); });
    TestTerminal t;
    // FileNames::fromNative turns the native bytes into the name the operator hands back.
    openLog(t, FileNames::fromNative(native));
    QVERIFY(t.op.shown.isEmpty());
    t.terminal.Show_Info(QStringLiteral("caf\u00e9"));
    t.session.MCloseLog_Click();
    struct stat info;
    QCOMPARE(::stat(native.constData(), &info), 0);
    // "café" is written as Latin-1, one byte per character, so the file holds 4 bytes.
    QCOMPARE(qint64(info.st_size), qint64(4));
}

QTEST_MAIN(tst_TranscriptLog)
#include "tst_transcriptlog.moc"
