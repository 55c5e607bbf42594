#pragma once

#include "printer/ReceiptCommands.h"

// Small helpers the receipt renderer's source files share.
namespace ReceiptRendering {

using Op = ReceiptCommands::Op;

constexpr quint8 DLE = ReceiptCommands::DLE;
constexpr quint8 ESC = ReceiptCommands::ESC;
constexpr quint8 FS = ReceiptCommands::FS;
constexpr quint8 GS = ReceiptCommands::GS;

// Characters: every byte from 20 up but DEL; bytes 80 to FF through the code page.
inline bool isPrintable(quint8 b)
{
    return b >= 0x20 && b != 0x7F;
}

using ReceiptBytes::u;

// 0 or '0' is 0, 1 or '1' is 1, ...: the printer takes either form of these arguments.
inline int digitArgument(int n)
{
    return n >= '0' && n <= '9' ? n - '0' : n;
}

} // namespace ReceiptRendering
