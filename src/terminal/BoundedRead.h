#pragma once

#include "terminal/ReadLimit.h"

#include <QString>
#include <QtGlobal>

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
