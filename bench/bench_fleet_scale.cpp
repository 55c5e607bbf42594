// corvane-cli on fleets of network printers played by one thread of this program: a status
// query to 1, 100, 1,000 and 10,000 printers (wall time, peak memory, ports ok), 10,000
// under an open-file limit of 1024, answers that come 0 to 900 ms after the query on one
// port and on 300, and 1,000 printers answering after 300 ms under the limit of 1024. Given
// fleets as arguments (PRINTERS[@ANSWER_MS][/OPEN_FILES], "1000@300/1024"), it runs only
// those (for profiling).
#include "BenchReport.h"
#include "ChildRun.h"
#include "PrinterFarm.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

// Each fleet runs this many times, and its figures are the medians across the runs.
constexpr int Runs = 3;

struct FleetFigures
{
    double seconds = 0;
    double peakMb = 0;
    // The fewest ports ok in any run, and whether every run ended with status 0.
    int ok = 0;
    bool clean = true;
};

// Counts the summary lines that report a port answered "cover closed"; a summary that cannot be
// opened counts 0.
int okLines(const QString &summaryPath)
{
    QFile file(summaryPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    int ok = 0;
    int shown = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const bool right = line.endsWith("\tok\tcover closed");
        ok += right ? 1 : 0;
        // The first few ports that failed, with their cause.
        if (!right && !line.isEmpty() && shown++ < 3)
            std::printf("  not ok: %s\n", line.constData());
    }
    return ok;
}

// A status query to printers printers answering after answerAfterMs, Runs times; medians of
// wall time and peak memory.
FleetFigures runFleet(const QTemporaryDir &dir, int printers, int answerAfterMs,
                      long openFiles = 0)
{
    // The farm lives for all runs of this fleet, and its destructor stops its thread on every
    // return path.
    PrinterFarm farm(printers, answerAfterMs);
    FleetFigures f;
    // When the farm could not listen on every port, the fleet is marked unclean and returns ok 0
    // and seconds 0 without running corvane-cli.
    if (farm.addresses().size() != printers) {
        std::fprintf(stderr, "only %lld of %d printers could listen\n",
                     static_cast<long long>(farm.addresses().size()), printers);
        f.clean = false;
        return f;
    }
    const QString list = dir.filePath(QStringLiteral("ports.txt"));
    QFile file(list);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(farm.addresses().join(QLatin1Char('\n')).toLatin1()) < 0)
        f.clean = false;
    file.close();
    const QString summary = dir.filePath(QStringLiteral("summary.txt"));
    std::vector<double> seconds;
    std::vector<double> peaks;
    // Starting at printers lets the minimum over runs give the fewest ports ok in any run.
    f.ok = printers;
    for (int run = 0; run < Runs; ++run) {
        // openFiles limits only the child; this process keeps the raised limit it needs for the
        // farm.
        const ChildRun r = runChild(QStringLiteral(CORVANE_CLI_PATH),
                                    {QStringLiteral("--ports-file"), list,
                                     QStringLiteral("--send"), QStringLiteral("[ENQ]<8>")},
                                    summary, openFiles);
        const int ok = okLines(summary);
        std::printf("%5d printers, answer after %3d ms%s: %.3f s (processor %.3f s), peak RSS "
                    "%.1f MB, exit %d, %d ok\n",
                    printers, answerAfterMs, openFiles > 0 ? ", ulimit -n 1024" : "", r.seconds,
                    r.cpuSeconds, r.peakKb / 1024.0, r.exitCode, ok);
        // Flushing makes each run's line appear as it finishes even when standard output is a
        // pipe, since a 10,000 printer fleet takes a while.
        std::fflush(stdout);
        seconds.push_back(r.seconds);
        peaks.push_back(r.peakKb / 1024.0);
        f.ok = std::min(f.ok, ok);
        f.clean = f.clean && r.exitCode == 0;
    }
    f.seconds = median(seconds);
    f.peakMb = median(peaks);
    return f;
}

// The farm holds a listener per printer and, once accepted, a connection per printer in this same
// process, so 10,000 printers need about twice that many descriptors. The soft limit is raised to
// the hard one; if that fails, runFleet reports the printers that could not listen.
void raiseOwnFileLimit()
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    raiseOwnFileLimit();
    QTemporaryDir dir;
    bool met = true;
    // The new result is evaluated before &&, so every figure is printed even after an earlier one
    // missed.
    const auto figure = [&met](const QByteArray &name, double value, const char *unit,
                               Goal goal, double limit) {
        met = reportFigure(name.constData(), value, unit, goal, limit) && met;
    };

    if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            const QByteArray fleet = argv[i];
            // Traced on "1000@300/1024": the text before '@' and then before '/' gives 1000. The
            // part after '@' and before '/' gives 300, and the part after '/' gives 1024.
            // "500/1024" gives 500 printers, 0 ms and 1024 files. Text that does not parse gives
            // 0.
            const int printers = fleet.split('@').value(0).split('/').value(0).toInt();
            const int late = fleet.contains('@') ? fleet.split('@').value(1).split('/').value(0).toInt() : 0;
            const long files = fleet.contains('/') ? fleet.split('/').value(1).toLong() : 0;
            const FleetFigures f = runFleet(dir, printers, late, files);
            reportInfo((fleet + " printers: wall time").constData(), f.seconds, "s");
        }
        // Runs given as arguments report wall time only and always exit 0.
        return 0;
    }

    double onePrinter = 0;
    for (const int printers : {1, 100, 1000, 10000}) {
        const FleetFigures f = runFleet(dir, printers, 0);
        const QByteArray name = QByteArray::number(printers) + " printers: ";
        reportInfo(name + "wall time", f.seconds, "s");
        figure(name + "peak RSS", f.peakMb, "MB", Goal::AtMost, 100);
        figure(name + "fewest ok", f.ok, "ports", Goal::AtLeast, printers);
        // The fleet of 1 comes first in the list, so onePrinter is set before it is divided into
        // when the fleet of 1000 comes.
        if (printers == 1)
            onePrinter = f.seconds;
        if (printers == 1000)
            figure("1000 printers / one printer", f.seconds / onePrinter, "x", Goal::AtMost, 3);
    }
    {
        // 10,000 ports while corvane-cli itself may hold only 1024 open files.
        const FleetFigures f = runFleet(dir, 10000, 0, 1024);
        reportInfo("10000 printers, ulimit -n 1024: wall", f.seconds, "s");
        figure("10000 printers, ulimit -n 1024: peak RSS", f.peakMb, "MB", Goal::AtMost, 100);
        figure("10000 printers, ulimit -n 1024: fewest ok", f.ok, "ports", Goal::AtLeast, 10000);
    }
    for (const int printers : {1, 300}) {
        for (const int late : {0, 150, 600, 900}) {
            const FleetFigures f = runFleet(dir, printers, late);
            figure(QByteArray::number(printers) + " printers answering after " +
                       QByteArray::number(late) + " ms: fewest ok",
                   f.ok, "ports", Goal::AtLeast, printers);
        }
    }
    {
        const FleetFigures f = runFleet(dir, 1000, 300, 1024);
        reportInfo("1000 printers at 300 ms, ulimit -n 1024: wall", f.seconds, "s");
        figure("1000 printers at 300 ms, ulimit -n 1024: fewest ok", f.ok, "ports",
               Goal::AtLeast, 1000);
        // The exit status is turned into a figure of 1 or 0 so that it shows in the table with a
        // goal.
        figure("1000 printers at 300 ms, ulimit -n 1024: clean exit", f.clean ? 1 : 0, "", Goal::AtLeast, 1);
    }
    return met ? 0 : 1;
}
