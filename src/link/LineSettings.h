#pragma once

#include <QString>

#include <optional>
#include <span>

// The values a line setting may take: one table gives each its text (in the settings
// store and the mode string) and the option button that offers it, for the settings
// dialog, the command line and the store alike.
namespace Line {

enum class Parity : char { None = 'N', Even = 'E', Odd = 'O', Mark = 'M', Space = 'S' };
enum class DataBits { Five = 5, Six = 6, Seven = 7, Eight = 8 };
enum class StopBits { One = 1, Two = 2 };
enum class Flow : qint16 { None = 0, XonXoff = 1, Hardware = 2 };

enum class Setting { BaudRate, Parity, Bits, StopBits, Flow };

// One allowed value. A value without a control is only read back (from a settings file
// another program wrote, or a mode string); nothing offers it.
struct Choice
{
    Setting setting;
    int value; // the rate, the parity letter, the number of bits, the flow mode
    const char *text;
    const char *control; // the dialog's option button
    const char *caption; // that button's caption
};

// Any rate from 1 to this, in digits, is taken: the device refuses what it cannot do.
constexpr qint64 MaxBaudRate = 100000000;

std::span<const Choice> choices();
// The row of the option button of that name; null for none.
const Choice *choiceOf(QStringView control);
// The value a text stands for; nullopt when the setting does not allow it. With
// offeredOnly, only what the dialog and the command line offer (for a rate, any rate).
std::optional<int> valueOf(Setting setting, const QString &text, bool offeredOnly = false);
// The text of an allowed value.
QString textOf(Setting setting, int value);

} // namespace Line
