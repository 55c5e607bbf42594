/*
 * Gives the "SIM" port its behaviour: writes go to the virtual printer, its answers pile up in the
 * SimLine, and reads hand them back in order. Nothing passes while the backend is closed, and the
 * SimLine runs its first-open handler at most once.
 */
#include "link/SimBackend.h"

SimLine::SimLine()
{
    QObject::connect(&m_printer, &VirtualPrinter::answered, &m_printer,
                     [this](const QByteArray &answer) {
                         // An answer that would pass the limit is dropped whole, never cut: with
                         // 65530 bytes held and a 64 KiB limit, a 10-byte answer is lost entirely.
                         if (m_answers.size() + answer.size() <= AnswerLimit)
                             m_answers += answer;
                     });
}

QByteArray SimLine::read(int count)
{
    const QByteArray part = m_answers.left(count);
    m_answers.remove(0, part.size());
    return part;
}

void SimLine::opened()
{
    // Reopening the same SimLine from any number of backends never runs the handler again.
    if (m_everOpened)
        return;
    m_everOpened = true;
    if (m_firstOpen)
        m_firstOpen();
}

bool SimBackend::open(const QString &)
{
    m_open = true;
    m_line.opened();
    return true;
}

qint64 SimBackend::write(const QByteArray &data)
{
    if (!m_open)
        return 0;
    m_line.write(data);
    return data.size();
}

QByteArray SimBackend::read(int count, int, int)
{
    if (!m_open || count <= 0)
        return {};
    return m_line.read(count);
}
