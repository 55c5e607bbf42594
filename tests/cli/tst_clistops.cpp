#include "support/EndlessPrinter.h"
#include "support/PtyMaster.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// corvane-cli stops on every stop signal and on --max-time whatever a port or a file is
// doing: a port that never falls silent in a job on many ports, a log on a FIFO nobody
// reads or nobody opens, a script on a FIFO that never ends. What was shown stays shown,
// the stopped line is said, the summary of a fleet is written, the exit status tells why.
class tst_CliStops : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aSignalStopsAFleetWithAFloodingPort_data();
    void aSignalStopsAFleetWithAFloodingPort();
    void aSignalStopsOnePortKeepingTheTranscript_data();
    void aSignalStopsOnePortKeepingTheTranscript();
    void aStopEndsARunBlockedOnAFifo_data();
    void aStopEndsARunBlockedOnAFifo();
    void maxTimeBoundsTheWholeFleet();
};

namespace {

struct Stopped
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// True once the process catches the signal: its handler is in place.
bool catches(qint64 pid, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1;
    }
    return false;
}

// True once the program's main thread waits in a read or write of a pipe (or, where the
// kernel does not say where a thread waits, at once).
bool blockedInPipe(qint64 pid)
{
    QFile wchan(QStringLiteral("/proc/%1/wchan").arg(pid));
    if (!wchan.open(QIODevice::ReadOnly))
        return true;
    const QByteArray where = wchan.readAll();
    return where.isEmpty() || where == "0" || where.contains("pipe");
}

// Runs corvane-cli with a short grace for stops it cannot see. Once ready() is true (polled
// every few milliseconds while standard output is collected) the signal is sent, if any; then
// everything written is collected until the program ends.
Stopped stopWhen(const QStringList &arguments, int signalNumber,
                 const std::function<bool(qint64 pid, const QByteArray &out)> &ready)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CORVANE_STOP_GRACE_MS"), QStringLiteral("1000"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(CORVANE_CLI_PATH), arguments);
    Stopped stopped;
    if (!process.waitForStarted(10000))
        return stopped;
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && process.state() != QProcess::NotRunning &&
           !(ready(process.processId(), stopped.out) &&
             (signalNumber == 0 || catches(process.processId(), signalNumber)))) {
        process.waitForReadyRead(10);
        stopped.out += process.readAllStandardOutput();
    }
    if (signalNumber != 0)
        ::kill(pid_t(process.processId()), signalNumber);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return stopped;
    }
    stopped.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    stopped.out += process.readAllStandardOutput();
    stopped.err = process.readAllStandardError();
    return stopped;
}

// True when text after its first line break is the flood's bytes and the line breaks of
// further reads: nothing lost from the middle, nothing doubled.
bool onlyFloodAfter(const QByteArray &head, QByteArray text)
{
    if (!text.startsWith(head + "xxxx"))
        return false;
    text.remove(0, head.size());
    text.replace("\r\n", "");
    return text.count('x') == text.size();
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void tst_CliStops::aSignalStopsAFleetWithAFloodingPort_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGQUIT") << int(SIGQUIT);
}

void tst_CliStops::aSignalStopsAFleetWithAFloodingPort()
{
    QFETCH(int, signalNumber);
    PtyMaster line;
    QVERIFY(line.isValid());
    const EndlessPrinter flood(line);
    QTemporaryDir transcripts;
    QVERIFY(transcripts.isValid());
    const QString flooding = line.path();
    const QString transcript = transcripts.filePath(flooding.mid(1).replace('/', '_') + ".txt");
    // Stopped once the flooding port's answer is under way.
    // Reads again and again: should the busy machine hold the flood up for longer than the
    // quiet gap that ends an answer, the next read goes on.
    QStringList arguments{"--port",           flooding,           "--port", "SIM",
                          "--transcript-dir", transcripts.path(), "--send", "[ENQ]<8>"};
    // The answers are read until the stop: the read limit is far away.
    arguments += {"--read-limit", "600,1000000000"};
    for (int i = 0; i < 100; ++i)
        arguments += QStringLiteral("--get-response");
    const Stopped run = stopWhen(arguments, signalNumber, [&](qint64, const QByteArray &) {
        return QFileInfo(transcript).size() > 8192;
    });
    QVERIFY2(run.exitCode == 128 + signalNumber, run.out + run.err);
    const QByteArray stoppedBy = "stopped by signal " + QByteArray::number(signalNumber);
    QVERIFY2(run.err.contains("[" + flooding.toLatin1() + "] corvane-cli: " + stoppedBy + "\n"),
             run.err.constData());
    const QList<QByteArray> summary = run.out.split('\n');
    QCOMPARE(summary.size(), 3);
    QCOMPARE(summary.at(0), flooding.toLatin1() + "\tstopped\t\t" + stoppedBy);
    QVERIFY2(summary.at(1).startsWith("SIM\t"), summary.at(1).constData());
    // The flooding port's transcript holds its answer up to the stop, buffer included.
    const QByteArray shown = contentsOf(transcript);
    QVERIFY2(onlyFloodAfter("\r\n[ENQ][BS]\r\n", shown), shown.left(80).constData());
}

void tst_CliStops::aSignalStopsOnePortKeepingTheTranscript_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGQUIT") << int(SIGQUIT);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void tst_CliStops::aSignalStopsOnePortKeepingTheTranscript()
{
    QFETCH(int, signalNumber);
    PtyMaster line;
    QVERIFY(line.isValid());
    const EndlessPrinter flood(line);
    QStringList arguments{"--port", line.path()};
    // The answers are read until the stop: the read limit is far away.
    arguments += {"--read-limit", "600,1000000000"};
    for (int i = 0; i < 100; ++i)
        arguments += QStringLiteral("--get-response");
    const Stopped run = stopWhen(arguments, signalNumber,
                                 [](qint64, const QByteArray &out) { return out.size() > 20000; });
    QCOMPARE(run.exitCode, 128 + signalNumber);
    QCOMPARE(run.err, QByteArray("corvane-cli: stopped by signal ") +
                          QByteArray::number(signalNumber) + '\n');
    // Everything shown before the stop is there: nothing of the output buffer was dropped.
    QVERIFY(run.out.size() > 20000);
    QVERIFY(onlyFloodAfter("\r\n", run.out));
}

void tst_CliStops::aStopEndsARunBlockedOnAFifo_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("cause");
    // A log whose reader stopped reading, fed by a printer that never falls silent: a write
    // waits for ever once the pipe is full.
    QTest::newRow("log nobody reads, SIGTERM")
        << "log" << int(SIGTERM) << 128 + SIGTERM << QByteArray("stopped by signal 15");
    QTest::newRow("log nobody reads, SIGHUP")
        << "log" << int(SIGHUP) << 128 + SIGHUP << QByteArray("stopped by signal 1");
    QTest::newRow("log nobody reads, --max-time")
        << "log" << 0 << 4 << QByteArray("stopped after --max-time 0.5 seconds");
    // A print file on a FIFO whose writer neither writes nor closes: a read waits for ever.
    QTest::newRow("print file from a silent writer, SIGINT")
        << "print file" << int(SIGINT) << 128 + SIGINT << QByteArray("stopped by signal 2");
    QTest::newRow("print file from a silent writer, --max-time")
        << "print file" << 0 << 4 << QByteArray("stopped after --max-time 0.5 seconds");
}

void tst_CliStops::aStopEndsARunBlockedOnAFifo()
{
    QFETCH(QString, what);
    QFETCH(int, signalNumber);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, cause);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const bool printFile = what == QLatin1String("print file");
    const QString fifo = dir.filePath(printFile ? "job.prn" : "run.log");
    const QByteArray fifoName = QFile::encodeName(fifo);
    QVERIFY(::mkfifo(fifoName.constData(), 0600) == 0);
    PtyMaster line;
    QVERIFY(line.isValid());
    std::unique_ptr<EndlessPrinter> flood;
    QStringList arguments;
    if (printFile) {
        arguments = {"--port", "SIM", "--script", fifo};
    } else {
        flood = std::make_unique<EndlessPrinter>(line);
        arguments = {"--port", line.path(), "--log", fifo};
        arguments += {"--read-limit", "600,1000000000"};
        for (int i = 0; i < 100; ++i)
            arguments += QStringLiteral("--get-response");
    }
    if (signalNumber == 0)
        arguments += {"--max-time", "0.5"};
    int held = -1;
    const Stopped run = stopWhen(arguments, signalNumber, [&](qint64 pid, const QByteArray &) {
        // Opening the other end waits for the program to open its own.
        if (held < 0)
            held = ::open(fifoName.constData(), printFile ? O_WRONLY : O_RDONLY);
        // The program waits in its read or write for good.
        return blockedInPipe(pid);
    });
    if (held >= 0)
        ::close(held);
    QCOMPARE(run.exitCode, exitCode);
    // Said once: by the job when the blocked call gave way to the stop, else by the watchdog.
    const QByteArray inTime = "corvane-cli: " + cause + "\n";
    const QByteArray overdue = "corvane-cli: " + cause +
                               "; a file or device that did not respond within 1 seconds was "
                               "given up\n";
    QVERIFY2(run.err == inTime || run.err == overdue, run.err.constData());
}

void tst_CliStops::maxTimeBoundsTheWholeFleet()
{
    // One port at a time, each never falling silent: the first uses the whole time, the
    // others never start.
    PtyMaster first, second, third;
    QVERIFY(first.isValid() && second.isValid() && third.isValid());
    const EndlessPrinter floodFirst(first), floodSecond(second), floodThird(third);
    QTemporaryDir transcripts;
    QVERIFY(transcripts.isValid());
    QStringList arguments{"--port",           first.path(),       "--port",     second.path(),
                          "--port",           third.path(),       "--jobs",     "1",
                          "--transcript-dir", transcripts.path(), "--max-time", "0.5"};
    // The answers are read until the stop: the read limit is far away.
    arguments += {"--read-limit", "600,1000000000"};
    for (int i = 0; i < 100; ++i)
        arguments += QStringLiteral("--get-response");
    const Stopped run = stopWhen(arguments, 0, [](qint64, const QByteArray &) { return true; });
    QCOMPARE(run.exitCode, 4);
    const QList<QByteArray> summary = run.out.split('\n');
    QCOMPARE(summary.size(), 4);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(summary.at(i).contains("\ttimed out\t\tstopped after --max-time 0.5 seconds"),
                 summary.at(i).constData());
    const auto shown = [&](const PtyMaster &line) {
        return contentsOf(transcripts.filePath(line.path().mid(1).replace('/', '_') + ".txt"));
    };
    QVERIFY(shown(first).contains("xxxx"));
    QVERIFY(!shown(second).contains('x'));
    QVERIFY(!shown(third).contains('x'));
}

QTEST_GUILESS_MAIN(tst_CliStops)
#include "tst_clistops.moc"
