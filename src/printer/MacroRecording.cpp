/*
 * Keeps one recording's state: whether it is active or waiting for a name, its mode, its name, and
 * its bytes up to a limit. start resets everything, add grows it, end waits for a name, and take
 * or drop forget it.
 */
#include "printer/MacroRecording.h"

#include <utility>

void MacroRecording::start(bool printing, QByteArrayView name)
{
    m_active = true;
    m_printing = printing;
    m_name.resize(0); // the last name's buffer, unless something kept it
    m_name += name;
    m_awaitingName = false;
    m_data.clear();
    m_size = 0;
}

// overflowed must not be null. Example with a limit of 10: at size 8, adding 5 gives 13, the data
// are cleared and *overflowed is true. Later adds only count, and *overflowed is false.
bool MacroRecording::add(QByteArrayView bytes, bool *overflowed)
{
    const bool wasWithin = m_size <= m_limit;
    m_size += bytes.size();
    if (m_size <= m_limit)
        m_data += bytes;
    else if (wasWithin)
        m_data.clear();
    *overflowed = wasWithin && m_size > m_limit;
    return m_printing;
}

void MacroRecording::end()
{
    m_active = false;
    m_awaitingName = true;
}

void MacroRecording::drop()
{
    m_active = false;
    m_awaitingName = false;
    m_data.clear();
    m_size = 0;
}

std::optional<QByteArray> MacroRecording::take()
{
    m_awaitingName = false;
    m_active = false;
    const qint64 size = std::exchange(m_size, 0);
    QByteArray data = std::exchange(m_data, {});
    // The size is checked rather than the data, because an overflowed recording has kept no data
    // to measure.
    if (size > m_limit)
        return std::nullopt;
    return data;
}
