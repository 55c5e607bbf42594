#include "receipt/ReceiptFiles.h"

#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

namespace {

// Qt's PNG writer takes a quality from 0 to 100 and compresses at zlib's level
// (100 - quality) * 9 / 91: 85 is level 1. A 1-bit receipt is mostly runs of white, which
// the fastest level packs nearly as well as the best.
constexpr int PngQuality = 85;

} // namespace

ReceiptFiles::ReceiptFiles(const QString &dir, PaperFormat format)
    : m_dir(dir)
    , m_painter(format)
{
    // No gap shows through: the file's image is opaque, and converts without a copy.
    m_painter.setGapColor(ReceiptPainter::paperColor());
    m_writer = std::thread([this] { writeAll(); });
}

ReceiptFiles::~ReceiptFiles()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_writer.join();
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
    m_changed.wait(lock, [this] { return (m_waiting.empty() && !m_writing) || m_stopping; });
    return m_failedPath.isEmpty();
}

QString ReceiptFiles::lastPath() const
{
    const std::lock_guard lock(m_mutex);
    return m_failedPath.isEmpty() ? m_path : m_failedPath;
}

bool ReceiptFiles::handOver()
{
    Job job{std::exchange(m_receipt, {}),
            m_dir.filePath(
                QStringLiteral("receipt-%1.png").arg(++m_count, 4, 10, QLatin1Char('0')))};
    std::unique_lock lock(m_mutex);
    m_path = job.path;
    m_changed.wait(lock, [this] { return m_waiting.size() < MaxWaiting; });
    m_waiting.push_back(std::move(job));
    lock.unlock();
    m_changed.notify_all();
    lock.lock();
    return m_failedPath.isEmpty();
}

void ReceiptFiles::writeAll()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_waiting.empty() || m_stopping; });
        if (m_waiting.empty())
            return;
        const Job job = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_writing = true;
        lock.unlock();
        m_changed.notify_all();
        const bool written = write(job);
        lock.lock();
        m_writing = false;
        if (!written && m_failedPath.isEmpty())
            m_failedPath = job.path;
        m_changed.notify_all();
    }
}

bool ReceiptFiles::write(const Job &job) const
{
    // Written whole or not at all: a reader waiting for the file never sees half of it.
    QSaveFile file(job.path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, "png");
    writer.setQuality(PngQuality);
    QImage drawn = m_painter.image(job.lines);
    // Every pixel is opaque, so the premultiplied pixels are already the plain ones.
    drawn.reinterpretAsFormat(QImage::Format_RGB32);
    return writer.write(blackAndWhite(drawn)) && file.commit();
}

QImage ReceiptFiles::fileImage(const QImage &receipt)
{
    // The painter leaves the gap beside a torn edge transparent: in the file it is paper.
    QImage flat(receipt.size(), QImage::Format_RGB32);
    flat.fill(ReceiptPainter::paperColor());
    QPainter(&flat).drawImage(0, 0, receipt);
    return blackAndWhite(flat);
}

QImage ReceiptFiles::blackAndWhite(const QImage &opaque)
{
    return opaque.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}
