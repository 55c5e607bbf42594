#pragma once

#include "receipt/ReceiptLine.h"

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
    // The code sets chosen for plain text as a printer does for its automatic CODE128 and
    // GS1-128 (where "{1" is FNC1 and the symbol starts with one): set C for runs of four
    // digits or more, A for control characters, B for the rest. The result is encode()'s form.
    static QByteArray withCodeSets(const QByteArray &text, bool gs1);
    // The modules of the symbol's values, bars and spaces, one dot each.
    static RasterImage modules(const QList<int> &values);
};
