#pragma once

#include "link/LineSettings.h"

#include <QString>

#include <optional>

// The program-wide line settings and the mode text built from them when the port opens.
struct PortSettings
{
    QString IOPort = QStringLiteral("None");
    qint32 BaudRate = 19200;
    Line::Parity Parity = Line::Parity::None;
    Line::DataBits Bits = Line::DataBits::Eight;
    Line::StopBits StopBits = Line::StopBits::One;
    Line::Flow Flow = Line::Flow::Hardware;

    QString ModeString() const;

    // A line setting as its text, in the store and the mode string.
    QString text(Line::Setting setting) const;
    // Sets a line setting from its text; false, and nothing changed, when the setting does
    // not allow it (with offeredOnly: when nothing offers it).
    bool setText(Line::Setting setting, const QString &text, bool offeredOnly = false);
};

// A mode text ("baud=19200 parity=N data=8 stop=1") read back into line values.
struct LineMode
{
    qint32 baud = 19200;
    char parity = 'N'; // N, E, O, M or S
    int dataBits = 8;
    int stopBits = 1;
};

// Reads the keywords it knows and keeps the defaults for the rest; nullopt when a value
// is present but unusable (a rate that is not a number, parity "X", 9 data bits, ...).
std::optional<LineMode> parseModeString(const QString &mode);
