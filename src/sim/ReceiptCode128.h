#pragma once

#include "sim/ReceiptLine.h"

// CODE128 as a receipt printer takes it: the host picks the code sets itself ("{A", "{B",
// "{C", with the digits of set C sent as byte values 0 to 99), shifts ("{S"), function
// characters ("{1" to "{4") and "{{" for a brace; the symbol keeps exactly those choices.
class ReceiptCode128
{
public:
    struct Symbol
    {
        QList<int> values; // start, data, check and stop characters
        QByteArray readable;
        QString error; // why the printer refuses the data; empty when it takes it
    };

    static Symbol encode(const QByteArray &data);
    // The modules of the symbol's values, bars and spaces, one dot each.
    static RasterImage modules(const QList<int> &values);
};
