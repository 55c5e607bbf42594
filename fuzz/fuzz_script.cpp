// The script reader and interpreter: the input is a script file, run by Send Script against
// an in-process port, a scripted operator and a virtual clock, so that no wait is real. It
// runs twice, with the transcript echoed to a log and a packet size of 20, then without
// echo and a packet size of 1: what the printer receives must not change.

#include "FuzzCheck.h"

#include "script/ScriptRunner.h"
#include "script/ScriptState.h"
#include "session/CoreWiring.h"
#include "support/TestOperator.h"
#include "support/TestPacer.h"
#include "terminal/CommandSender.h"
#include "terminal/Terminal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// What the printer received, kept as a running hash so that a script repeating a graphic
// thousands of times costs no memory; breaks are marked at the byte count they came at.
struct Received
{
    quint64 hash = 14695981039346656037ull;
    qint64 bytes = 0;
    QList<qint64> breaks;
    // Answers waiting to be read.
    QByteArray pending;

    bool operator==(const Received &o) const
    {
        return hash == o.hash && bytes == o.bytes && breaks == o.breaks;
    }
};

class HashingBackend : public PortBackend
{
public:
    explicit HashingBackend(Received &received)
        : m_received(received)
    {
    }
    bool open(const QString &) override { return m_open = true; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    void setFlowControl(int) override {}
    qint64 write(const QByteArray &data) override
    {
        for (const char c : data)
            m_received.hash = (m_received.hash ^ static_cast<quint8>(c)) * 1099511628211ull;
        m_received.bytes += data.size();
        return data.size();
    }
    QByteArray read(int count, int, int) override
    {
        const QByteArray part = m_received.pending.left(count);
        m_received.pending.remove(0, part.size());
        return part;
    }
    void setBreak(bool on) override
    {
        m_received.breaks.append(on ? m_received.bytes : ~m_received.bytes);
    }

private:
    Received &m_received;
    bool m_open = false;
};

class HashingPorts : public PortProvider
{
public:
    std::unique_ptr<PortBackend> create(const QString &) override
    {
        return std::make_unique<HashingBackend>(received);
    }
    QStringList ports() override { return {}; }

    Received received;
};

// The virtual clock, read in milliseconds without a date conversion: the default reads them
// through now(), whose local-time conversion costs more than the write it times. The value
// is the same.
class FuzzPacer : public TestPacer
{
public:
    qint64 elapsedMs() override { return m_startMs + TestPacer::elapsedMs; }

private:
    const qint64 m_startMs = start.toMSecsSinceEpoch();
};

struct Outcome
{
    Received received;
    QStringList messages;
    qint16 counterA = 0;
    qint16 counterB = 0;
    QString transcript;
};

// The folder the scripts run in, with the files they may name: a graphic and nested
// scripts, two of which name each other.
const QDir &folder()
{
    static QTemporaryDir dir(fuzzTempTemplate());
    static const QDir d = [] {
        const QDir d(dir.path());
        const auto write = [&d](const char *name, const QByteArray &bytes) {
            QFile file(d.filePath(QString::fromLatin1(name)));
            FUZZ_CHECK(file.open(QIODevice::WriteOnly));
            FUZZ_CHECK(file.write(bytes) == bytes.size());
        };
        QByteArray graphic;
        for (int i = 0; i < 300; ++i)
            graphic.append(static_cast<char>(i % 251));
        write("logo.bin", graphic);
        write("inner.dmo", "<27>`x\n");
        write("inner.prn", "<27>`x\n");
        write("cycle_b.dmo", "b{DO:A.DMO}c\n");
        write("A.DMO", "a{DO:cycle_b.dmo}{A+:1}\n");
        return d;
    }();
    return d;
}

Outcome run(const QString &script, const char *packetSize, bool echo, const QString &log)
{
    HashingPorts ports;
    TestOperator op;
    FuzzPacer pacer;
    CoreWiring core(ports, op, pacer, pacer);
    Terminal &terminal = core.terminal;
    Outcome out;
    QObject::connect(&terminal, &Terminal::transcriptAppended, &terminal,
                     [&out](const QString &text) { out.transcript += text; });
    // The first GET1284 reads a status answer; any later one finds nothing.
    ports.received.pending = QByteArray("\x06\x08", 2);
    if (!log.isEmpty())
        FUZZ_CHECK(!terminal.log().open(log));
    terminal.lease().choosePort(QStringLiteral("COM1"));
    terminal.input().fileName = script;
    terminal.input().packSize = QString::fromLatin1(packetSize);
    terminal.input().echo = echo;
    FUZZ_CHECK(core.session.SendScript_Click());
    terminal.log().close();

    // A run leaves nothing pending, no run in the chain and the buttons usable again.
    FUZZ_CHECK(terminal.commands().OutBuf().isEmpty());
    FUZZ_CHECK(core.session.scripts().chain().isEmpty());
    FUZZ_CHECK(!core.session.busy());
    FUZZ_CHECK(terminal.controls().sendCommandEnabled && terminal.controls().getrespEnabled);
    out.received = ports.received;
    out.messages = op.texts();
    out.counterA = core.session.scripts().state().counter('A');
    out.counterB = core.session.scripts().state().counter('B');
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    // A file name with ".." could reach any file of the machine.
    if (bytes.contains(".."))
        return 0;
    const QDir &dir = folder();
    const QString script = dir.filePath(QStringLiteral("fuzz.dmo"));
    const QString log = dir.filePath(QStringLiteral("fuzz.log"));
    {
        QFile file(script);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(bytes) == bytes.size());
    }
    QFile::remove(log);

    const Outcome echoed = run(script, "20", true, log);
    // The log holds exactly what the transcript showed.
    QFile logFile(log);
    FUZZ_CHECK(logFile.open(QIODevice::ReadOnly));
    FUZZ_CHECK(logFile.readAll() == echoed.transcript.toLatin1());

    // Neither the echo nor the packet size changes what reaches the printer, the boxes
    // shown or the counters.
    const Outcome quiet = run(script, "1", false, QString());
    FUZZ_CHECK(echoed.received == quiet.received);
    FUZZ_CHECK(echoed.messages == quiet.messages);
    FUZZ_CHECK(echoed.counterA == quiet.counterA && echoed.counterB == quiet.counterB);
    return 0;
}
