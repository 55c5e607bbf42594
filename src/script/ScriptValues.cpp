/*
 * Turns script text into values: numbers rounded to 16 bits, and the date and time as Latin-1 text
 * in the locale's short formats.
 */
#include "script/ScriptValues.h"

#include "terminal/CommandEncoding.h"

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

namespace ScriptValues {

std::optional<qint16> numberValue(QByteArrayView argument)
{
    return roundToInt16(readNumericText(argument));
}

std::optional<qint16> integerValue(QByteArrayView text)
{
    // Spaces and tabs are trimmed from both ends. What remains must scan as exactly one numeric
    // literal, so "" or "12 3" give nullopt.
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isBlank(text.at(from)))
        ++from;
    while (to > from && isBlank(text.at(to - 1)))
        --to;
    const QByteArrayView literal = text.sliced(from, to - from);
    if (literal.isEmpty() || scanNumericLiteral(literal).length != literal.size())
        return std::nullopt;
    return roundToInt16(readNumericText(literal));
}

QByteArray dateText(const QDate &date, const QLocale &locale)
{
    return toLatin1Bytes(locale.toString(date, QLocale::ShortFormat));
}

QByteArray timeText(const QTime &time, const QLocale &locale)
{
    // The separator is whatever the locale's short time format puts between the hour and
    // the minute fields.
    QString separator = QStringLiteral(":");
    // For "HH.mm" the separator is "."; for "H'h'mm" it is "'h'" with its quotes removed, that is
    // "h".
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    qsizetype hour = 0;
    while (hour < format.size() && format.at(hour) != u'h' && format.at(hour) != u'H')
        ++hour;
    if (hour < format.size()) {
        qsizetype from = hour;
        while (from < format.size() && (format.at(from) == u'h' || format.at(from) == u'H'))
            ++from;
        const qsizetype minute = format.indexOf(u'm', from);
        // When no 'm' follows the hour, or it comes straight after it as in "Hmm", the ":" is
        // kept.
        if (minute > from)
            separator = format.mid(from, minute - from).remove(u'\'');
    }
    // The hour is always 24-hour and padded to two digits: 9:05 PM gives "21:05", even under an
    // AM/PM format.
    const QString text = QStringLiteral("%1%2%3")
                             .arg(time.hour(), 2, 10, QLatin1Char('0'))
                             .arg(separator)
                             .arg(time.minute(), 2, 10, QLatin1Char('0'));
    return toLatin1Bytes(text);
}

} // namespace ScriptValues
