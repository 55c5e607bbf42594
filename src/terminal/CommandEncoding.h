#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// The command escape syntax: <27> and <x1B> give a byte by value, [ESC] names a control
// byte, a backslash takes the next character literally, anything else stands for itself.

// "[NUL]" to "[US]", the names of the control bytes 0 to 31.
const std::array<QByteArray, 32> &ControlMnemonics();

// The numeric literal at the front of a text without blanks: "&H" hex or "&O" octal
// digits, or a sign, digits with at most one decimal point and an E or D exponent.
struct NumericLiteral
{
    // 16 for "&H", 8 for "&O", 0 for "&" and any other letter, else 10.
    int base = 10;
    // Characters the literal uses, its "&H" or "&O" included; 0 when there is no number.
    qsizetype length = 0;
    // Where the exponent's letter stands; -1 without an exponent.
    qsizetype exponentAt = -1;
};
NumericLiteral scanNumericLiteral(QByteArrayView text);

// A numeric text read the way the printer's tools always have: blanks, tabs and line
// feeds ignored, "&H" hex or "&O" octal digits, or a sign, digits, a decimal point and an
// E or D exponent; reading stops at the first character that cannot continue the number
// and no number at all is 0.
double readNumericText(QByteArrayView text);

// Rounds to the nearest whole number, halves to the even neighbour; nullopt outside the
// 16-bit range (or for a value that is not finite).
std::optional<qint16> roundToInt16(double value);

// One token read from the front of a text.
struct Token
{
    char byte = 0;
    // Characters of the text the token used.
    qsizetype length = 1;
    // A number group whose value is not a byte: the caller tells the operator and sends 0.
    bool outOfRange = false;
};

// A number group at the front ("<" then up to four characters then ">"), or nullopt when
// the "<" starts none.
std::optional<Token> readNumberGroup(QByteArrayView text);
// A bracketed control-byte name at the front, or nullopt when the "[" names none.
std::optional<Token> readMnemonic(QByteArrayView text);

// One token at the front of a text: a number group, a control-byte name, a backslash and
// the character after it, or else the first character as it stands.
Token readToken(QByteArrayView text);

// Reads one token from the front of a non-empty text, removes it and cuts what remains to
// at most 255 characters.
Token Next_Token(QByteArray &remaining);

// The message for a number group that is not a byte.
inline QString valueTooLargeMessage()
{
    return QStringLiteral("Value is greater than 255. Press OK to continue");
}

// How a sent byte is echoed in the transcript: a control byte by its name, a byte above
// 127 as "<", a blank, its value and ">" (< 200>), any other byte as itself.
const QString &sentByteEcho(quint8 byte);
// The line break that the echo of what is sent shows in the transcript.
const QString &echoLineBreak();

// Latin-1: byte n is the character U+00nn; a character outside it (a whole surrogate pair
// included) becomes one "?".
QByteArray toLatin1Bytes(const QString &text);

// A character of a text that the code page (Latin-1) cannot carry, and where it stands.
struct UncarriedCharacter
{
    char32_t code = 0;
    // Counted in characters from 1.
    qsizetype position = 0;
};

// A text as the code page's bytes: a character of Latin-1 is its byte, and a byte that came
// as no UTF-8 (a command-line argument keeps it as FileNames' stand-in) is that byte again.
// Every other character is listed in uncarried, and the bytes are then not to be sent.
struct CodePageText
{
    QByteArray bytes;
    QList<UncarriedCharacter> uncarried;
};
CodePageText toCodePage(const QString &text);

// The characters named for a message: "\"€\" (U+20AC) at character 2", several joined by
// commas and "and", at most five and then how many more.
QString uncarriedText(const QList<UncarriedCharacter> &characters);

// The message for a command line that holds characters the code page cannot carry.
QString commandLineRefusedMessage(const QList<UncarriedCharacter> &characters);
