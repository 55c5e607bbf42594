#include "receipt/ReceiptFiles.h"

#include "receipt/ReceiptPainter.h"

#include <QFile>
#include <QPainter>

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

ReceiptFiles::ReceiptFiles(const QString &dir, PaperFormat format)
    : m_dir(dir)
    , m_count(highestNumber(m_dir))
{
    const unsigned writers = std::clamp(std::thread::hardware_concurrency(), 1u, MaxWriters);
    for (unsigned i = 0; i < writers; ++i)
        m_writers.emplace_back(format);
    for (Writer &writer : m_writers)
        writer.thread = std::thread([this, &writer] { writeAll(writer); });
}

ReceiptFiles::~ReceiptFiles()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_jobWaiting.notify_all();
    m_roomOrDone.notify_all();
    for (Writer &writer : m_writers)
        writer.thread.join();
}

bool ReceiptFiles::add(const QList<ReceiptLine> &lines)
{
    for (const ReceiptLine &line : lines) {
        m_receipt.append(line);
        if (line.kind == ReceiptLine::Kind::Cut || m_receipt.size() >= MaxLines) {
            if (!handOver())
                return false;
        }
    }
    const std::lock_guard lock(m_mutex);
    return m_failedPath.isEmpty();
}

bool ReceiptFiles::finish()
{
    if (!m_receipt.isEmpty() && !handOver())
        return false;
    std::unique_lock lock(m_mutex);
    m_roomOrDone.wait(lock, [this] { return (m_waiting.empty() && m_busy == 0) || m_stopping; });
    return m_failedPath.isEmpty();
}

QString ReceiptFiles::lastPath() const
{
    const std::lock_guard lock(m_mutex);
    return m_failedPath.isEmpty() ? m_path : m_failedPath;
}

QString ReceiptFiles::errorText() const
{
    const std::lock_guard lock(m_mutex);
    return m_failedError;
}

int ReceiptFiles::highestNumber(const QDir &dir)
{
    static const QRegularExpression name(QStringLiteral("^receipt-(\\d+)\\.png$"));
    int highest = 0;
    for (const QString &file : dir.entryList({QStringLiteral("receipt-*.png")}, QDir::Files)) {
        const QRegularExpressionMatch match = name.match(file);
        bool ok = false;
        const int number = match.hasMatch() ? match.captured(1).toInt(&ok) : 0;
        // A number too large to count on from is left to itself.
        if (ok && number < 1'000'000'000)
            highest = std::max(highest, number);
    }
    return highest;
}

QString ReceiptFiles::writeWhole(QFileDevice &file, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return file.errorString();
        done += qsizetype(n);
    }
    return {};
}

bool ReceiptFiles::handOver()
{
    ++m_count;
    Job job{std::exchange(m_receipt, {}),
            m_dir.filePath(QStringLiteral("receipt-%1.png").arg(m_count, 4, 10, QLatin1Char('0'))),
            m_count};
    std::unique_lock lock(m_mutex);
    m_path = job.path;
    m_roomOrDone.wait(lock, [this] { return !full(); });
    m_waitingLines += job.lines.size();
    m_waiting.push_back(std::move(job));
    const bool failed = !m_failedPath.isEmpty();
    lock.unlock();
    m_jobWaiting.notify_one();
    return !failed;
}

void ReceiptFiles::writeAll(Writer &writer)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_jobWaiting.wait(lock, [this] { return !m_waiting.empty() || m_stopping; });
        if (m_waiting.empty())
            return;
        // The printer's thread waits only on a full queue: it is woken when room is made.
        const bool wasFull = full();
        const Job job = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_waitingLines -= job.lines.size();
        ++m_busy;
        lock.unlock();
        if (wasFull)
            m_roomOrDone.notify_one();
        const QString error = write(writer, job);
        lock.lock();
        --m_busy;
        if (!error.isEmpty() && (m_failedPath.isEmpty() || job.number < m_failedNumber)) {
            m_failedPath = job.path;
            m_failedError = error;
            m_failedNumber = job.number;
        }
        if (m_waiting.empty() && m_busy == 0)
            m_roomOrDone.notify_one();
    }
}

QString ReceiptFiles::write(Writer &writer, const Job &job)
{
    // Written whole or not at all: a reader waiting for the file never sees half of it. It
    // is written under another name and renamed, not synced to the disk as a saved document
    // would be: a sync per receipt would hold the printer to the disk's pace, and a receipt
    // lost in a crash of the machine costs nothing.
    const QString part = job.path + QStringLiteral(".part");
    const auto failed = [&](const QString &cause) {
        return QStringLiteral("cannot write %1: %2").arg(job.path, cause);
    };
    QFile file(part);
    // Unbuffered: a failing write reports its cause at once, not at a later flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed(file.errorString());
    const QByteArray png = writer.png.encode(writer.bitmap.image(job.lines));
    if (const QString cause = writeWhole(file, png); !cause.isEmpty()) {
        file.close();
        QFile::remove(part);
        return failed(cause);
    }
    file.close();
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(job.path).constData()) !=
        0) {
        const QString cause = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(part);
        return failed(cause);
    }
    return {};
}

QImage ReceiptFiles::fileImage(const QImage &receipt)
{
    // The painter leaves the gap beside a torn edge transparent: in the file it is paper.
    QImage flat(receipt.size(), QImage::Format_RGB32);
    flat.fill(ReceiptPainter::paperColor());
    QPainter(&flat).drawImage(0, 0, receipt);
    return flat.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}
