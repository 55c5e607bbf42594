#pragma once

#include <QString>
#include <QtGlobal>

// How long one read of an answer may go on and how many bytes it may take: a printer that
// never falls silent (a flooding line, a device stuck sending) must not hold the terminal for
// ever. The defaults are far above any real answer (a long macro listing is a few kilobytes,
// and at 9600 baud the line carries 28 KiB in 30 seconds).
struct ReadLimit
{
    static constexpr qint64 DefaultMs = 30000;
    static constexpr qint64 DefaultBytes = 1024 * 1024;

    qint64 ms = DefaultMs;
    qint64 bytes = DefaultBytes;

    // "30 seconds", "0.5 seconds", "1 second".
    static QString timeText(qint64 ms);
    // "1048576 bytes", "1 byte".
    static QString bytesText(qint64 bytes);
};
