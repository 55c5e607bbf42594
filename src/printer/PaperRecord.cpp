#include "printer/PaperRecord.h"

#include <QByteArrayView>

namespace {

// The paper text keeps Latin-1 characters: not the control bytes, DEL or 80 to 9F. (The
// receipt drawing is another matter: it draws every byte from 20 up but DEL through the code
// page.)
bool isPaperText(quint8 byte)
{
    return (byte >= 0x20 && byte < 0x7F) || byte >= 0xA0;
}

} // namespace

QByteArray PaperRecord::add(const QByteArray &bytes)
{
    qsizetype plain = 0;
    while (!m_skipNext && plain < bytes.size() &&
           (bytes.at(plain) == '\n' || isPaperText(quint8(bytes.at(plain)))))
        ++plain;
    // Plain text, the usual run, is its own paper text: shared rather than copied.
    if (plain == bytes.size()) {
        keep(bytes, bytes);
        return bytes;
    }
    // Otherwise the text is gathered in a buffer kept from run to run.
    m_textRun.resize(0);
    m_textRun.append(bytes.constData(), plain);
    for (const char byte : QByteArrayView(bytes).sliced(plain)) {
        const quint8 b = quint8(byte);
        if (m_skipNext)
            m_skipNext = false;
        else if (b == 0x1B || b == 0x1C || b == 0x1D)
            m_skipNext = true;
        else if (b == '\n' || isPaperText(b))
            m_textRun += byte;
    }
    keep(bytes, m_textRun);
    return m_textRun;
}

void PaperRecord::keep(const QByteArray &raw, const QByteArray &text)
{
    m_raw += raw;
    m_text += text;
    if (m_raw.size() > Limit)
        m_raw.remove(0, m_raw.size() - Limit / 2);
    if (m_text.size() > Limit)
        m_text.remove(0, m_text.size() - Limit / 2);
}
