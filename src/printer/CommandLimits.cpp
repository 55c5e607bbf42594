/*
 * Maps a receipt command to the most data it may carry, where its data begin, and whether it comes
 * in several parts. The image operations and the StoredImages rule get the image limit; all others
 * get the general limit.
 */
#include "printer/CommandLimits.h"

using Rule = ReceiptCommands::Rule;
using Op = ReceiptCommands::Op;

qint64 CommandLimits::dataLimit(const ReceiptCommands::Command &command)
{
    switch (command.op) {
    case Op::RasterImage:
    case Op::ColumnImage:
    case Op::Graphics:
    case Op::DefineImage:
        return ImageLimit;
    default:
        return command.rule == Rule::StoredImages ? ImageLimit : DataLimit;
    }
}

// Counted data start 2 bytes after command.size and Counted4 data 4 bytes after; every other rule
// starts its data at command.size.
qsizetype CommandLimits::dataStart(const ReceiptCommands::Command &command)
{
    switch (command.rule) {
    case Rule::Counted:
        return command.size + 2;
    case Rule::Counted4:
        return command.size + 4;
    default:
        return command.size;
    }
}

bool CommandLimits::hasParts(const ReceiptCommands::Command &command)
{
    return command.rule == Rule::StoredImages || command.rule == Rule::UserCharacters;
}
