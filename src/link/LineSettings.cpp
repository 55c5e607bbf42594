/*
 * Keeps one constant table of the allowed line-setting values, each with its stored text and, for
 * offered values, its option button and caption. Lookups scan the table in order and return the
 * first matching row. Rates are the exception: any digit string from 1 to MaxBaudRate is taken,
 * and a rate is written back as its decimal number.
 */
#include "link/LineSettings.h"

#include <array>

namespace Line {

namespace {

using S = Setting;

// Rows without a control (Mark and Space parity, 5 and 6 data bits) are only read back. choiceOf
// never finds them, and valueOf skips them when offeredOnly is set.
constexpr std::array<Choice, 21> table{{
    {S::BaudRate, 4800, "4800", "Baud48", "4800"},
    {S::BaudRate, 9600, "9600", "Baud96", "9600"},
    {S::BaudRate, 19200, "19200", "Baud192", "19200"},
    {S::BaudRate, 38400, "38400", "Baud384", "38400"},
    {S::BaudRate, 57600, "57600", "Baud576", "57600"},
    {S::BaudRate, 115200, "115200", "Baud24", "115200"},
    {S::BaudRate, 230400, "230400", "Baud230", "230400"},
    {S::Parity, 'N', "N", "NoParity", "None"},
    {S::Parity, 'O', "O", "OddParity", "Odd"},
    {S::Parity, 'E', "E", "EvenParity", "Even"},
    {S::Parity, 'M', "M", nullptr, nullptr},
    {S::Parity, 'S', "S", nullptr, nullptr},
    {S::Bits, 5, "5", nullptr, nullptr},
    {S::Bits, 6, "6", nullptr, nullptr},
    {S::Bits, 7, "7", "Data7", "7"},
    {S::Bits, 8, "8", "Data8", "8"},
    {S::StopBits, 1, "1", "Stop1", "1"},
    {S::StopBits, 2, "2", "Stop2", "2"},
    {S::Flow, 0, "0", "NoFlow", "None"},
    {S::Flow, 1, "1", "XonFlow", "Xon/Xoff"},
    {S::Flow, 2, "2", "Hardware", "Hardware"},
}};

// Digits only: a sign, a blank or a suffix would reach the mode string and spoil it.
std::optional<int> rateOf(const QString &text)
{
    // The nine-digit limit is checked before the loop, so the sum stays below 10^9 and cannot
    // overflow. The range check then does the rest, e.g. "115200" gives 115200 and "0" is refused.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    qint64 rate = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        rate = rate * 10 + (c.unicode() - u'0');
    }
    if (rate < 1 || rate > MaxBaudRate)
        return std::nullopt;
    return int(rate);
}

} // namespace

std::span<const Choice> choices()
{
    return table;
}

const Choice *choiceOf(QStringView control)
{
    for (const Choice &c : table) {
        if (c.control && control == QLatin1StringView(c.control))
            return &c;
    }
    return nullptr;
}

std::optional<int> valueOf(Setting setting, const QString &text, bool offeredOnly)
{
    // Rates bypass the table, so a rate no row lists, such as 250000, is still taken, and
    // offeredOnly has no effect on it.
    if (setting == Setting::BaudRate)
        return rateOf(text);
    for (const Choice &c : table) {
        if (c.setting == setting && text == QLatin1StringView(c.text) &&
            (c.control || !offeredOnly))
            return c.value;
    }
    return std::nullopt;
}

QString textOf(Setting setting, int value)
{
    if (setting == Setting::BaudRate)
        return QString::number(value);
    for (const Choice &c : table) {
        if (c.setting == setting && c.value == value)
            return QLatin1StringView(c.text);
    }
    // A value with no row still gets its digits, e.g. Bits 9 gives "9" rather than an empty text.
    return QString::number(value);
}

} // namespace Line
