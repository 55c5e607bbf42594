#include "support/EndlessPrinter.h"
#include "support/PtyMaster.h"
#include "support/SystemErrors.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// corvane-cli when the port fails: the cause on standard error and exit status 3; an answer
// cut off says so; a signal or --max-time ends an answer that never goes quiet, keeping
// what was shown, and so does the read limit, after which the job goes on. A file that
// fails while read, or an output that cannot be written, ends the job with the file or
// output and the cause named, exit status 1, and the printer has exactly what was sent
// before, once.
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
    void aFileThatFailsWhileReadStopsTheJob_data();
    void aFileThatFailsWhileReadStopsTheJob();
    void anOutputThatCannotBeWrittenFailsTheJob_data();
    void anOutputThatCannotBeWrittenFailsTheJob();
    void theReadLimitEndsAnEndlessAnswerAndTheJobGoesOn();
};

namespace {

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

// A job run to its end against a printer on a pseudo-terminal: what the printer received,
// and the tool's output and exit status. childSetup runs in the child before the program
// starts (to give it another standard output).
struct Job
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QByteArray sent;
};

Job runJob(PtyMaster &line, const QString &program, const QStringList &arguments,
           const std::function<void()> &childSetup = {})
{
    QProcess process;
    // The leak checker of a sanitized build cannot run under strace.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":detect_leaks=0"));
    process.setProcessEnvironment(environment);
    if (childSetup)
        process.setChildProcessModifier(childSetup);
    process.start(program, arguments);
    Job job;
    if (!process.waitForStarted(10000))
        return job;
    const QDeadlineTimer deadline(60000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        job.sent += line.drain();
        process.waitForFinished(5);
    }
    job.sent += line.drain();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return job;
    }
    job.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    job.out = process.readAllStandardOutput();
    job.err = process.readAllStandardError();
    return job;
}

// Writes bytes into a FIFO once a reader opens it, then closes it: an input that ends with
// no size known beforehand. The writer gives up once the test ends without a reader.
class FifoWriter
{
public:
    FifoWriter(const QString &path, const QByteArray &bytes)
        : m_path(QFile::encodeName(path))
        , m_thread([this, bytes] {
            const int fd = ::open(m_path.constData(), O_WRONLY);
            if (fd < 0)
                return;
            if (!m_done)
                m_written = ::write(fd, bytes.constData(), size_t(bytes.size()));
            ::close(fd);
        })
    {
    }
    ~FifoWriter()
    {
        m_done = true;
        // A reader that never came: this open lets the writer's open return.
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
        m_thread.join();
        if (fd >= 0)
            ::close(fd);
    }

private:
    QByteArray m_path;
    std::atomic<bool> m_done = false;
    ssize_t m_written = 0;
    std::thread m_thread;
};

// Standard output becomes a pipe whose reader has gone, as after "| head" stopped reading.
void stdoutWithoutReader()
{
    int fds[2];
    if (::pipe(fds) == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
    }
}

void stdoutOnAFullDisk()
{
    const int fd = ::open("/dev/full", O_WRONLY);
    if (fd >= 0) {
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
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
    QVERIFY2(run.err.contains("Unable to output data. The rest of the command was not sent."),
             run.err.constData());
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

void tst_CliFaults::aFileThatFailsWhileReadStopsTheJob_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("exitCode");
    // In $DIR: mem.prn and mem.dmo link to /proc/self/mem, whose reads fail (an I/O error);
    // do.dmo and graphic.dmo name them from a script; big.prn holds 200000 bytes whose third
    // read fails (injected by strace); fifo.prn is a FIFO a writer fills with "HELLO" and
    // closes; sub is a folder. The job is "--script FILE --send Z".
    const QString ioError = systemError(EIO);
    const QString stopped = QStringLiteral(" to its end: ") + ioError +
                            QStringLiteral(". The run was stopped.\n");
    QTest::newRow("print file") << "mem.prn" << QByteArray()
                                << "Cannot read script file $DIR/mem.prn" + stopped << 1;
    QTest::newRow("script") << "mem.dmo" << QByteArray()
                            << "Cannot read script file $DIR/mem.dmo" + stopped << 1;
    QTest::newRow("nested DO") << "do.dmo" << QByteArray("ab")
                               << "Cannot read script file $DIR/mem.dmo" + stopped << 1;
    QTest::newRow("GRAPHIC file") << "graphic.dmo" << QByteArray("ab")
                                  << "Cannot read graphic file $DIR/mem.prn" + stopped << 1;
    QTest::newRow("the third read of a print file")
        << "big.prn" << QByteArray("first 131072 bytes")
        << "Cannot read script file $DIR/big.prn" + stopped << 1;
    // A file that cannot be opened at all stops nothing but itself; a FIFO has no size to
    // fall short of: its end is the file's end.
    QTest::newRow("a folder") << "sub" << QByteArray("Z")
                              << "Cannot read script file $DIR/sub: " + systemError(EISDIR) +
                                     ".\n"
                              << 1;
    QTest::newRow("a FIFO that ends") << "fifo.prn" << QByteArray("HELLOZ") << QString() << 0;
}

void tst_CliFaults::aFileThatFailsWhileReadStopsTheJob()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, sent);
    QFETCH(QString, err);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    const auto write = [&dir](const char *name, const QByteArray &bytes) {
        QFile f(dir.filePath(QLatin1String(name)));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    QByteArray big;
    for (int i = 0; big.size() < 200000; ++i)
        big += QByteArray::number(i) + ' ';
    big.truncate(200000);
    QVERIFY(write("do.dmo", "ab{DO:mem.dmo}cd\r\nef\r\n"));
    QVERIFY(write("graphic.dmo", "ab{GRAPHIC:mem.prn}cd\r\nef\r\n"));
    QVERIFY(write("big.prn", big));
    for (const char *name : {"mem.prn", "mem.dmo"})
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), dir.filePath(QLatin1String(name))));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString path = dir.filePath(file);
    std::unique_ptr<FifoWriter> fifo;
    if (file == QLatin1String("fifo.prn")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        fifo = std::make_unique<FifoWriter>(path, "HELLO");
    }

    PtyMaster line;
    QVERIFY(line.isValid());
    QString program = QStringLiteral(CORVANE_CLI_PATH);
    QStringList arguments{"--port", line.path(), "--no-auto-query", "--script", path,
                          "--send", "Z"};
    if (file == QLatin1String("big.prn")) {
        // The read that fails comes after two that worked: the job is cut in the middle.
        program = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (program.isEmpty())
            QSKIP("strace is not installed");
        arguments = QStringList{"-f", "-o", "/dev/null", "-e", "inject=read:error=EIO:when=3",
                                "-P", path, QStringLiteral(CORVANE_CLI_PATH)} +
                    arguments;
        sent = big.left(131072);
    }
    const Job job = runJob(line, program, arguments);
    if (file == QLatin1String("big.prn") && job.err.startsWith("strace:"))
        QSKIP(job.err.constData());
    QCOMPARE(job.err, err.replace(QStringLiteral("$DIR"), dir.path()).toLocal8Bit());
    QCOMPARE(job.exitCode, exitCode);
    QCOMPARE(job.sent.size(), sent.size());
    QCOMPARE(job.sent, sent);
}

void tst_CliFaults::anOutputThatCannotBeWrittenFailsTheJob_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("job");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("summary");
    // $PORT is the printer's device, $FILE its transcript file in the transcript folder.
    const QString full = systemError(ENOSPC);
    const QStringList shortJob{"--send", "AB", "--send", "CD"};
    // The transcript is buffered: a short one fails when it is flushed, after the job.
    QTest::newRow("standard output on a full disk")
        << "/dev/full" << shortJob << QByteArray("ABCD")
        << "corvane-cli: cannot write the transcript to standard output: " + full + "\n"
        << QString();
    // A transcript longer than the stream's buffer fails in the middle of the job: the
    // commands sent before are sent whole and once, and the rest of the job is not run.
    QStringList longJob;
    QByteArray longSent;
    for (char c = 'a'; c <= 't'; ++c) {
        longJob << "--send" << QString(250, QLatin1Char(c));
        longSent += QByteArray(250, c);
    }
    QTest::newRow("a long transcript on a full disk")
        << "/dev/full" << longJob << longSent
        << "corvane-cli: cannot write the transcript to standard output: " + full + "\n"
        << QString();
    // A reader that stopped early (| head) ends the job without a word, and not as a success.
    QTest::newRow("standard output's reader gone")
        << "pipe" << shortJob << QByteArray("ABCD") << QString() << QString();
    QTest::newRow("a fleet transcript file on a full disk")
        << "transcript" << shortJob << QByteArray("ABCD")
        << "[$PORT] corvane-cli: cannot write transcript file \"$FILE\": " + full + "\n"
        << "$PORT\tfailed\t\tcannot write transcript file \"$FILE\": " + full + "\n";
    // The log is closed and the job goes on, as after Cancel in the window; the job fails.
    QTest::newRow("the log on a full disk")
        << "log" << shortJob << QByteArray("ABCD")
        << "Cannot write the log file /dev/full: " + full +
               ". The log was closed; the job goes on without it.\n"
        << QString();
}

void tst_CliFaults::anOutputThatCannotBeWrittenFailsTheJob()
{
    QFETCH(QString, output);
    QFETCH(QStringList, job);
    QFETCH(QByteArray, sent);
    QFETCH(QString, err);
    QFETCH(QString, summary);
    PtyMaster line;
    QVERIFY(line.isValid());
    QTemporaryDir dir;
    QStringList arguments{"--port", line.path(), "--no-auto-query"};
    std::function<void()> childSetup;
    if (output == QLatin1String("/dev/full"))
        childSetup = stdoutOnAFullDisk;
    else if (output == QLatin1String("pipe"))
        childSetup = stdoutWithoutReader;
    else if (output == QLatin1String("log"))
        arguments << "--log" << "/dev/full";
    // The port's transcript file is a link to a device that is always full.
    const QString file = dir.filePath(line.path().mid(1).replace(u'/', u'_') + ".txt");
    if (output == QLatin1String("transcript")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), file));
        arguments << "--transcript-dir" << dir.path();
    }
    const Job run = runJob(line, QStringLiteral(CORVANE_CLI_PATH), arguments + job, childSetup);
    const auto expand = [&](QString text) {
        return text.replace(QStringLiteral("$PORT"), line.path())
            .replace(QStringLiteral("$FILE"), file)
            .toLocal8Bit();
    };
    QCOMPARE(run.err, expand(err));
    QCOMPARE(run.exitCode, 1);
    if (QByteArray(QTest::currentDataTag()).startsWith("a long transcript")) {
        QVERIFY2(run.sent.size() < sent.size() && run.sent.size() % 250 == 0,
                 QByteArray::number(run.sent.size()).constData());
        QCOMPARE(run.sent, sent.left(run.sent.size()));
    } else {
        QCOMPARE(run.sent, sent);
    }
    if (!summary.isEmpty())
        QCOMPARE(run.out, expand(summary));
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
    QCOMPARE(run.err, QByteArray(said + ". The job goes on with its next action.\n").repeated(2));
    QCOMPARE(run.out, answer + "\r\nZ" + answer);
}

QTEST_GUILESS_MAIN(tst_CliFaults)
#include "tst_clifaults.moc"
