#pragma once

#include <QByteArray>

// What reached a printer's paper: every byte, and the printable text and line feeds among
// them. The text drops control bytes and the byte after ESC, FS or GS. Each record keeps at
// most Limit bytes; older ones are torn off.
class PaperRecord
{
public:
    static constexpr qsizetype Limit = 1 << 20;

    // Adds the bytes; the text among them.
    QByteArray add(const QByteArray &bytes);
    // A reset: the next byte starts afresh, whatever came before.
    void endSequence() { m_skipNext = false; }

    const QByteArray &raw() const { return m_raw; }
    const QByteArray &text() const { return m_text; }

private:
    void keep(const QByteArray &raw, const QByteArray &text);

    bool m_skipNext = false; // the byte after ESC, FS or GS belongs to a control sequence
    QByteArray m_textRun;    // the paper text of the run being printed
    QByteArray m_text;
    QByteArray m_raw;
};
