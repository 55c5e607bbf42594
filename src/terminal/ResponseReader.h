#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class BoundedRead;
class Terminal;

// Get Response: reads the printer's answer until the line is quiet and shows it.
class ResponseReader
{
public:
    explicit ResponseReader(Terminal &terminal)
        : m_terminal(terminal)
    {
    }

    void Getresp_Click();

    // What the reads so far got, for a job's summary: how many reads there were, how many
    // found no answer, and the last status answer shown ("**Cover is Open**").
    int reads() const { return m_reads; }
    int unanswered() const { return m_unanswered; }
    const QString &lastStatus() const { return m_lastStatus; }
    // Each different status answer shown, in the order first shown (a handful at most,
    // however long the run), and whether the last read found no answer.
    const QStringList &statuses() const { return m_statuses; }
    bool lastUnanswered() const { return m_lastUnanswered; }

    // The most bytes one pass reads and shows.
    static constexpr int ChunkBytes = 64 * 1024;

private:
    // Shows the answer from its first chunk on, until the line is quiet, the operator stops
    // the read or the bound is reached; returns the answer's first two bytes.
    QByteArray showAnswer(QByteArray chunk, BoundedRead &bound);

    Terminal &m_terminal;
    int m_reads = 0;
    int m_unanswered = 0;
    QString m_lastStatus;
    QStringList m_statuses;
    bool m_lastUnanswered = false;
};
