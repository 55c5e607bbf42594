#pragma once

#include <QByteArray>
#include <QString>

// The commands of a receipt printer as bytes: how long each is, and its name.
class ReceiptCommands
{
public:
    static constexpr quint8 DLE = 0x10;
    static constexpr quint8 ESC = 0x1B;
    static constexpr quint8 FS = 0x1C;
    static constexpr quint8 GS = 0x1D;

    // The length of the command that starts at p (with DLE, ESC, FS or GS), or minus the
    // bytes it needs when fewer than that are available.
    static qsizetype length(const char *p, qsizetype available);
    // "ESC a", "GS ( L", "ESC <07>": a command head as the help document writes it.
    static QString name(const QByteArray &head);
};
