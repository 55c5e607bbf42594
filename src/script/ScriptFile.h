#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

// A script or print file read strictly in sequence: whole lines for the interpreter, blocks
// of bytes for raw mode. Remembers whether a read has met the end of the file, and why a
// read failed: an I/O error, or a file that ended before the size it had when opened.
class ScriptFile
{
public:
    // Opens the file for reading; the reason when it cannot be read.
    std::optional<QString> open(const QString &path);
    void close() { m_file.close(); }

    // Skips bytes below 32, then returns the bytes up to and including the first byte
    // below 32 (the line's terminator), or up to the end of the file. Empty when the end
    // is met while skipping.
    QByteArray readLine();
    // Up to max bytes; fewer (or none) once the end of the file is met.
    QByteArray readBlock(qsizetype max);
    // True once a read has found the end of the file, or failed.
    bool endMet() const { return m_endMet; }
    // Why the file could not be read to its end; set when a read fails, and then endMet()
    // is true too. What was returned before the failure is the file's start, unchanged.
    const std::optional<QString> &failure() const { return m_failure; }

    // Bytes of a line kept beyond its first token: a line is cut to its first token and the
    // 255 characters after it, and no token is longer than this margin allows.
    static constexpr qsizetype LineKept = 1024;

private:
    // The next byte, or -1 at the end of the file.
    int next();
    bool refill();
    // Whether the read that found nothing was the file's end or a failure.
    void endOfReads();

    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_endMet = false;
    std::optional<QString> m_failure;
    // The size of a regular file when opened (pipes, devices and /proc files have none).
    std::optional<qint64> m_expected;
    qint64 m_read = 0;
};
