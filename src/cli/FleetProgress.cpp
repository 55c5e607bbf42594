/*
 * Keeps one outcome slot and one done flag per port, written by each port's thread and read when
 * the summary is made, possibly by the watchdog while ports still run. Open transcript files are
 * tracked under a mutex so that an overdue stop can flush them.
 */
#include "cli/FleetProgress.h"

FleetProgress::FleetProgress(QStringList ports)
    : m_ports(std::move(ports))
    , m_outcomes(size_t(m_ports.size()))
    , m_done(std::make_unique<std::atomic<bool>[]>(size_t(m_ports.size())))
{
}

void FleetProgress::setOutcome(qsizetype index, const CliOutcome &outcome)
{
    m_outcomes[size_t(index)] = outcome;
    // The flag is stored after the outcome with release order, so a reader whose acquire load sees
    // true also sees the whole outcome.
    m_done[size_t(index)].store(true, std::memory_order_release);
}

QList<CliOutcome> FleetProgress::outcomes(int stopStatus, qint64 maxTimeMs) const
{
    QList<CliOutcome> list;
    list.reserve(count());
    for (qsizetype i = 0; i < count(); ++i) {
        if (m_done[size_t(i)].load(std::memory_order_acquire)) {
            list.append(m_outcomes[size_t(i)]);
            continue;
        }
        // A port with no outcome yet is reported as stopped, with the given status and its text.
        CliOutcome stopped;
        stopped.status = stopStatus;
        stopped.cause = CliSession::stopText(stopStatus, maxTimeMs);
        list.append(stopped);
    }
    return list;
}

void FleetProgress::transcriptOpened(std::FILE *file)
{
    const QMutexLocker lock(&m_transcriptsLock);
    m_transcripts.append(file);
}

void FleetProgress::transcriptClosed(std::FILE *file)
{
    const QMutexLocker lock(&m_transcriptsLock);
    m_transcripts.removeOne(file);
}

void FleetProgress::flushTranscripts()
{
    const QMutexLocker lock(&m_transcriptsLock);
    for (std::FILE *file : std::as_const(m_transcripts))
        std::fflush(file);
}
