#pragma once

#include "cli/CliSession.h"

#include <QMutex>
#include <QStringList>

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

// The state of a job on many ports that its summary is made from: each port's outcome once
// it is done, and the transcripts open meanwhile. Shared between the ports' threads and the
// stop watchdog, which writes the summary itself when a stop is overdue.
class FleetProgress
{
public:
    explicit FleetProgress(QStringList ports);

    const QStringList &ports() const { return m_ports; }
    qsizetype count() const { return m_ports.size(); }

    // Called once per port, from its thread.
    void setOutcome(qsizetype index, const CliOutcome &outcome);
    // Each port done gets its outcome; a port not done is shown as stopped by stopStatus.
    QList<CliOutcome> outcomes(int stopStatus = 0, qint64 maxTimeMs = 0) const;

    // Transcripts being written, flushed by an overdue stop.
    void transcriptOpened(std::FILE *file);
    void transcriptClosed(std::FILE *file);
    void flushTranscripts();

    // True for the first caller only: the summary is written once, by the job or by an
    // overdue stop.
    bool claimSummary() { return !m_summaryWritten.exchange(true); }

private:
    const QStringList m_ports;
    std::vector<CliOutcome> m_outcomes;
    std::unique_ptr<std::atomic<bool>[]> m_done;
    mutable QMutex m_transcriptsLock;
    QList<std::FILE *> m_transcripts;
    std::atomic<bool> m_summaryWritten = false;
};
