#include "terminal/Transcript.h"

void Transcript::append(const QString &text)
{
    m_text.append(text);
    if (m_text.size() > Limit) {
        m_text = m_text.right(Kept);
        ++m_trims;
    }
}

void Transcript::appendLatin1(QByteArrayView text)
{
    // A text that alone fills what is kept replaces the whole pane: only its end becomes
    // characters.
    if (text.size() >= Kept && m_text.size() + text.size() > Limit) {
        m_text = QString::fromLatin1(text.last(Kept));
        ++m_trims;
        return;
    }
    m_text.append(QLatin1StringView(text));
    if (m_text.size() > Limit) {
        m_text = m_text.right(Kept);
        ++m_trims;
    }
}

void Transcript::clear()
{
    m_text.clear();
    ++m_trims;
}
