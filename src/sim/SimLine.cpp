/*
 * Keeps the virtual printer's answers for a reader to take in parts, and calls the first-open
 * callback once only.
 */
#include "sim/SimLine.h"

SimLine::SimLine()
{
    QObject::connect(&m_printer, &VirtualPrinter::answered, &m_printer,
                     [this](const QByteArray &answer) {
                         // An answer that would pass AnswerLimit is dropped whole, never cut.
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
    if (m_everOpened)
        return;
    m_everOpened = true;
    if (m_firstOpen)
        m_firstOpen();
}
