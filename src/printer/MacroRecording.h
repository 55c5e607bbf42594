#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// A macro being recorded: silent (named at its start, nothing printed meanwhile) or printing
// (printed as it is recorded, named after its end). What it records is kept up to the macro
// area's size; a recording that grows beyond it keeps only its length, to be refused when it
// is stored.
class MacroRecording
{
public:
    explicit MacroRecording(qsizetype limit)
        : m_limit(limit)
    {
    }

    void start(bool printing, QByteArrayView name);
    // Records the bytes; false when they are recorded silently and not to be printed.
    // Returns true the first time the recording grows beyond the limit through *overflowed.
    bool add(QByteArrayView bytes, bool *overflowed);
    // Ends a recording, which then waits for its name unless it is stored at once.
    void end();
    // Forgets the recording, ended or not.
    void drop();

    bool active() const { return m_active; }
    bool awaitingName() const { return m_awaitingName; }
    // The name a silent recording was started with.
    const QByteArray &name() const { return m_name; }
    qint64 size() const { return m_size; }
    // What was recorded, or nothing when it grew beyond the limit; either way the recording
    // is forgotten.
    std::optional<QByteArray> take();

private:
    qsizetype m_limit;
    bool m_active = false;
    bool m_printing = false;
    bool m_awaitingName = false;
    QByteArray m_name;
    QByteArray m_data;
    qint64 m_size = 0;
};
