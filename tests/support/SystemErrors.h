#pragma once

#include <QString>

#include <cstring>

// The system's own text for an error number, in the language the suite runs in: the
// programs show the system's text, so a test that expects it holds in any locale.
inline QString systemError(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}
