/*
 * Turns a command line's text into the bytes sent to the printer, and sent bytes into the text
 * their echo shows. toCodePage first maps each character to a Latin-1 byte or lists it as
 * uncarried. Next_Token then takes tokens off the front of those bytes one at a time. readToken
 * tries a number group, then a bracketed control name, then a backslash escape, before taking the
 * character as it stands. Number groups hand their digits to readNumericText, which drops blanks,
 * scans the literal with scanNumericLiteral and converts decimal or radix digits; the echo and
 * message texts reuse the same ControlMnemonics table.
 */
#include "terminal/CommandEncoding.h"

#include <QStringList>
#include <QVarLengthArray>

#include <cmath>

// The index is the byte value, so readMnemonic's match position and sentByteEcho's lookup both
// give the byte directly.
const std::array<QByteArray, 32> &ControlMnemonics()
{
    static const std::array<QByteArray, 32> names = {
        "[NUL]", "[SOH]", "[STX]", "[ETX]", "[EOT]", "[ENQ]", "[ACK]", "[BEL]",
        "[BS]",  "[HT]",  "[LF]",  "[VT]",  "[FF]",  "[CR]",  "[SO]",  "[SI]",
        "[DLE]", "[DC1]", "[DC2]", "[DC3]", "[DC4]", "[NAK]", "[SYN]", "[ETB]",
        "[CAN]", "[EM]",  "[SUB]", "[ESC]", "[FS]",  "[GS]",  "[RS]",  "[US]"};
    return names;
}

namespace {

// A carriage return is not among these, so it stops a number like any other character.
bool isIgnorable(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

int digitValue(char c, int base)
{
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    // Letters are accepted in any base and rejected here when too large: '8' in base 8 and 'A' in
    // base 10 both give -1.
    return v >= 0 && v < base ? v : -1;
}

// Hex and octal literals are 16-bit (or 32-bit when long) two's-complement values.
double radixValue(QByteArrayView digits, int base)
{
    double value = 0;
    for (char c : digits) {
        const int d = digitValue(c, base);
        if (d < 0)
            break;
        value = value * base + d;
    }
    // Values from 65536 to 2147483647 pass through unchanged. &HFFFF gives 65535, which becomes
    // -1; &H8000 gives 32768, which becomes -32768; &HFFFFFFFF becomes -1 through the 32-bit step.
    if (value > 4294967295.0)
        return HUGE_VAL;
    if (value <= 65535.0 && value > 32767.0)
        return value - 65536.0;
    if (value > 65535.0 && value > 2147483647.0)
        return value - 4294967296.0;
    return value;
}

} // namespace

NumericLiteral scanNumericLiteral(QByteArrayView s)
{
    NumericLiteral literal;
    if (s.size() >= 2 && s.at(0) == '&') {
        // OR-ing 0x20 lowercases an ASCII letter, so "&H" and "&h" are read alike.
        const char kind = static_cast<char>(s.at(1) | 0x20);
        literal.base = kind == 'h' ? 16 : kind == 'o' ? 8 : 0;
        qsizetype i = 2;
        while (literal.base != 0 && i < s.size() && digitValue(s.at(i), literal.base) >= 0)
            ++i;
        // A prefix without a single valid digit uses no characters, so "&H" alone or "&HZ" gives
        // length 0.
        literal.length = i > 2 ? i : 0;
        return literal;
    }
    const auto skipDigits = [&s](qsizetype &i) {
        const qsizetype from = i;
        while (i < s.size() && s.at(i) >= '0' && s.at(i) <= '9')
            ++i;
        return i - from;
    };
    qsizetype i = 0;
    if (i < s.size() && (s.at(i) == '+' || s.at(i) == '-'))
        ++i;
    qsizetype digits = skipDigits(i);
    if (i < s.size() && s.at(i) == '.') {
        ++i;
        // Digits on either side of the point count together: ".5" and "5." are numbers, a lone "."
        // or a sign alone is not.
        digits += skipDigits(i);
    }
    if (digits == 0)
        return literal;
    literal.length = i;
    if (i < s.size() && (s.at(i) == 'e' || s.at(i) == 'E' || s.at(i) == 'd' || s.at(i) == 'D')) {
        qsizetype j = i + 1;
        if (j < s.size() && (s.at(j) == '+' || s.at(j) == '-'))
            ++j;
        // An exponent letter without digits is left outside the literal: "2E" and "2E+" both have
        // length 1.
        if (skipDigits(j) > 0) {
            literal.exponentAt = i;
            literal.length = j;
        }
    }
    return literal;
}

double readNumericText(QByteArrayView text)
{
    // The text without its blanks, on the stack for the short texts it nearly always is.
    QVarLengthArray<char, 64> s;
    s.reserve(text.size());
    for (char c : text)
        if (!isIgnorable(c))
            s.append(c);
    const QByteArrayView compact(s.constData(), s.size());

    const NumericLiteral literal = scanNumericLiteral(compact);
    if (literal.base != 10)
        return literal.base == 0 ? 0 : radixValue(compact.sliced(2), literal.base);
    if (literal.length == 0)
        return 0;
    if (literal.exponentAt >= 0)
        s[literal.exponentAt] = 'e'; // the conversion knows no D exponent
    bool ok = false;
    const double value = compact.first(literal.length).toDouble(&ok);
    if (!ok)
        return s[0] == '-' ? -HUGE_VAL : HUGE_VAL; // overflowed the double range
    return value;
}

std::optional<qint16> roundToInt16(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = std::nearbyint(value); // the default mode rounds halves to even
    // Checked after rounding: 32767.4 gives 32767, while 32767.5 rounds to 32768 and is refused.
    if (rounded < -32768.0 || rounded > 32767.0)
        return std::nullopt;
    return static_cast<qint16>(rounded);
}

std::optional<Token> readNumberGroup(QByteArrayView text)
{
    if (text.isEmpty() || text.at(0) != '<')
        return std::nullopt;
    // The characters read, at most five, after room for a "&H" in front.
    char group[7] = {'&', 'H'};
    qsizetype length = 2;
    bool hex = false;
    // The '>' must be at position 5 at the latest, so at most four characters stand between the
    // brackets.
    for (qsizetype pos = 1; pos <= 5 && pos < text.size(); ++pos) {
        const char c = text.at(pos);
        if (c == '>') {
            const QByteArrayView digits =
                hex ? QByteArrayView(group, length) : QByteArrayView(group + 2, length - 2);
            const double value = std::nearbyint(readNumericText(digits));
            Token token;
            token.length = pos + 1;
            // Negative and huge values get the same answer as values above 255.
            if (!std::isfinite(value) || value < 0 || value > 255)
                token.outOfRange = true;
            else
                token.byte = static_cast<char>(static_cast<unsigned char>(value));
            return token;
        }
        if (c == 'x' || c == 'X')
            hex = true;
        else
            group[length++] = c;
    }
    return std::nullopt;
}

std::optional<Token> readMnemonic(QByteArrayView text)
{
    if (text.isEmpty() || text.at(0) != '[')
        return std::nullopt;
    // Only the first ']' within the next four characters is tried; if it closes no known name the
    // result is nullopt, and a later ']' is never looked at.
    for (qsizetype pos = 1; pos <= 4 && pos < text.size(); ++pos) {
        if (text.at(pos) != ']')
            continue;
        // The name compared in capitals, ASCII letters only, without a copy.
        const QByteArrayView name = text.first(pos + 1);
        const auto &names = ControlMnemonics();
        for (int code = 0; code < 32; ++code) {
            if (names[code].size() != name.size())
                continue;
            qsizetype i = 0;
            while (i < name.size()) {
                const char c = name.at(i);
                // The brackets are unaffected by the uppercasing, so "[esc]" and "[Esc]" both give
                // 27.
                const char upper = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
                if (upper != names[code].at(i))
                    break;
                ++i;
            }
            if (i == name.size()) {
                Token token;
                token.byte = static_cast<char>(code);
                token.length = pos + 1;
                return token;
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

Token readToken(QByteArrayView text)
{
    Token token;
    // Empty text yields byte 0 with length 1. A backslash at the very end stays a literal
    // backslash.
    token.byte = text.isEmpty() ? '\0' : text.at(0);
    // The order decides ambiguous text: "<" is tried as a number group before "[" as a name, and
    // "\<" or "\[" send the bracket itself.
    if (auto group = readNumberGroup(text)) {
        token = *group;
    } else if (auto mnemonic = readMnemonic(text)) {
        token = *mnemonic;
    } else if (token.byte == '\\' && text.size() >= 2) {
        token.byte = text.at(1);
        token.length = 2;
    }
    return token;
}

Token Next_Token(QByteArray &remaining)
{
    const Token token = readToken(remaining);
    // The cut comes after the token is removed, so of a 300-byte line, 299 bytes remain after a
    // one-character token and are then cut to 255.
    remaining.remove(0, qMin(token.length, remaining.size()));
    if (remaining.size() > 255)
        remaining.truncate(255);
    return token;
}

const QString &sentByteEcho(quint8 byte)
{
    // Built once: echoes go out a byte at a time, and a shared text costs no allocation.
    static const std::array<QString, 256> texts = [] {
        std::array<QString, 256> all;
        for (int b = 0; b < 256; ++b) {
            if (b < 32)
                all[b] = QString::fromLatin1(ControlMnemonics()[b]);
            else if (b > 127) // the blank stands where a sign would go: the echo always had it
                all[b] = QStringLiteral("< ") + QString::number(b) + QLatin1Char('>');
            else
                all[b] = QString(QChar(b));
        }
        return all;
    }();
    return texts[byte];
}

const QString &echoLineBreak()
{
    static const QString text = QStringLiteral("\r\n");
    return text;
}

QByteArray toLatin1Bytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() <= 0xFF) {
            bytes.append(static_cast<char>(c.unicode()));
            continue;
        }
        bytes.append('?');
        // Skipping the low half makes a whole pair yield one '?'. A lone surrogate of either half
        // gives its own '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    return bytes;
}

namespace {

// A byte that was no UTF-8, as FileNames keeps it: the lone surrogate U+DC80 + (byte - 0x80).
std::optional<char> escapedByte(QStringView text, qsizetype i)
{
    const char16_t c = text.at(i).unicode();
    // A low surrogate that follows a high one belongs to a pair and is not an escaped byte.
    // Subtracting 0xDC00 from the range 0xDC80 to 0xDCFF gives bytes 0x80 to 0xFF; for example,
    // U+DCE9 gives 0xE9.
    if (c < 0xDC80 || c > 0xDCFF || (i > 0 && text.at(i - 1).isHighSurrogate()))
        return std::nullopt;
    return char(c - 0xDC00);
}

QString characterName(char32_t code)
{
    // Padded to at least four digits: 0x7 gives "0007", and 0x1F600 keeps all five.
    const QString hex = QString::number(code, 16).toUpper().rightJustified(4, u'0');
    // A character that does not show (a control, a mark of direction, a lone surrogate) is
    // named by its code alone.
    if (QChar::isPrint(code) && !QChar::isSurrogate(code) && !QChar::isSpace(code))
        return QStringLiteral("\"%1\" (U+%2)").arg(QString::fromUcs4(&code, 1), hex);
    return QStringLiteral("U+") + hex;
}

} // namespace

CodePageText toCodePage(const QString &text)
{
    CodePageText coded;
    coded.bytes.reserve(text.size());
    qsizetype position = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The count advances once per character, with a surrogate pair as one. In "a😀€", the emoji
        // is at 2 and the euro sign at 3.
        ++position;
        const QChar c = text.at(i);
        if (c.unicode() <= 0xFF) {
            coded.bytes.append(char(c.unicode()));
        } else if (const auto byte = escapedByte(text, i)) {
            coded.bytes.append(*byte);
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            coded.uncarried.append({QChar::surrogateToUcs4(c, text.at(i + 1)), position});
            ++i;
        } else {
            coded.uncarried.append({c.unicode(), position});
        }
    }
    return coded;
}

QString uncarriedText(const QList<UncarriedCharacter> &characters)
{
    constexpr qsizetype Named = 5;
    QStringList names;
    for (qsizetype i = 0; i < characters.size() && i < Named; ++i)
        names.append(QStringLiteral("%1 at character %2")
                         .arg(characterName(characters.at(i).code))
                         .arg(characters.at(i).position));
    if (characters.size() > Named)
        names.append(QStringLiteral("%1 more").arg(characters.size() - Named));
    if (names.size() == 1)
        return names.constFirst();
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString commandLineRefusedMessage(const QList<UncarriedCharacter> &characters)
{
    return QStringLiteral("The command line holds %1, which the code page (Latin-1) cannot "
                          "carry: nothing was sent. Press OK to continue")
        .arg(uncarriedText(characters));
}
