// One job to 100 virtual printers on loopback TCP ports: a status query and a 100 KB print
// file each, run by one corvane-cli. Prints the job's wall time and peak memory, and the
// same job on single ports for comparison; checks that every printer printed the file
// exactly and every port's summary says ok.
#include "BenchReport.h"
#include "ChildRun.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int Printers = 100;
constexpr qint64 PrintFileSize = 100 * 1024;
constexpr int FleetRuns = 3;
// Single-port runs of every tenth printer, for the time one port takes alone.
constexpr int SingleEvery = 10;

// A corvane-sim on a loopback port, with the address it printed.
struct Sim
{
    QProcess process;
    QString address;
};

std::unique_ptr<Sim> startSim(const QString &paperFile)
{
    auto sim = std::make_unique<Sim>();
    sim->process.start(
        QStringLiteral(CORVANE_SIM_PATH),
        {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--paper-file"), paperFile});
    const QDeadlineTimer deadline(10000);
    while (!sim->process.canReadLine() && !deadline.hasExpired() &&
           sim->process.state() != QProcess::NotRunning)
        sim->process.waitForReadyRead(int(deadline.remainingTime()));
    sim->address = QString::fromLocal8Bit(sim->process.readLine()).trimmed();
    return sim;
}

QByteArray printFile()
{
    QByteArray data;
    for (int line = 0; data.size() < PrintFileSize; ++line)
        data += QStringLiteral("Receipt line %1: the quick brown fox jumps over the lazy dog.\n")
                    .arg(line, 5, 10, QLatin1Char('0'))
                    .toLatin1();
    data.truncate(PrintFileSize);
    return data;
}

// Runs corvane-cli with the arguments, its standard output into outPath.
ChildRun runCli(const QStringList &arguments, const QString &outPath)
{
    return runChild(QStringLiteral(CORVANE_CLI_PATH), arguments, outPath);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The paper file once it holds size bytes, or what it holds after 10 s.
QByteArray paperOnceSettled(const QString &path, qint64 size)
{
    const QDeadlineTimer deadline(10000);
    while (QFileInfo(path).size() < size && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return contents(path);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QByteArray data = printFile();
    const QString prn = dir.filePath(QStringLiteral("job.prn"));
    {
        QFile file(prn);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(prn));
            return 1;
        }
    }
    std::vector<std::unique_ptr<Sim>> sims;
    QStringList ports;
    for (int i = 0; i < Printers; ++i) {
        sims.push_back(startSim(dir.filePath(QStringLiteral("paper-%1").arg(i))));
        if (sims.back()->address.isEmpty()) {
            std::fprintf(stderr, "corvane-sim --tcp 0 did not start\n");
            return 1;
        }
        ports << QStringLiteral("--port") << sims.back()->address;
    }
    const QStringList job{QStringLiteral("--send"), QStringLiteral("[ENQ]<8>"),
                          QStringLiteral("--script"), prn};

    bool right = true;
    std::vector<double> seconds;
    std::vector<double> peaks;
    for (int run = 0; run < FleetRuns; ++run) {
        const QString summary = dir.filePath(QStringLiteral("summary.txt"));
        const ChildRun r = runCli(ports + job +
                                 QStringList{QStringLiteral("--transcript-dir"),
                                             dir.filePath(QStringLiteral("out"))},
                             summary);
        const QList<QByteArray> lines = contents(summary).split('\n');
        int ok = 0;
        for (const QByteArray &line : lines)
            ok += line.endsWith("\tok\tcover closed") ? 1 : 0;
        // Each printer's paper holds the file once for every run so far, once its simulator
        // has printed what corvane-cli sent: the job ends when the last byte is written.
        int printed = 0;
        const QByteArray expected = data.repeated(run + 1);
        for (int i = 0; i < Printers; ++i)
            printed += paperOnceSettled(dir.filePath(QStringLiteral("paper-%1").arg(i)),
                                        expected.size()) == expected
                           ? 1
                           : 0;
        std::printf("run %d: %.3f s, peak RSS %.1f MB, exit %d, %d of %d ports ok, %d printed "
                    "the file exactly\n",
                    run + 1, r.seconds, r.peakKb / 1024.0, r.exitCode, ok, Printers, printed);
        right = right && r.exitCode == 0 && ok == Printers && printed == Printers;
        seconds.push_back(r.seconds);
        peaks.push_back(r.peakKb / 1024.0);
    }

    std::vector<double> single;
    for (int i = 0; i < Printers; i += SingleEvery) {
        const ChildRun r = runCli(QStringList{QStringLiteral("--port"), sims.at(i)->address} + job,
                             dir.filePath(QStringLiteral("single.txt")));
        right = right && r.exitCode == 0;
        single.push_back(r.seconds);
    }
    const double slowestSingle = *std::max_element(single.begin(), single.end());
    std::printf("single port: median %.3f s, slowest %.3f s over %zu ports\n", median(single),
                slowestSingle, single.size());

    reportInfo("100 printers: wall time", median(seconds), "s");
    reportInfo("100 printers: peak RSS of corvane-cli", median(peaks), "MB");
    reportInfo("one printer alone: slowest", slowestSingle, "s");
    reportInfo("100 printers / slowest single", median(seconds) / slowestSingle, "x");
    for (const auto &sim : sims)
        sim->process.closeWriteChannel();
    for (const auto &sim : sims)
        sim->process.waitForFinished(5000);
    if (!right)
        std::printf("a port did not end ok, or a printer did not print the file exactly\n");
    return right ? 0 : 1;
}
