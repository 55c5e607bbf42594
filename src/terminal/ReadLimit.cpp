/*
 * Words a read limit for messages; only exactly 1000 ms or one byte takes the singular form.
 */
#include "terminal/ReadLimit.h"

QString ReadLimit::timeText(qint64 ms)
{
    if (ms == 1000)
        return QStringLiteral("1 second");
    // The 'g' format drops trailing zeros, so 500 ms gives "0.5 seconds" and 30000 gives "30
    // seconds".
    return QString::number(double(ms) / 1000.0, 'g', 12) + QStringLiteral(" seconds");
}

QString ReadLimit::bytesText(qint64 bytes)
{
    return bytes == 1 ? QStringLiteral("1 byte")
                      : QString::number(bytes) + QStringLiteral(" bytes");
}
