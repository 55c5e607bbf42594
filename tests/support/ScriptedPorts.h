#pragma once

#include "link/PortProvider.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

// A printer played by the test: records every call the control makes, accepts a set number
// of bytes per write and answers with queued bytes.
struct ScriptedLine
{
    // Every call, in order: "open baud=...", "close", "flow 2", "write 414243",
    // "read 65536 1000 0", "break on", "break off".
    QStringList calls;
    // Bytes the printer received, all writes joined.
    QByteArray received;
    // Each write, as handed to the line.
    QList<QByteArray> writes;
    // Bytes waiting to be read.
    QByteArray pending;
    // The most bytes one read returns, as a line delivering an answer in pieces;
    // negative returns all that is pending.
    qsizetype readLimit = -1;
    // Bytes a write takes; negative takes everything.
    qint64 acceptPerWrite = -1;
    bool canOpen = true;
    bool open = false;
    // Set by a test whose device went away while open (with open cleared); the next open
    // clears it, as a real line's does.
    bool lost = false;
    int opens = 0;
    int closes = 0;
    // Runs after every write with the bytes taken, for a printer that answers.
    std::function<void(const QByteArray &)> onWrite;
    // Runs on every read that finds nothing pending, before it returns empty.
    std::function<void()> onEmptyRead;
    // Runs on every read that finds nothing pending, with the time the read may wait for
    // its first byte: a printer whose answer comes later queues it here (and advances a
    // virtual clock by the time the read waited).
    std::function<void(int firstWaitMs)> onWait;
    // When set, a sliced read waits at most this long for its first byte and, finding
    // nothing, reports that it cut its wait short, as the serial line does (onWait is given
    // the slice); 0 waits the whole time in one read.
    int waitSliceMs = 0;
};

class ScriptedPorts : public PortProvider
{
public:
    std::unique_ptr<PortBackend> create(const QString &portName) override;
    QStringList ports() override { return portList; }

    ScriptedLine line;
    QStringList portList;
    QStringList createdFor;
};
