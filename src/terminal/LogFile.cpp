/*
 * Writes the communications log through a raw POSIX descriptor: text gathered by append goes out
 * in flush, while write adds to the buffer and flushes at once so order is kept. writeAll loops
 * until all bytes are taken, retrying interrupted calls, and each failure is reported as text
 * naming the path.
 */
#include "terminal/LogFile.h"

#include "terminal/FileNames.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errorText(const QString &path, int error)
{
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

LogFile::~LogFile()
{
    close();
}

std::optional<QString> LogFile::open(const QString &path)
{
    // Opening again closes the previous file first, flushing its buffer.
    close();
    const QByteArray name = FileNames::toNative(path);
    // Without O_NONBLOCK, opening a FIFO that no program reads would wait for a reader
    // for ever.
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        const int error = errno;
        struct stat info;
        // A write-only non-blocking open of a FIFO with no reader fails with ENXIO; stat tells
        // this case apart from other causes of that code.
        if (error == ENXIO && ::stat(name.constData(), &info) == 0 && S_ISFIFO(info.st_mode))
            return path + QStringLiteral(": no program is reading this FIFO; start its reader "
                                         "before opening the log");
        return errorText(path, error);
    }
    // Writes wait for room as before: only the open must not wait.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_fd = fd;
    m_path = path;
    return std::nullopt;
}

void LogFile::close()
{
    if (m_fd >= 0) {
        flush();
        ::close(m_fd);
    }
    m_fd = -1;
    // The buffer is dropped even when the flush above failed.
    m_buffer.clear();
}

LogFile::Written LogFile::write(QByteArrayView bytes)
{
    // When closed, the bytes are not buffered: writeAll reports the error with 0 bytes written.
    if (m_fd < 0)
        return writeAll(bytes);
    append(bytes);
    return flush();
}

void LogFile::append(QByteArrayView bytes)
{
    m_buffer.append(bytes);
}

LogFile::Written LogFile::flush()
{
    if (m_buffer.isEmpty())
        return {};
    // A partial write leaves the tail buffered: 100 bytes with 60 written before an error keep the
    // last 40.
    const Written result = writeAll(m_buffer);
    // Emptied by resize, which keeps the allocation for the next texts.
    if (result.bytes == m_buffer.size())
        m_buffer.resize(0);
    else
        m_buffer.remove(0, result.bytes);
    return result;
}

LogFile::Written LogFile::writeAll(QByteArrayView bytes)
{
    Written result;
    if (m_fd < 0) {
        result.error = QStringLiteral("The log file is not open");
        return result;
    }
    while (result.bytes < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + result.bytes, bytes.size() - result.bytes);
        if (n < 0) {
            // A write cut short by a signal is retried; any other error stops with the count
            // written so far.
            if (errno == EINTR)
                continue;
            result.error = errorText(m_path, errno);
            return result;
        }
        result.bytes += n;
    }
    return result;
}

std::optional<QString> LogFile::exists(const QString &path, bool &found)
{
    found = false;
    struct stat info;
    if (::stat(FileNames::toNative(path).constData(), &info) == 0) {
        found = true;
        return std::nullopt;
    }
    // A missing file is not an error; any other failure of stat is.
    if (errno == ENOENT)
        return std::nullopt;
    return errorText(path, errno);
}

std::optional<QString> LogFile::remove(const QString &path)
{
    if (::unlink(FileNames::toNative(path).constData()) != 0)
        return errorText(path, errno);
    return std::nullopt;
}
