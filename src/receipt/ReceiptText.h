#pragma once

#include "printer/ReceiptCommands.h"
#include "receipt/ReceiptCharacters.h"
#include "receipt/ReceiptTextLine.h"

#include <functional>

// A receipt printer's text: the characters bytes stand for (code page, character set,
// two-byte mode), the look of the characters that follow, and the line being composed with
// its margins, position and tab stops. Printing the line is the renderer's job.
class ReceiptText
{
public:
    // Told of text not printed: the key it is noted once under, and the note, made only when
    // it is wanted.
    using Note = std::function<void(const QByteArray &key, const std::function<QString()> &text)>;

    explicit ReceiptText(PaperFormat format);

    void setNote(Note note) { m_note = std::move(note); }

    // The characters at the front of p (p[0] a printable byte) into characters; returns how
    // many bytes it took. In two-byte mode the two-byte characters are taken unprinted.
    qsizetype readCharacters(const char *p, qsizetype n, QString &characters);
    // Whether b is the second byte of a two-byte character whose first byte ended a feed:
    // such a byte is not printed. Asked before each byte is read.
    bool skipsSecondByte(quint8 b);

    // Does what a command of the characters' look, position or code page does; false when op
    // is none of these.
    bool handle(ReceiptCommands::Op op, const char *p, qsizetype length);

    // The look of the characters that follow.
    TextRun look() const;
    bool upsideDown() const { return m_upsideDown; }
    ReceiptTextLine &line() { return m_line; }
    const ReceiptTextLine &line() const { return m_line; }

    // Every setting as at power on; the line dropped.
    void initialise();

private:
    bool lookCommand(ReceiptCommands::Op op, int n);
    void setTabStops(const char *p, qsizetype length);

    PaperFormat m_format;
    Note m_note;
    ReceiptTextLine m_line;
    ReceiptCharacters m_characters;
    // Two-byte character mode: each byte from 80 up starts a character of two bytes, which
    // is not printed; true while its second byte has yet to come.
    bool m_twoByte = false;
    bool m_secondByte = false;

    bool m_bold = false;
    bool m_doubleStrike = false;
    bool m_italic = false;
    int m_underline = 0;
    bool m_reverse = false;
    bool m_fontB = false;
    bool m_upsideDown = false;
    bool m_rotated = false;
    int m_widthMultiple = 1;
    int m_heightMultiple = 1;
    int m_rightSpacing = 0;
};
