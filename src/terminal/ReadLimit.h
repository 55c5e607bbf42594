#pragma once

#include <QString>
#include <QtGlobal>

// How long one read of an answer may go on and how many bytes it may take: a printer that
// never falls silent (a flooding line, a device stuck sending) must not hold the terminal for
// ever. The defaults are far above any real answer (a long macro listing is a few kilobytes,
// and at 9600 baud the line carries 28 KiB in 30 seconds).
struct ReadLimit
{
    static constexpr qint64 DefaultMs = 30000;
    static constexpr qint64 DefaultBytes = 1024 * 1024;

    qint64 ms = DefaultMs;
    qint64 bytes = DefaultBytes;

    // "30 seconds", "0.5 seconds", "1 second".
    static QString timeText(qint64 ms);
    // "1048576 bytes", "1 byte".
    static QString bytesText(qint64 bytes);
};

class Pacer;

// One bounded read: counts what came since it started and tells when the limit is reached.
class BoundedRead
{
public:
    BoundedRead(const ReadLimit &limit, Pacer &pacer);

    // The most bytes the next read may ask for: at most most, never past the byte limit.
    qint32 nextCount(qint32 most) const;
    // Counts bytes that came.
    void add(qsizetype bytes) { m_bytes += bytes; }
    // True once the time or the bytes of the limit are used up; from then on the read has
    // been cut.
    bool reached();
    // Whether reached() has found the limit used up: the read ended at it, not at a quiet
    // line.
    bool cut() const { return !m_reached.isEmpty(); }
    // The limit that ended the read, as the message names it ("30 seconds"); empty while
    // the read is not cut.
    QString reachedText() const { return m_reached; }

private:
    const ReadLimit m_limit;
    Pacer &m_pacer;
    const qint64 m_started;
    qint64 m_bytes = 0;
    QString m_reached;
};
