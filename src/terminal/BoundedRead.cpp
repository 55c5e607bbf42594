/*
 * Tracks one read against a ReadLimit: nextCount caps each request at the bytes still allowed, and
 * reached records the first limit found used up, with bytes checked before time and the answer
 * then kept for good.
 */
#include "terminal/BoundedRead.h"

#include "terminal/Pacer.h"

BoundedRead::BoundedRead(const ReadLimit &limit, Pacer &pacer)
    : m_limit(limit)
    , m_pacer(pacer)
    , m_started(pacer.elapsedMs())
{
}

qint32 BoundedRead::nextCount(qint32 most) const
{
    return qint32(qBound(qint64(0), m_limit.bytes - m_bytes, qint64(most)));
}

bool BoundedRead::reached()
{
    if (!m_reached.isEmpty())
        return true;
    if (m_bytes >= m_limit.bytes)
        m_reached = ReadLimit::bytesText(m_limit.bytes);
    else if (m_pacer.elapsedMs() - m_started >= m_limit.ms)
        m_reached = ReadLimit::timeText(m_limit.ms);
    return !m_reached.isEmpty();
}
