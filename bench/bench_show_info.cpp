// Appends 1,000,000 one-character texts through the main window's Show_Info with a log
// open, on the offscreen platform with the real event pacer, five times, and prints the
// median appends per second. Keystrokes and short texts still come one per call, so a call
// must cost far less than a byte of the fastest line.
//
// Usage: bench_show_info [--one-line]
//   --one-line  no line breaks: the whole pane is one long line.

#include "BenchOperator.h"
#include "BenchReport.h"
#include "link/NullBackend.h"
#include "session/CoreWiring.h"
#include "terminal/IdleTimer.h"
#include "terminal/Operator.h"
#include "terminal/Pacer.h"
#include "ui/terminal/TranscriptView.h"
#include "ui/terminal/frmTerminal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

constexpr int Appends = 1'000'000;
constexpr int Runs = 5;
constexpr double Floor = 2'000'000;

// A line that reaches nothing: the benchmark measures the transcript and the log only.
class NoPorts : public PortProvider
{
public:
    std::unique_ptr<PortBackend> create(const QString &) override
    {
        return std::make_unique<NullBackend>();
    }
    QStringList ports() override { return {}; }
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool oneLine = argc > 1 && std::strcmp(argv[1], "--one-line") == 0;

    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("bench.log"));
    NoPorts ports;
    BenchOperator op;
    op.fileChoice = logPath;
    RealPacer pacer;
    QtIdleTimer timer;
    CoreWiring core(ports, op, pacer, timer);
    Terminal &terminal = core.terminal;
    frmTerminal window(core.session);
    window.show();
    QCoreApplication::processEvents();
    core.session.MOpenLog_Click();
    if (!terminal.log().isOpen()) {
        std::fprintf(stderr, "the log did not open\n");
        return 1;
    }

    // Letters, and every 80th text a CR then an LF, as a transcript of lines looks.
    QString texts[28];
    for (int i = 0; i < 26; ++i)
        texts[i] = QString(QChar(u'A' + i));
    texts[26] = QStringLiteral("\r");
    texts[27] = QStringLiteral("\n");
    const auto textFor = [&](int i) -> const QString & {
        const int column = i % 80;
        if (!oneLine && column >= 78)
            return texts[26 + column - 78];
        return texts[i % 26];
    };

    std::vector<double> rates;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < Appends; ++i)
            terminal.Show_Info(textFor(i));
        rates.push_back(Appends / (clock.nsecsElapsed() / 1e9));
        std::printf("run %d: %.0f appends/s\n", run + 1, rates.back());
    }

    // Check that speed cost nothing: the pane shows its last characters and the log holds
    // every text in order.
    window.findChild<TranscriptView *>(QStringLiteral("Term"))->updateNow();
    core.session.MCloseLog_Click();
    QString tail;
    for (int i = Appends - int(terminal.transcript().text().size()); i < Appends; ++i)
        tail += textFor(i);
    const bool paneOk = terminal.transcript().text() == tail;
    QFile log(logPath);
    bool logOk = log.open(QIODevice::ReadOnly) && log.size() == qint64(Runs) * Appends;
    if (logOk) {
        const QByteArray bytes = log.readAll();
        for (qsizetype i = 0; i < bytes.size() && logOk; ++i)
            logOk = bytes.at(i) == textFor(int(i % Appends)).at(0).toLatin1();
    }

    const auto kept = static_cast<long long>(terminal.transcript().text().size());
    std::printf("pane holds the last %lld characters: %s; log holds all %d bytes in order: %s\n",
                kept, paneOk ? "yes" : "NO", Runs * Appends, logOk ? "yes" : "NO");
    const bool met = reportFigure(oneLine ? "Show_Info, window shown, log open, one line"
                                          : "Show_Info, window shown, log open",
                                  median(rates), "appends/s", Goal::AtLeast, Floor);
    return met && paneOk && logOk && op.shown == 0 ? 0 : 1;
}
