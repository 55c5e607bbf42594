/*
 * Lets a test play a port. ScriptedPorts hands out backends that all act on its one ScriptedLine,
 * so every port it creates sees and changes the same state. Each backend call first appends a text
 * to calls. Writes take a limited number of bytes and then run onWrite. Reads take bytes from
 * pending, and when it is empty they first give onWait and onEmptyRead a chance to fill it.
 */
#include "support/ScriptedPorts.h"

namespace {

class ScriptedBackend : public PortBackend
{
public:
    explicit ScriptedBackend(ScriptedLine &line)
        : m_line(line)
    {
    }

    bool open(const QString &mode) override
    {
        m_line.calls.append(QStringLiteral("open ") + mode);
        ++m_line.opens;
        // Success follows canOpen, and every open clears lost: with canOpen false the line stays
        // closed, yet lost is still cleared.
        m_line.open = m_line.canOpen;
        m_line.lost = false;
        return m_line.open;
    }
    void close() override
    {
        m_line.calls.append(QStringLiteral("close"));
        ++m_line.closes;
        m_line.open = false;
    }
    bool isOpen() const override { return m_line.open; }
    void setFlowControl(int mode) override
    {
        m_line.calls.append(QStringLiteral("flow %1").arg(mode));
    }
    qint64 write(const QByteArray &data) override
    {
        // With acceptPerWrite 3 and 10 bytes offered, 3 are taken and returned; calls records all
        // 10 bytes, while received, writes and onWrite get only the 3.
        const qint64 taken = m_line.acceptPerWrite < 0
                                 ? data.size()
                                 : qMin<qint64>(m_line.acceptPerWrite, data.size());
        m_line.calls.append(QStringLiteral("write ") + QString::fromLatin1(data.toHex()));
        const QByteArray bytes = data.left(taken);
        m_line.received += bytes;
        if (taken > 0)
            m_line.writes.append(bytes);
        if (m_line.onWrite)
            m_line.onWrite(bytes);
        return taken;
    }
    QByteArray read(int count, int firstWaitMs, int gapMs) override
    {
        int slicedAfter = 0;
        return readFor(count, firstWaitMs, gapMs, false, slicedAfter);
    }
    QByteArray readSliced(int count, int firstWaitMs, int gapMs, int &slicedAfterMs) override
    {
        return readFor(count, firstWaitMs, gapMs, true, slicedAfterMs);
    }
    void setBreak(bool on) override
    {
        m_line.calls.append(on ? QStringLiteral("break on") : QStringLiteral("break off"));
    }
    QString errorText() const override { return QStringLiteral("refused by the test"); }
    bool lost() const override { return m_line.lost; }

private:
    QByteArray readFor(int count, int firstWaitMs, int gapMs, bool maySlice, int &slicedAfterMs)
    {
        m_line.calls.append(QStringLiteral("read %1 %2 %3").arg(count).arg(firstWaitMs).arg(gapMs));
        // A read is sliced only when slicing is allowed, a slice is set and the wait exceeds it:
        // waitSliceMs 100 with firstWaitMs 1000 waits 100, and an empty result reports 100 in
        // slicedAfterMs.
        const bool sliced = maySlice && m_line.waitSliceMs > 0 && firstWaitMs > m_line.waitSliceMs;
        const int wait = sliced ? m_line.waitSliceMs : firstWaitMs;
        slicedAfterMs = 0;
        // onWait runs first so that it can queue a delayed answer; onEmptyRead runs only if
        // pending is still empty after that.
        if (m_line.pending.isEmpty() && m_line.onWait)
            m_line.onWait(wait);
        if (m_line.pending.isEmpty() && m_line.onEmptyRead)
            m_line.onEmptyRead();
        // With readLimit 4 and count 65536, at most 4 bytes leave pending per read.
        const qsizetype limit =
            m_line.readLimit < 0 ? count : qMin<qsizetype>(count, m_line.readLimit);
        const QByteArray part = m_line.pending.left(limit);
        m_line.pending.remove(0, part.size());
        if (part.isEmpty() && sliced)
            slicedAfterMs = wait;
        return part;
    }

    ScriptedLine &m_line;
};

} // namespace

std::unique_ptr<PortBackend> ScriptedPorts::create(const QString &portName)
{
    // Every request is recorded by name, yet all backends share the one line.
    createdFor.append(portName);
    return std::make_unique<ScriptedBackend>(line);
}
