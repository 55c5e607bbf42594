/*
 * Keeps the printer's character settings and the line being composed, and acts on the commands
 * that change them. handle() tries lookCommand() first, then the position, margin, tab and
 * character-set commands, and returns false for any other op. readCharacters() cuts a run of text
 * bytes off the input and decodes it through the current code page. In two-byte mode it skips
 * two-byte characters instead, carrying a half-read one across calls in m_secondByte, which
 * skipsSecondByte() settles on the next byte.
 */
#include "receipt/ReceiptText.h"

#include "receipt/ReceiptRendering.h"

namespace {

using namespace ReceiptRendering;

// ESC \ moves by a signed count of dots.
int signedDots(const char *p)
{
    // The value is little-endian with two's complement: FF FF gives 65535, which becomes -1, and
    // 00 80 gives -32768.
    const int v = u(p, 2) + 256 * u(p, 3);
    return v >= 0x8000 ? v - 0x10000 : v;
}

} // namespace

ReceiptText::ReceiptText(PaperFormat format)
    : m_format(format)
    , m_line(format)
{
}

qsizetype ReceiptText::readCharacters(const char *p, qsizetype n, QString &characters)
{
    // Returns how many bytes were taken; characters is only set when text was read.
    qsizetype j = 0;
    if (m_twoByte) {
        while (j < n && isPrintable(u(p, j)) && u(p, j) < 0x80)
            ++j;
        // A byte from 80 up at the start is a lead byte, and the character is skipped with a note
        // under one fixed key. Its second byte is taken only from 40 up; if that byte has not come
        // yet, m_secondByte leaves it for skipsSecondByte().
        if (j == 0) {
            if (m_note) {
                m_note(QByteArrayLiteral("\x1c&text"), [] {
                    return QStringLiteral(
                        "skipped two-byte characters (two-byte mode set by FS &): not printed");
                });
            }
            if (n < 2) {
                m_secondByte = true;
                return 1;
            }
            return u(p, 1) >= 0x40 ? 2 : 1;
        }
    } else {
        // Outside two-byte mode, bytes from 80 up are characters of the code page.
        while (j < n && isPrintable(u(p, j)))
            ++j;
    }
    characters = m_characters.decode(QByteArrayView(p, j));
    return j;
}

bool ReceiptText::skipsSecondByte(quint8 b)
{
    if (!m_secondByte)
        return false;
    // The second byte of a two-byte character; a control byte is not one.
    m_secondByte = false;
    // The flag is cleared either way, so only the byte right after the split is checked.
    return b >= 0x40;
}

bool ReceiptText::handle(Op op, const char *p, qsizetype length)
{
    // n is the first argument byte, or 0 when the command has none.
    const int n = length > 2 ? u(p, 2) : 0;
    if (lookCommand(op, n))
        return true;
    // Two argument bytes, low byte first: 2C 01 gives 44 + 256 = 300 dots.
    const int dots = length > 3 ? u(p, 2) + 256 * u(p, 3) : 0;
    // The key is the whole command, arguments included, so each refused form has its own key. The
    // text shows dots for two-byte arguments and n otherwise. A refused command still returns
    // true.
    const auto refused = [&](const QString &why) {
        if (!m_note)
            return;
        const QByteArray key(p, length);
        m_note(key, [&] {
            return QStringLiteral("%1 %2 ignored: %3")
                .arg(ReceiptCommands::name(key.left(2)))
                .arg(length > 3 ? dots : n)
                .arg(why);
        });
    };
    switch (op) {
    case Op::AbsolutePosition:
        m_line.moveTo(dots);
        return true;
    case Op::RelativePosition:
        m_line.moveBy(signedDots(p));
        return true;
    case Op::LeftMargin:
        if (!m_line.setLeftMargin(dots))
            refused(QStringLiteral("not at the start of a line"));
        return true;
    case Op::AreaWidth:
        if (!m_line.setAreaWidth(dots))
            refused(QStringLiteral("not at the start of a line"));
        return true;
    case Op::TabStops:
        setTabStops(p, length);
        return true;
    case Op::CodePage:
        if (!m_characters.selectCodePage(n)) {
            refused(QStringLiteral("no such code page here, %1 kept")
                        .arg(QLatin1String(
                            ReceiptCharacters::codePage(m_characters.codePageNumber())->name)));
        }
        return true;
    case Op::CharacterSet:
        if (!m_characters.selectCharacterSet(n))
            refused(QStringLiteral("no such character set"));
        return true;
    case Op::TwoByteOn:
        m_twoByte = true;
        return true;
    case Op::TwoByteOff:
        m_twoByte = false;
        // A pending second byte is forgotten, so the byte after this command is not swallowed.
        m_secondByte = false;
        return true;
    default:
        return false;
    }
}

// The look of the characters that follow; false when op does not set it.
bool ReceiptText::lookCommand(Op op, int n)
{
    switch (op) {
    case Op::PrintMode:
        // Every bit is read, so one PrintMode also clears what it does not set: n = 38 hex gives
        // bold, double height and double width, font A and no underline.
        m_fontB = n & 0x01;
        m_bold = n & 0x08;
        m_heightMultiple = n & 0x10 ? 2 : 1;
        m_widthMultiple = n & 0x20 ? 2 : 1;
        m_underline = n & 0x80 ? 1 : 0;
        return true;
    case Op::Underline:
        // Values above 2 leave the underline as it was.
        if (digitArgument(n) <= 2)
            m_underline = digitArgument(n);
        return true;
    case Op::CharacterSize:
        // The high nibble sets width and the low nibble height, each 1 to 8 from its low three
        // bits: 11 hex gives double in both.
        m_widthMultiple = ((n >> 4) & 0x07) + 1;
        m_heightMultiple = (n & 0x07) + 1;
        return true;
    case Op::Reverse:
        m_reverse = n & 0x01;
        return true;
    case Op::Bold:
        m_bold = n & 0x01;
        return true;
    case Op::DoubleStrike:
        // Struck twice, a character prints darker: drawn as emphasised.
        m_doubleStrike = n & 0x01;
        return true;
    case Op::Italic:
        m_italic = n & 0x01;
        return true;
    case Op::Font:
        m_fontB = n & 0x01;
        return true;
    case Op::UpsideDown:
        m_upsideDown = n & 0x01;
        return true;
    case Op::Rotate:
        // Only 1 and 2, or '1' and '2', turn rotation on; anything else turns it off.
        m_rotated = digitArgument(n) == 1 || digitArgument(n) == 2;
        return true;
    case Op::RightSpacing:
        m_rightSpacing = n;
        return true;
    default:
        return false;
    }
}

// ESC D n1 ... nk NUL: stops at columns n1 to nk of the characters as they are set now,
// ascending; a column not past the one before ends the list.
void ReceiptText::setTabStops(const char *p, qsizetype length)
{
    // Columns use the width the characters have now. With a width of 12, arguments 8, 16, 10 give
    // stops at 96 and 192, and the 10 ends the list.
    const int column = look().charWidth(m_format);
    QList<int> stops;
    for (qsizetype i = 2; i < length && p[i] != 0; ++i) {
        const int stop = u(p, i) * column;
        if (!stops.isEmpty() && stop <= stops.constLast())
            break;
        stops.append(stop);
    }
    m_line.setTabStops(stops);
}

TextRun ReceiptText::look() const
{
    TextRun run;
    run.bold = m_bold || m_doubleStrike;
    run.italic = m_italic;
    run.underline = m_underline;
    run.reverse = m_reverse;
    run.fontB = m_fontB;
    run.rotated = m_rotated;
    run.widthMultiple = m_widthMultiple;
    run.heightMultiple = m_heightMultiple;
    run.rightSpacing = m_rightSpacing;
    return run;
}

void ReceiptText::initialise()
{
    // Puts every setting back to its starting value; the paper format is kept.
    m_line.reset();
    m_characters = {};
    m_twoByte = false;
    m_secondByte = false;
    m_bold = false;
    m_doubleStrike = false;
    m_italic = false;
    m_underline = 0;
    m_reverse = false;
    m_fontB = false;
    m_upsideDown = false;
    m_rotated = false;
    m_widthMultiple = 1;
    m_heightMultiple = 1;
    m_rightSpacing = 0;
}
