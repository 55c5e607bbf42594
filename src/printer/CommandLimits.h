#pragma once

#include "printer/ReceiptCommands.h"

// How much of a printer's memory a command may claim: the data after its parameters (an
// image's bytes, a graphics block, a set of user characters) may be at most as large as the
// printer has room for. A command that claims more is refused whole.
class CommandLimits
{
public:
    // An image: GS v 0, ESC *, GS ( L, GS 8 L, GS *; and FS q's images all together.
    static constexpr qint64 ImageLimit = 256 * 1024;
    // The data of any other command (ESC & and the counted commands such as GS ( k).
    static constexpr qint64 DataLimit = 64 * 1024;

    // The most data bytes the command may carry.
    static qint64 dataLimit(const ReceiptCommands::Command &command);
    // Where the command's data begin: the bytes before them are its head and parameters.
    static qsizetype dataStart(const ReceiptCommands::Command &command);
    // A command of several parts (FS q, ESC &), each with its own header: its whole length
    // shows only once each part's header has come.
    static bool hasParts(const ReceiptCommands::Command &command);
};
