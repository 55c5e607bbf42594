#include "cli/CliFleet.h"

#include "terminal/FileNames.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSet>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Keeps letters, digits, dots and dashes; every run of anything else becomes one "_".
QString fileNameFor(const QString &port)
{
    QString name;
    for (const QChar c : port) {
        const bool kept = (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('.') ||
                          c == QLatin1Char('-');
        if (kept)
            name += c;
        else if (!name.endsWith(QLatin1Char('_')))
            name += QLatin1Char('_');
    }
    while (name.startsWith(QLatin1Char('_')) || name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('_')))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("port") : name;
}

QString withoutLineBreaks(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

CliFleet::CliFleet(CliOptions options)
    : m_options(std::move(options))
{
}

CliFleet::PortList CliFleet::portsOf(const CliOptions &options)
{
    PortList list;
    list.ports = options.ports;
    if (!options.portsFile.isEmpty()) {
        QFile file;
        if (const auto reason = FileNames::openForReading(file, options.portsFile)) {
            list.error =
                QStringLiteral("cannot read ports file \"%1\": %2").arg(options.portsFile, *reason);
            return list;
        }
        const QList<QByteArray> lines = file.readAll().split('\n');
        if (file.error() != QFileDevice::NoError) {
            list.error = QStringLiteral("cannot read ports file \"%1\": %2")
                             .arg(options.portsFile, file.errorString());
            return list;
        }
        for (const QByteArray &line : lines) {
            const QByteArray port = line.trimmed();
            if (!port.isEmpty() && !port.startsWith('#'))
                list.ports.append(FileNames::fromNative(port));
        }
        if (list.ports.isEmpty()) {
            list.error = QStringLiteral("ports file \"%1\" names no port").arg(options.portsFile);
            return list;
        }
    }
    if (list.ports.isEmpty())
        list.ports.append(options.settings.IOPort);
    QSet<QString> seen;
    for (const QString &port : std::as_const(list.ports)) {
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
        taken.insert(name.toLower());
        names.append(name);
    }
    return names;
}

CliFleet::Result CliFleet::resultOf(const CliOutcome &outcome)
{
    const QString cause = withoutLineBreaks(outcome.cause);
    switch (outcome.status) {
    case CliSession::Success:
        if (outcome.reads > 0 && outcome.unanswered == outcome.reads)
            return {QStringLiteral("no answer"), QStringLiteral("the printer answered no read"),
                    false};
        return {QStringLiteral("ok"), outcome.lastStatus, true};
    case CliSession::PortFailed:
        return {QStringLiteral("port failed"), cause, false};
    case CliSession::TimedOut:
        return {QStringLiteral("timed out"), cause, false};
    default:
        if (outcome.status >= 128)
            return {QStringLiteral("stopped"), cause, false};
        return {QStringLiteral("failed"), cause, false};
    }
}

int CliFleet::statusOf(const QList<CliOutcome> &outcomes)
{
    int status = CliSession::Success;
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
        const int s = resultOf(outcome).ok
                          ? int(CliSession::Success)
                          : (outcome.status == CliSession::Success ? int(CliSession::Failed)
                                                                   : outcome.status);
        if (rank(s) > rank(status))
            status = s;
    }
    return status;
}

std::optional<QString> CliFleet::openTranscripts(const QStringList &ports)
{
    if (m_options.transcriptDir.isEmpty()) {
        m_transcripts.fill(nullptr, ports.size());
        return std::nullopt;
    }
    const QString dir = m_options.transcriptDir;
    if (!QDir().mkpath(dir))
        return QStringLiteral("cannot make the transcript folder \"%1\"").arg(dir);
    for (const QString &name : transcriptNames(ports)) {
        const QString path = dir + QLatin1Char('/') + name;
        std::FILE *file = std::fopen(FileNames::toNative(path).constData(), "wb");
        if (!file)
            return QStringLiteral("cannot write transcript file \"%1\": %2")
                .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        m_transcripts.append(file);
    }
    return std::nullopt;
}

void CliFleet::closeTranscripts()
{
    for (std::FILE *file : std::as_const(m_transcripts))
        if (file)
            std::fclose(file);
    m_transcripts.clear();
}

int CliFleet::run(std::FILE *summaryOut)
{
    const PortList list = portsOf(m_options);
    const auto fail = [this](const QString &text) {
        closeTranscripts();
        const QByteArray line =
            (QStringLiteral("corvane-cli: ") + text + QLatin1Char('\n')).toLocal8Bit();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        return int(CliSession::Failed);
    };
    if (!list.error.isEmpty())
        return fail(list.error);
    if (const auto error = openTranscripts(list.ports))
        return fail(*error);

    const qsizetype count = list.ports.size();
    QList<CliOutcome> outcomes(count);
    std::vector<std::unique_ptr<QThread>> threads;
    QEventLoop loop;
    qsizetype running = count;
    for (qsizetype i = 0; i < count; ++i) {
        CliOptions options = m_options;
        options.settings.IOPort = list.ports.at(i);
        options.ports = QStringList{list.ports.at(i)};
        options.portsFile.clear();
        options.transcriptDir.clear();
        std::FILE *transcript = m_transcripts.at(i);
        CliOutcome *outcome = &outcomes[i];
        const QString prefix = QStringLiteral("[%1] ").arg(list.ports.at(i));
        threads.push_back(
            std::unique_ptr<QThread>(QThread::create([options, transcript, outcome, prefix] {
                CliSession session(options, transcript, prefix);
                session.run();
                *outcome = session.outcome();
            })));
        QObject::connect(threads.back().get(), &QThread::finished, &loop, [&running, &loop] {
            if (--running == 0)
                loop.quit();
        });
    }
    for (const auto &thread : threads)
        thread->start();
    if (running > 0)
        loop.exec();
    for (const auto &thread : threads)
        thread->wait();
    closeTranscripts();

    for (qsizetype i = 0; i < count; ++i) {
        const Result result = resultOf(outcomes.at(i));
        QString line = list.ports.at(i) + QLatin1Char('\t') + result.word;
        if (!result.detail.isEmpty())
            line += QLatin1Char('\t') + result.detail;
        // The port's name as it was given, bytes that are not UTF-8 included.
        const QByteArray bytes = FileNames::toNative(line + QLatin1Char('\n'));
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), summaryOut);
    }
    std::fflush(summaryOut);
    return statusOf(outcomes);
}
