/*
 * Runs one command-line job over many ports. The constructor gathers and checks the port list. run
 * then makes the transcript folder, starts the job's deadline and names one transcript per port. A
 * bounded set of threads pulls port indices from a shared counter, and each runs runPortInTurn and
 * runPort on a one-port CliSession. Outcomes are stored by index in the shared FleetProgress;
 * after every thread ends, statusOf picks the exit status and writeSummary prints one line per
 * port.
 */
#include "cli/CliFleet.h"

#include "cli/FleetLimits.h"
#include "terminal/FileNames.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSet>
#include <QThread>

#include <atomic>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Keeps letters, digits, dots and dashes; every run of anything else becomes one "_".
QString fileNameFor(const QString &port)
{
    // Example: "/dev/ttyUSB0" becomes "_dev_ttyUSB0" in this loop, then "dev_ttyUSB0" once the
    // leading "_" is stripped.
    QString name;
    for (const QChar c : port) {
        const bool kept = (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('.') ||
                          c == QLatin1Char('-');
        if (kept)
            name += c;
        else if (!name.endsWith(QLatin1Char('_')))
            name += QLatin1Char('_');
    }
    // No name starts with a dot; ".." loses both dots and falls back to "port".
    while (name.startsWith(QLatin1Char('_')) || name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('_')))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("port") : name;
}

QString withoutLineBreaks(QString text)
{
    // The pair is replaced first, so "\r\n" becomes one space and not two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

// m_list reads the member m_options because the argument has been moved out, and m_progress needs
// m_list, which is declared before it.
CliFleet::CliFleet(CliOptions options)
    : m_options(std::move(options))
    , m_list(portsOf(m_options))
    , m_progress(std::make_shared<FleetProgress>(m_list.ports))
{
}

CliFleet::PortList CliFleet::portsOf(const CliOptions &options)
{
    PortList list;
    list.ports = options.ports;
    if (!options.portsFile.isEmpty()) {
        QFile file;
        // A reason comes back only when the file cannot be opened.
        if (const auto reason = FileNames::openForReading(file, options.portsFile)) {
            list.error =
                QStringLiteral("cannot read ports file \"%1\": %2").arg(options.portsFile, *reason);
            return list;
        }
        const QList<QByteArray> lines = file.readAll().split('\n');
        // readAll returns whatever it got, so a failed read shows only in error().
        if (file.error() != QFileDevice::NoError) {
            list.error = QStringLiteral("cannot read ports file \"%1\": %2")
                             .arg(options.portsFile, file.errorString());
            return list;
        }
        for (const QByteArray &line : lines) {
            const QByteArray port = line.trimmed();
            // Lines are trimmed, so "  # x" counts as a comment and a line of spaces is skipped.
            if (!port.isEmpty() && !port.startsWith('#'))
                list.ports.append(FileNames::fromNative(port));
        }
        // A ports file with no port fails rather than falling back to the settings' port.
        if (list.ports.isEmpty()) {
            list.error = QStringLiteral("ports file \"%1\" names no port").arg(options.portsFile);
            return list;
        }
    }
    // The settings' IOPort makes the list only when there is no --port and no file.
    if (list.ports.isEmpty())
        list.ports.append(options.settings.IOPort);
    QSet<QString> seen;
    for (const QString &port : std::as_const(list.ports)) {
        // Names compare exactly: "ttyS0" given twice fails, but "ttyS0" and "TTYS0" do not.
        if (seen.contains(port)) {
            list.error = QStringLiteral("port \"%1\" is named twice").arg(port);
            return list;
        }
        seen.insert(port);
    }
    return list;
}

QStringList CliFleet::transcriptNames(const QStringList &ports)
{
    QStringList names;
    QSet<QString> taken;
    for (const QString &port : ports) {
        const QString stem = fileNameFor(port);
        QString name = stem + QStringLiteral(".txt");
        // Names that differ only in what a file name cannot hold get a number.
        for (int n = 2; taken.contains(name.toLower()); ++n)
            name = QStringLiteral("%1-%2.txt").arg(stem).arg(n);
        // Stored lower-case, so "COM1" then "com1" give "COM1.txt" and "com1-2.txt", and "a/b"
        // then "a:b" give "a_b.txt" and "a_b-2.txt".
        taken.insert(name.toLower());
        names.append(name);
    }
    return names;
}

CliFleet::Result CliFleet::resultOf(const CliOutcome &outcome)
{
    const QString state = stateOf(outcome);
    const QString cause = withoutLineBreaks(outcome.cause);
    switch (outcome.status) {
    case CliSession::Success:
        // Success carries no cause, even when the outcome holds one.
        return {QStringLiteral("ok"), state, QString(), true};
    case CliSession::PortFailed:
        return {QStringLiteral("port failed"), state, cause, false};
    case CliSession::TimedOut:
        return {QStringLiteral("timed out"), state, cause, false};
    default:
        // Statuses from 128 up are 128 plus a signal number, as runPortInTurn makes them.
        if (outcome.status >= 128)
            return {QStringLiteral("stopped"), state, cause, false};
        return {QStringLiteral("failed"), state, cause, false};
    }
}

QString CliFleet::stateOf(const CliOutcome &outcome)
{
    QStringList words;
    for (const QString &status : outcome.statuses) {
        // "**Receipt Paper is Present**" says "paper present".
        QStringList kept;
        for (const QString &word : QString(status).remove(QLatin1Char('*')).split(u' ')) {
            const QString lower = word.toLower();
            if (!lower.isEmpty() && lower != QLatin1String("is") &&
                lower != QLatin1String("receipt") && lower != QLatin1String("cash"))
                kept.append(lower);
        }
        const QString said = kept.join(QLatin1Char(' '));
        // Repeated states appear once, in the order first seen.
        if (!words.contains(said))
            words.append(said);
    }
    if (outcome.lastUnanswered)
        words.append(QStringLiteral("no answer"));
    return words.join(QStringLiteral(", "));
}

QString CliFleet::summaryLine(const QString &port, const Result &result)
{
    QStringList fields{port, result.word, result.state, result.cause};
    // Trailing empty fields go, but never the port or the word: an ok result gives "port\tok",
    // while a cause with no state gives "port\tfailed\t\tcause".
    while (fields.size() > 2 && fields.last().isEmpty())
        fields.removeLast();
    return fields.join(QLatin1Char('\t'));
}

int CliFleet::statusOf(const QList<CliOutcome> &outcomes)
{
    int status = CliSession::Success;
    // Severity: a signal stop ranks 4, port failure 3, time-out 2, any other failure 1 and success
    // 0.
    const auto rank = [](int s) {
        if (s >= 128)
            return 4;
        if (s == CliSession::PortFailed)
            return 3;
        if (s == CliSession::TimedOut)
            return 2;
        return s == CliSession::Success ? 0 : 1;
    };
    for (const CliOutcome &outcome : outcomes) {
        // The comparison is strict, so the first status of the highest rank wins: TimedOut,
        // PortFailed, TimedOut gives PortFailed, and no outcomes give Success.
        if (rank(outcome.status) > rank(status))
            status = outcome.status;
    }
    return status;
}

std::optional<QString> CliFleet::makeTranscriptDir() const
{
    // An empty folder means no transcripts; mkpath also makes missing parents and succeeds when
    // the folder already exists.
    if (!m_options.transcriptDir.isEmpty() && !QDir().mkpath(m_options.transcriptDir))
        return QStringLiteral("cannot make the transcript folder \"%1\"")
            .arg(m_options.transcriptDir);
    return std::nullopt;
}

CliOutcome CliFleet::runPort(const QString &port, const QString &transcriptName) const
{
    std::FILE *transcript = nullptr;
    if (!transcriptName.isEmpty()) {
        const QString path = m_options.transcriptDir + QLatin1Char('/') + transcriptName;
        transcript = std::fopen(FileNames::toNative(path).constData(), "wbe");
        if (!transcript) {
            CliOutcome failed;
            failed.status = CliSession::Failed;
            failed.cause = QStringLiteral("cannot write transcript file \"%1\": %2")
                               .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return failed;
        }
    }
    if (transcript)
        m_progress->transcriptOpened(transcript);
    // The copy names this one port alone and carries no ports file or folder of its own.
    CliOptions options = m_options;
    options.settings.IOPort = port;
    options.ports = QStringList{port};
    options.portsFile.clear();
    options.transcriptDir.clear();
    const QString prefix = QStringLiteral("[%1] ").arg(port);
    const QString transcriptPath = m_options.transcriptDir + QLatin1Char('/') + transcriptName;
    CliOutcome outcome;
    {
        CliSession session(options, transcript, prefix);
        session.setTranscriptName(QStringLiteral("transcript file \"%1\"").arg(transcriptPath));
        session.rememberNetworkPorts(false);
        // --max-time bounds the whole job: a port that waited its turn has only what is left.
        if (m_options.maxTimeMs > 0)
            session.setJobDeadline(m_jobDeadline);
        session.run();
        outcome = session.outcome();
    }
    if (transcript)
        m_progress->transcriptClosed(transcript);
    // A file system that defers its writes may report a failure only on close.
    if (transcript && std::fclose(transcript) != 0 && outcome.status == CliSession::Success) {
        outcome.status = CliSession::Failed;
        outcome.cause = QStringLiteral("cannot write transcript file \"%1\": %2")
                            .arg(transcriptPath, QString::fromLocal8Bit(std::strerror(errno)));
        const QByteArray line =
            (prefix + QStringLiteral("corvane-cli: ") + outcome.cause + QLatin1Char('\n'))
                .toLocal8Bit();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
    return outcome;
}

CliOutcome CliFleet::runPortInTurn(const QString &port, const QString &transcriptName) const
{
    CliOutcome outcome;
    // Read once per port, so a stop is seen before the next port starts; SIGINT (2) gives 130.
    const int signalNumber = CliSession::pendingSignal;
    if (signalNumber != 0)
        outcome.status = 128 + signalNumber;
    else if (m_options.maxTimeMs > 0 && m_jobDeadline.hasExpired())
        outcome.status = CliSession::TimedOut;
    if (outcome.status != CliSession::Success) {
        outcome.cause = CliSession::stopText(outcome.status, m_options.maxTimeMs);
        return outcome;
    }
    // A bad_alloc is caught here so that it fails only this port while the other threads go on.
    try {
        return runPort(port, transcriptName);
    } catch (const std::bad_alloc &) {
        outcome.status = CliSession::Failed;
        outcome.cause = QStringLiteral("out of memory: the process's memory limit is reached "
                                       "(give fewer --jobs)");
        return outcome;
    }
}

bool CliFleet::writeSummary(std::FILE *out, const QStringList &ports,
                            const QList<CliOutcome> &outcomes)
{
    for (qsizetype i = 0; i < ports.size(); ++i) {
        // The port's name as it was given, bytes that are not UTF-8 included.
        const QByteArray bytes =
            FileNames::toNative(summaryLine(ports.at(i), resultOf(outcomes.at(i))) + u'\n');
        // A short write stops the loop; fflush and ferror then decide the result.
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out) != size_t(bytes.size()))
            break;
    }
    if (std::fflush(out) == 0 && !std::ferror(out))
        return true;
    // A reader that stopped early (| head) asked for no more: nothing to tell it.
    if (errno != EPIPE) {
        const QByteArray line = (QStringLiteral("corvane-cli: cannot write the summary to "
                                                "standard output: ") +
                                 QString::fromLocal8Bit(std::strerror(errno)) + u'\n')
                                    .toLocal8Bit();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
    return false;
}

int CliFleet::run(std::FILE *summaryOut)
{
    const PortList &list = m_list;
    const auto fail = [](const QString &text) {
        const QByteArray line =
            (QStringLiteral("corvane-cli: ") + text + QLatin1Char('\n')).toLocal8Bit();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        return int(CliSession::Failed);
    };
    // A bad port list, found in the constructor, is reported only now.
    if (!list.error.isEmpty())
        return fail(list.error);
    if (const auto error = makeTranscriptDir())
        return fail(*error);
    // The deadline starts here and covers every port of the job, not each port separately.
    if (m_options.maxTimeMs > 0)
        m_jobDeadline.setRemainingTime(m_options.maxTimeMs);
    // With no folder the names list is empty, so names.value(i) gives an empty name and runPort
    // opens no file.
    const QStringList names =
        m_options.transcriptDir.isEmpty() ? QStringList() : transcriptNames(list.ports);

    // A few threads take the ports in turn, so that descriptors, threads and memory stay
    // bounded however many ports the job has.
    const qsizetype count = list.ports.size();
    std::atomic<qsizetype> next = 0;
    const auto work = [&] {
        // next++ hands each thread a distinct index, so every port runs exactly once; a thread
        // stops at the first index past the end.
        for (qsizetype i = next++; i < count; i = next++)
            m_progress->setOutcome(i, runPortInTurn(list.ports.at(i), names.value(i)));
    };
    // There are never more threads than ports: 3 ports with --jobs 8 start 3.
    const qsizetype jobs =
        qMin<qsizetype>(count, m_options.jobs > 0 ? m_options.jobs : FleetLimits::defaultJobs());
    std::vector<std::unique_ptr<QThread>> threads;
    QEventLoop loop;
    qsizetype running = 0;
    for (qsizetype j = 0; j < jobs; ++j) {
        auto thread = std::unique_ptr<QThread>(QThread::create(work));
        thread->setStackSize(FleetLimits::StackBytes);
        // The loop's context object makes this a queued call in the main thread, so running is
        // only touched there.
        QObject::connect(thread.get(), &QThread::finished, &loop, [&running, &loop] {
            if (--running == 0)
                loop.quit();
        });
        ++running;
        // A thread the system refuses leaves its ports to the others; the refusal is no
        // port's fault.
        if (!FleetLimits::startQuietly(*thread)) {
            --running;
            break;
        }
        threads.push_back(std::move(thread));
    }
    // When no thread could start, the calling thread runs every port itself.
    if (threads.empty())
        work();
    // exec runs only while a finish is still due; otherwise nothing would quit the loop.
    if (running > 0)
        loop.exec();
    // finished is emitted before a thread fully ends, so wait joins each one before its QThread
    // object is destroyed.
    for (const auto &thread : threads)
        thread->wait();

    const QList<CliOutcome> outcomes = m_progress->outcomes();
    const int status = statusOf(outcomes);
    // The summary is written only if the progress grants it to this caller, since another writer
    // shares it.
    if (m_progress->claimSummary() && !writeSummary(summaryOut, list.ports, outcomes))
        return status == CliSession::Success ? int(CliSession::Failed) : status;
    return status;
}
