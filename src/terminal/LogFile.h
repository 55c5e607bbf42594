#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The communications log: raw bytes appended at the end. Texts are gathered in a buffer and
// handed to the file system together when the owner flushes, so that a long run of small
// texts costs a few writes rather than one each. Opening never truncates. Every error text
// names the file.
class LogFile
{
public:
    // The outcome of a write: how many bytes reached the file, and the error that stopped
    // it short.
    struct Written
    {
        qsizetype bytes = 0;
        std::optional<QString> error;
    };

    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    // Opens for appending, creating the file when needed; the error text on failure. Never
    // waits: a FIFO that no program reads is refused.
    std::optional<QString> open(const QString &path);
    // Writes what is still buffered, ignoring a failure (an owner that can tell the operator
    // flushes first), and closes the file.
    void close();
    bool isOpen() const { return m_fd >= 0; }
    // Hands the bytes to the file system at once, after anything buffered; a short write
    // reports its error.
    Written write(QByteArrayView bytes);

    // Adds the bytes to the buffer; nothing reaches the file until flush().
    void append(QByteArrayView bytes);
    qsizetype buffered() const { return m_buffer.size(); }
    // Writes the buffer. What did not reach the file stays buffered, so that a retry writes
    // only the rest.
    Written flush();
    // Drops what is buffered: the operator gave up on a failing file.
    void discard() { m_buffer.clear(); }

    // Whether a file of that name exists; the error text when the test itself fails (a
    // folder in the path that is a file, a folder that may not be searched, ...).
    static std::optional<QString> exists(const QString &path, bool &found);
    // Deletes the file; the error text on failure.
    static std::optional<QString> remove(const QString &path);

private:
    Written writeAll(QByteArrayView bytes);

    int m_fd = -1;
    QByteArray m_buffer;
    QString m_path;
};
