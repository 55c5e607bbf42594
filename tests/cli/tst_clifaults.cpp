#include "support/PtyMaster.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

#include <atomic>
#include <thread>

// corvane-cli when the port fails: the cause on standard error and exit status 3; an answer
// cut off says so; a signal or --max-time ends an answer that never goes quiet, keeping
// what was shown, and so does the read limit, after which the job goes on.
class tst_CliFaults : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aPortThatCannotOpenExitsWithThree();
    void aSlowPrintersAnswerIsWaitedFor();
    void anAnswerCutByAHangUpSaysSo_data();
    void anAnswerCutByAHangUpSaysSo();
    void aStopEndsAnEndlessAnswer_data();
    void aStopEndsAnEndlessAnswer();
    void theReadLimitEndsAnEndlessAnswerAndTheJobGoesOn();
};

namespace {

// A printer that talks without a pause: a thread keeps the line full until stopped.
class EndlessPrinter
{
public:
    explicit EndlessPrinter(PtyMaster &line)
        : m_line(line)
        , m_thread([this] {
            const QByteArray block(4096, 'x');
            while (!m_stop)
                m_line.write(block, 50);
        })
    {
    }
    ~EndlessPrinter()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    PtyMaster &m_line;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

struct Finished
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Finished finish(QProcess &process, int deadlineMs = 30000)
{
    Finished f;
    if (!process.waitForFinished(deadlineMs)) {
        process.kill();
        process.waitForFinished();
        return f;
    }
    f.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    f.out = process.readAllStandardOutput();
    f.err = process.readAllStandardError();
    return f;
}

} // namespace

void tst_CliFaults::aPortThatCannotOpenExitsWithThree()
{
    QProcess process;
    process.start(QStringLiteral(CORVANE_CLI_PATH),
                  {"--port", "/dev/ttyCorvaneMissing0", "--send", "A"});
    const Finished run = finish(process);
    QCOMPARE(run.exitCode, 3);
    const QList<QByteArray> lines = run.err.split('\n');
    QVERIFY2(lines.at(0).startsWith("corvane-cli: cannot open port \"/dev/ttyCorvaneMissing0\": "
                                    "the device /dev/ttyCorvaneMissing0 does not exist"),
             run.err.constData());
    QVERIFY2(run.err.contains("Unable to output data. Press OK to continue."), run.err.constData());
}

void tst_CliFaults::aSlowPrintersAnswerIsWaitedFor()
{
    PtyMaster line;
    QVERIFY(line.isValid());
    QProcess process;
    process.start(QStringLiteral(CORVANE_CLI_PATH),
                  {"--port", line.path(), "--no-auto-query", "--send", "Q", "--get-response"});
    QCOMPARE(line.read(1, 20000), QByteArray("Q"));
    // The printer is slow: its answer comes well after the first slices of the tool's
    // one-second wait for it, and meanwhile the tool sends nothing more (no second query).
    QCOMPARE(line.read(1, 300), QByteArray());
    QVERIFY(line.write("ANSWER"));
    const Finished run = finish(process);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains("ANSWER"), run.out.constData());
    QVERIFY(!run.out.contains("No Responce"));
}

void tst_CliFaults::anAnswerCutByAHangUpSaysSo_data()
{
    QTest::addColumn<int>("answerBytes");
    QTest::newRow("in the middle of a long answer") << 512 * 1024;
    QTest::newRow("before the first byte") << 0;
}

void tst_CliFaults::anAnswerCutByAHangUpSaysSo()
{
    QFETCH(int, answerBytes);
    PtyMaster line;
    QVERIFY(line.isValid());
    QProcess process;
    process.start(QStringLiteral(CORVANE_CLI_PATH),
                  {"--port", line.path(), "--no-auto-query", "--send", "Q", "--get-response"});
    // Once the command has arrived, the printer answers (or not) and its line goes away.
    QCOMPARE(line.read(1, 20000), QByteArray("Q"));
    // Written from a thread: the test reads the tool's output meanwhile, or the tool would
    // stop reading the line once its output pipe is full.
    bool written = true;
    std::thread printer([&] {
        if (answerBytes > 0)
            written = line.write(QByteArray(answerBytes, 'y'), 20000);
        line.close();
    });
    const Finished run = finish(process);
    printer.join();
    QVERIFY(written);

    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.err.contains("corvane-cli: The answer was cut off: Port " +
                              line.path().toLatin1() + ": the device " + line.path().toLatin1() +
                              " was disconnected"),
             run.err.constData());
    QVERIFY(run.out.startsWith("\r\nQ\r\n"));
    if (answerBytes == 0)
        QVERIFY(run.out.contains("** No Responce**"));
    else
        QVERIFY(run.out.contains("yyyy"));
}

void tst_CliFaults::aStopEndsAnEndlessAnswer_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("SIGTERM") << "SIGTERM" << 128 + 15
                             << QByteArray("corvane-cli: stopped by signal 15\n");
    QTest::newRow("--max-time") << "--max-time" << 4
                                << QByteArray(
                                       "corvane-cli: stopped after --max-time 0.5 seconds\n");
}

void tst_CliFaults::aStopEndsAnEndlessAnswer()
{
    QFETCH(QString, how);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, said);
    PtyMaster line;
    QVERIFY(line.isValid());
    const EndlessPrinter printer(line);
    // Get Response again and again: should the busy machine hold the printer's thread up for
    // longer than the quiet gap that ends an answer, the next one goes on reading.
    // The read limit is set far away: here the stop ends the answer.
    QStringList arguments{"--port", line.path(), "--read-limit", "600,1000000000000"};
    for (int i = 0; i < 100; ++i)
        arguments += QStringLiteral("--get-response");
    if (how == QLatin1String("--max-time"))
        arguments += {"--max-time", "0.5"};
    QProcess process;
    process.start(QStringLiteral(CORVANE_CLI_PATH), arguments);
    QByteArray out;
    // The answer is under way before the signal comes.
    const QDeadlineTimer shown(20000);
    while (out.size() < 10000 && !shown.hasExpired() && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    if (how == QLatin1String("SIGTERM")) {
        QVERIFY(out.size() >= 10000);
        process.terminate();
    }
    const Finished run = finish(process);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.err, said);
    out += run.out;
    QVERIFY(out.startsWith("\r\nxxxx"));
}

void tst_CliFaults::theReadLimitEndsAnEndlessAnswerAndTheJobGoesOn()
{
    PtyMaster line;
    QVERIFY(line.isValid());
    const EndlessPrinter printer(line);
    QProcess process;
    // Bounded by bytes, so that how fast the machine reads decides nothing.
    process.start(QStringLiteral(CORVANE_CLI_PATH),
                  {"--port", line.path(), "--read-limit", "600,5000", "--get-response",
                   "--no-auto-query", "--send", "Z", "--get-response"});
    const Finished run = finish(process);
    const QByteArray said = "The printer did not fall silent: reading stopped at the read limit "
                            "of 5000 bytes";
    const QByteArray answer = "\r\n" + QByteArray(5000, 'x') + "\r\n** " + said + " **\r\n";
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QByteArray(said + ". Press OK to continue\n").repeated(2));
    QCOMPARE(run.out, answer + "\r\nZ" + answer);
}

QTEST_GUILESS_MAIN(tst_CliFaults)
#include "tst_clifaults.moc"
