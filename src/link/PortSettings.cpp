/*
 * Turns the program-wide line settings into text and back through Line::textOf and Line::valueOf,
 * and reads a mode text into a LineMode. ModeString joins the texts of four settings into
 * "baud=... parity=... data=... stop=...". parseModeString reverses it by feeding each keyword's
 * value through setText on a default PortSettings, so both directions check values against the
 * same tables.
 */
#include "link/PortSettings.h"

#include <QStringList>

using Line::Setting;

QString PortSettings::ModeString() const
{
    // Flow is kept in the settings but has no place in the mode text.
    return QStringLiteral("baud=") + text(Setting::BaudRate) + QStringLiteral(" parity=") +
           text(Setting::Parity) + QStringLiteral(" data=") + text(Setting::Bits) +
           QStringLiteral(" stop=") + text(Setting::StopBits);
}

QString PortSettings::text(Setting setting) const
{
    switch (setting) {
    case Setting::BaudRate:
        return Line::textOf(setting, BaudRate);
    case Setting::Parity:
        return Line::textOf(setting, int(Parity));
    case Setting::Bits:
        return Line::textOf(setting, int(Bits));
    case Setting::StopBits:
        return Line::textOf(setting, int(StopBits));
    case Setting::Flow:
        return Line::textOf(setting, int(Flow));
    }
    // Reached only for a value outside the enum's named cases.
    return {};
}

bool PortSettings::setText(Setting setting, const QString &text, bool offeredOnly)
{
    // The text is checked before any field is touched, so a refused text changes nothing.
    const std::optional<int> value = Line::valueOf(setting, text, offeredOnly);
    if (!value)
        return false;
    switch (setting) {
    case Setting::BaudRate:
        BaudRate = *value;
        break;
    case Setting::Parity:
        Parity = Line::Parity(*value);
        break;
    case Setting::Bits:
        Bits = Line::DataBits(*value);
        break;
    case Setting::StopBits:
        StopBits = Line::StopBits(*value);
        break;
    case Setting::Flow:
        Flow = Line::Flow(*value);
        break;
    }
    return true;
}

std::optional<LineMode> parseModeString(const QString &mode)
{
    // The keywords of the mode text, and the setting each carries.
    static constexpr std::pair<const char *, Setting> keywords[] = {
        {"baud", Setting::BaudRate},
        {"parity", Setting::Parity},
        {"data", Setting::Bits},
        {"stop", Setting::StopBits},
    };
    PortSettings line;
    const QStringList words = mode.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        const qsizetype eq = word.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // Keys are matched in any case ("BAUD=9600" works); a word without "=" or with an unknown
        // key is ignored.
        const QString key = word.left(eq).toLower();
        // Parity is read in either letter case.
        const QString value =
            key == QLatin1String("parity") ? word.mid(eq + 1).toUpper() : word.mid(eq + 1);
        for (const auto &[keyword, setting] : keywords) {
            // One unusable value for a known keyword rejects the whole text, for example "data=9";
            // when a keyword repeats, the last value wins.
            if (key == QLatin1String(keyword) && !line.setText(setting, value))
                return std::nullopt;
        }
    }
    // Keywords the text leaves out keep the defaults of PortSettings.
    return LineMode{line.BaudRate, char(line.Parity), int(line.Bits), int(line.StopBits)};
}
