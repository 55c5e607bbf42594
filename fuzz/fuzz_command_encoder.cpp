// The command-line encoder: Next_Token over a whole line, as Send Command reads it.

#include "FuzzCheck.h"

#include "terminal/CommandEncoding.h"

namespace {

struct Encoded
{
    QByteArray bytes;
    int outOfRange = 0;
};

Encoded encode(QByteArray remaining)
{
    Encoded out;
    out.bytes.reserve(qMin<qsizetype>(remaining.size(), 256));
    bool first = true;
    while (!remaining.isEmpty()) {
        const qsizetype before = remaining.size();
        const Token token = Next_Token(remaining);
        // A token is a byte, a backslash pair, a bracketed name or a number group: one to six
        // characters, never more than there were.
        FUZZ_CHECK(token.length >= 1 && token.length <= 6);
        FUZZ_CHECK(token.length <= before);
        FUZZ_CHECK(remaining.size() <= 255);
        FUZZ_CHECK(first || remaining.size() == before - token.length);
        FUZZ_CHECK(!token.outOfRange || token.byte == 0);
        first = false;
        out.outOfRange += token.outOfRange ? 1 : 0;
        out.bytes.append(token.outOfRange ? '\0' : token.byte);
    }
    return out;
}

bool isSpecial(char c)
{
    return c == '<' || c == '[' || c == '\\';
}

// A text that encodes to the given bytes: plain characters as themselves, every other byte
// as a number group, alternating decimal and hexadecimal forms.
QByteArray escaped(const QByteArray &bytes)
{
    static const char digits[] = "0123456789abcdef";
    QByteArray text;
    text.reserve(bytes.size() * 6);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<quint8>(bytes.at(i));
        if (b >= 32 && b < 127 && !isSpecial(char(b))) {
            text.append(char(b));
            continue;
        }
        text.append('<');
        if (i % 2 == 0) {
            if (b >= 100)
                text.append(digits[b / 100]);
            if (b >= 10)
                text.append(digits[b / 10 % 10]);
            text.append(digits[b % 10]);
        } else {
            text.append('x').append(digits[b / 16]).append(digits[b % 16]);
        }
        text.append('>');
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray line = fuzzBytes(data, size);
    const Encoded out = encode(line);

    // One byte per token: never more bytes than characters, and the first token plus the
    // 255 characters kept after it bound the whole line.
    FUZZ_CHECK(out.bytes.size() <= line.size());
    FUZZ_CHECK(out.bytes.size() <= 256);

    // A line without escapes is sent as typed.
    if (!line.contains('<') && !line.contains('[') && !line.contains('\\'))
        FUZZ_CHECK(out.bytes == line.left(256));

    // Whatever the line sent, its escaped form sends the same bytes again.
    const QByteArray again = escaped(out.bytes);
    if (again.size() <= 256) {
        const Encoded round = encode(again);
        FUZZ_CHECK(round.outOfRange == 0);
        FUZZ_CHECK(round.bytes == out.bytes);
    }
    return 0;
}
