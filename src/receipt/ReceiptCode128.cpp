/*
 * Turns CODE128 data in the printer's escaped form into symbol character values, and those values
 * into a one-dot-high row of modules. withCodeSets writes plain text in that escaped form. encode
 * checks it and adds the start, check and stop characters. modules lays each value's bar and space
 * widths side by side. encode stops at the first byte it cannot place and returns an empty symbol
 * with a reason.
 */
#include "receipt/ReceiptCode128.h"

#include <array>
#include <cctype>

namespace {

// The widths of each symbol character's bars and spaces, a bar first; the stop character
// (106) has a seventh element, its final bar.
constexpr std::array<const char *, 107> Patterns = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// The start characters are StartA plus the set: 103 for A, 104 for B, 105 for C.
enum Value {
    Fnc3 = 96,
    Fnc2 = 97,
    Shift = 98,
    CodeC = 99,
    CodeB = 100, // FNC4 in set B
    CodeA = 101, // FNC4 in set A
    Fnc1 = 102,
    StartA = 103,
    Stop = 106,
};

// The value of byte b in set A (0) or B (1), or -1 when the set has no such character.
int valueIn(int set, quint8 b)
{
    // Set A puts controls 0 to 31 at 64 to 95 and bytes 32 to 95 at 0 to 63. Set B maps 32 to 127
    // onto 0 to 95. So 'A' (65) is 33 in both sets, and NUL exists only in A.
    if (set == 0)
        return b < 32 ? b + 64 : b < 96 ? b - 32 : -1;
    return b >= 32 && b < 128 ? b - 32 : -1;
}

QString setName(int set)
{
    return QString(QLatin1Char(char('A' + set)));
}

} // namespace

ReceiptCode128::Symbol ReceiptCode128::encode(const QByteArray &data)
{
    Symbol s;
    // Each refusal clears what was built so far, so a caller gets values and readable text only
    // for a symbol the printer takes.
    const auto refuse = [&s](const QString &error) {
        s.values.clear();
        s.readable.clear();
        s.error = error;
        return s;
    };
    if (data.size() < 2 || data.at(0) != '{' || data.at(1) < 'A' || data.at(1) > 'C')
        return refuse(QStringLiteral("must start with a code set ({A, {B or {C)"));
    int set = data.at(1) - 'A';
    s.values.append(StartA + set);
    for (qsizetype i = 2; i < data.size(); ++i) {
        const quint8 b = quint8(data.at(i));
        if (b == '{') {
            if (i + 1 == data.size())
                return refuse(QStringLiteral("ends in a lone {"));
            const char c = data.at(++i);
            if (c >= 'A' && c <= 'C') {
                const int next = c - 'A';
                // Selecting the set in use changes nothing; in set A and B the code of
                // that set would be FNC4.
                if (next != set)
                    s.values.append(next == 0 ? CodeA : next == 1 ? CodeB : CodeC);
                set = next;
            } else if (c == '1') {
                s.values.append(Fnc1);
            } else if (set == 2) {
                return refuse(QStringLiteral("has {%1 in code set C").arg(QLatin1Char(c)));
            } else if (c == '2' || c == '3') {
                s.values.append(c == '2' ? Fnc2 : Fnc3);
            } else if (c == '4') {
                s.values.append(set == 0 ? CodeA : CodeB);
            } else if (c == 'S') {
                if (++i == data.size())
                    return refuse(QStringLiteral("ends in a shift"));
                const quint8 shifted = quint8(data.at(i));
                const int v = valueIn(1 - set, shifted);
                if (v < 0)
                    return refuse(QStringLiteral("shifts to a character of neither set"));
                s.values << Shift << v;
                s.readable += char(shifted);
            } else if (c == '{' && set == 1) {
                s.values.append(valueIn(1, '{'));
                s.readable += '{';
            } else {
                return refuse(QStringLiteral("has {%1 in code set %2")
                                  .arg(QString(QLatin1Char(c)), setName(set)));
            }
            continue;
        }
        // In set C each byte is already a digit pair: byte 7 adds value 7 and "07" to the readable
        // text.
        if (set == 2) {
            if (b > 99)
                return refuse(QStringLiteral("has byte %1 in code set C (0 to 99)").arg(b));
            s.values.append(b);
            s.readable += QByteArray::number(b).rightJustified(2, '0');
            continue;
        }
        const int v = valueIn(set, b);
        if (v < 0)
            return refuse(
                QStringLiteral("has byte %1, not in code set %2").arg(b).arg(setName(set)));
        s.values.append(v);
        s.readable += b >= 32 && b < 127 ? char(b) : ' ';
    }
    // Code set changes and function characters alone carry no data: such a symbol would
    // print bars that read as nothing, under an empty line of text.
    if (s.readable.isEmpty())
        return refuse(QStringLiteral("has no characters"));
    // The check is a weighted sum modulo 103: the start counts once, each later value times its
    // position. For "{BAB": 104 + 1·33 + 2·34 = 205, and 205 % 103 = 102, giving 104, 33, 34, 102,
    // 106.
    int check = s.values.constFirst();
    for (qsizetype i = 1; i < s.values.size(); ++i)
        check += int(i) * s.values.at(i);
    s.values << check % 103 << Stop;
    return s;
}

QByteArray ReceiptCode128::withCodeSets(const QByteArray &text, bool gs1)
{
    QByteArray out;
    int set = -1;
    // A set code is written only when the set changes. With gs1, the first selection is followed
    // by FNC1, so the symbol begins with it.
    const auto select = [&](int next) {
        if (set != next)
            out += '{' + QByteArray(1, char('A' + next)) + (set < 0 && gs1 ? "{1" : "");
        set = next;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (text.at(i) == '{' && i + 1 < n && text.at(i + 1) == '1') {
            select(set < 0 ? 1 : set);
            out += "{1";
            i += 2;
            continue;
        }
        qsizetype run = 0;
        while (i + run < n && std::isdigit(quint8(text.at(i + run))))
            ++run;
        // Digits go to set C when there are four or more, when already in C with at least two, or
        // when an even run of two or more ends the text. For example, "12345" becomes "{B1", then
        // "{C" with bytes 23 and 45.
        if (run >= 4 || (set == 2 && run >= 2) || (run >= 2 && run % 2 == 0 && i + run == n)) {
            // An odd run starts with one digit in set A or B, the rest go in pairs.
            if (run % 2) {
                select(set == 0 ? 0 : 1);
                out += text.at(i++);
                --run;
            }
            select(2);
            for (; run > 0; run -= 2, i += 2)
                out += char((text.at(i) - '0') * 10 + text.at(i + 1) - '0');
            continue;
        }
        const quint8 b = quint8(text.at(i++));
        // Controls force set A, and once in A, bytes below 96 stay there; everything else uses B.
        // Bytes from 128 up pass through unchanged, and encode() refuses them.
        select(b < 32 || (set == 0 && b < 96) ? 0 : 1);
        out += b == '{' ? QByteArray("{{") : QByteArray(1, char(b));
    }
    // Empty text still selects B, which encode() refuses as having no characters.
    if (set < 0)
        select(1);
    return out;
}

RasterImage ReceiptCode128::modules(const QList<int> &values)
{
    // The first pass sums the widths to size the row: 11 modules per character and 13 for the
    // stop. The "{BAB" symbol is therefore 4·11 + 13 = 57 modules wide.
    RasterImage image;
    for (const int v : values) {
        for (const char *w = Patterns.at(v); *w; ++w)
            image.width += *w - '0';
    }
    image.height = 1;
    image.bits = QByteArray(image.bytesPerRow(), '\0');
    int x = 0;
    for (const int v : values) {
        bool bar = true;
        // Widths alternate bar, space, bar, starting with a bar. Only bar modules are set; spaces
        // stay zero from the initial fill.
        for (const char *w = Patterns.at(v); *w; ++w, bar = !bar) {
            for (int k = 0; k < *w - '0'; ++k, ++x) {
                if (bar)
                    image.setPixel(x, 0);
            }
        }
    }
    return image;
}
