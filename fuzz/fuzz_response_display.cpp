// The response display: a printer's answer rendered in each display mode, and the status
// message decoded from its first two bytes. Pure byte functions, no port and no event pass.

#include "FuzzCheck.h"

#include "terminal/CommandEncoding.h"
#include "terminal/ResponseDisplay.h"
#include "terminal/Terminal.h"

#include <optional>

namespace {

// The texts of the bytes one at a time, joined: the start of the whole answer's text.
QString byteByByte(const QByteArray &answer, DisplayMode mode)
{
    QString text;
    for (const char b : answer)
        text += receivedByteText(static_cast<quint8>(b), mode);
    return text;
}

// The bytes a text of number groups ("<27>", or "<1B>" in base 16) stands for; a text that
// is anything else gives nullopt.
std::optional<QByteArray> groupValues(const QString &text, int base)
{
    QByteArray bytes;
    bytes.reserve(text.size() / 3);
    const auto *c = reinterpret_cast<const char16_t *>(text.utf16());
    const char16_t *const end = c + text.size();
    while (c < end) {
        if (*c++ != u'<')
            return std::nullopt;
        int value = 0;
        int digits = 0;
        for (; c < end && *c != u'>'; ++c, ++digits) {
            const int v = (*c >= u'0' && *c <= u'9')   ? *c - u'0'
                          : (*c >= u'A' && *c <= u'F') ? *c - u'A' + 10
                                                       : 99;
            if (v >= base)
                return std::nullopt;
            value = value * base + v;
        }
        if (c++ == end || digits == 0 || digits > 3 || value > 255)
            return std::nullopt;
        bytes.append(char(value));
    }
    return bytes;
}

// The bytes a text sends when it is typed as a command line.
QByteArray typedBack(const QString &text)
{
    QByteArray remaining = text.toLatin1();
    QByteArray bytes;
    while (!remaining.isEmpty()) {
        const Token token = Next_Token(remaining);
        FUZZ_CHECK(!token.outOfRange);
        bytes.append(token.byte);
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray answer = fuzzBytes(data, size);

    // Dec and Hex mode show one number group per byte, and nothing else.
    const QString dec = receivedText(answer, DisplayMode::Dec);
    FUZZ_CHECK(groupValues(dec, 10) == answer);
    const QString hex = receivedText(answer, DisplayMode::Hex);
    FUZZ_CHECK(groupValues(hex, 16) == answer);
    // What Dec mode shows of the first bytes, typed as a command, sends them again; Hex mode
    // the same with an "x" in each group.
    const QByteArray head = answer.left(8);
    FUZZ_CHECK(typedBack(receivedText(head, DisplayMode::Dec)) == head);
    FUZZ_CHECK(typedBack(receivedText(head, DisplayMode::Hex).replace(u'<', QLatin1String("<x"))) ==
               head);

    // Normal mode shows plain ASCII: control bytes by name, bytes above 127 by value, a line
    // feed as a line break and a carriage return as nothing.
    const QString normal = receivedText(answer, DisplayMode::Normal);
    FUZZ_CHECK(normal.startsWith(byteByByte(head, DisplayMode::Normal)));
    qsizetype lineFeeds = 0;
    for (const char b : answer)
        lineFeeds += b == '\n' ? 1 : 0;
    for (qsizetype i = 0; i < normal.size(); ++i) {
        const char16_t c = normal.at(i).unicode();
        FUZZ_CHECK(c <= 127);
        if (c == u'\r')
            FUZZ_CHECK(i + 1 < normal.size() && normal.at(i + 1) == u'\n');
        if (c == u'\n')
            FUZZ_CHECK(i > 0 && normal.at(i - 1) == u'\r');
        FUZZ_CHECK(c >= 32 || c == u'\r' || c == u'\n');
    }
    FUZZ_CHECK(normal.count(QLatin1String("\r\n")) == lineFeeds);

    // The status message is judged on the first two bytes only, and only an ACK or a NAK
    // starts one.
    const QString message = statusMessage(answer);
    FUZZ_CHECK(message == statusMessage(QByteArrayView(answer).first(qMin<qsizetype>(2, size))));
    if (!message.isEmpty()) {
        const auto kind = static_cast<quint8>(answer.at(0));
        FUZZ_CHECK(kind == 0x06 || kind == 0x15);
        FUZZ_CHECK(message.startsWith(QLatin1String("**")) &&
                   message.endsWith(QLatin1String("**")));
    }
    return 0;
}
