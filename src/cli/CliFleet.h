#pragma once

#include "cli/CliOptions.h"
#include "cli/CliSession.h"
#include "cli/FleetProgress.h"

#include <QDeadlineTimer>

#include <QString>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <optional>

// One job on several ports at once. Each port gets a session of its own, run by one of a
// bounded set of threads, so that a slow or dead printer holds up nobody else and a job of
// thousands of ports stays within the process's limits; its transcript goes to a file of
// its own, and the job ends with one summary line per port.
class CliFleet
{
public:
    explicit CliFleet(CliOptions options);

    // Runs the job on every port and writes the summary to summaryOut; the exit status.
    int run(std::FILE *summaryOut);

    // What the summary is made of, shared with whoever must write it should the job be
    // stopped and not end in time.
    std::shared_ptr<FleetProgress> progress() const { return m_progress; }

    // One line per port, in the order given; false (told on standard error, unless the
    // reader of a pipe went away) when it could not be written.
    static bool writeSummary(std::FILE *out, const QStringList &ports,
                             const QList<CliOutcome> &outcomes);

    // The ports of the job: every --port, then every line of the ports file that is neither
    // blank nor a comment (#). An error text names the file or the port at fault.
    struct PortList
    {
        QStringList ports;
        QString error;
    };
    static PortList portsOf(const CliOptions &options);

    // A file name for each port's transcript, made of the port's name, each one different.
    static QStringList transcriptNames(const QStringList &ports);

    // The fields of one port's summary line after the port's name: how the job ended ("ok":
    // every action ran to its end), the printer's state as its answers told it, and the
    // first failure's cause.
    struct Result
    {
        QString word;
        QString state;
        QString cause;
        bool ok = false;
    };
    static Result resultOf(const CliOutcome &outcome);
    // The state in short words: each different status answer ("cover open, paper present"),
    // then "no answer" when the last read found none.
    static QString stateOf(const CliOutcome &outcome);
    // One port's summary line, without its line break: the port, then the result's fields
    // separated by tabs; the state's field stays (empty) when only the cause is there.
    static QString summaryLine(const QString &port, const Result &result);

    // 0 when every port is ok, as on one port; else the most serious status a port gave.
    static int statusOf(const QList<CliOutcome> &outcomes);

private:
    // An error text when the transcript folder cannot be made.
    std::optional<QString> makeTranscriptDir() const;
    // Runs the job on one port, its transcript into the file of that name in the transcript
    // folder (none when empty); a file that cannot be made fails that port alone.
    CliOutcome runPort(const QString &port, const QString &transcriptName) const;
    // Runs one port, or gives its outcome at once when the job was stopped or ran out of
    // time before its turn; a port that cannot get memory fails alone.
    CliOutcome runPortInTurn(const QString &port, const QString &transcriptName) const;

    CliOptions m_options;
    PortList m_list;
    std::shared_ptr<FleetProgress> m_progress;
    QDeadlineTimer m_jobDeadline = QDeadlineTimer::Forever;
};
