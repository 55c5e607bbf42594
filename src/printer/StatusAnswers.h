#pragma once

#include <QByteArray>
#include <QString>

// The bytes a receipt printer answers its status and identity commands with, worked out
// from its condition. Every status byte carries the fixed bits its command defines, which is
// how a host tells the answers apart when several arrive together: bit 4 set and bits 0 and 7
// clear in the first byte of an automatic status block, bits 1 and 4 set and bit 7 clear in
// a real-time status byte, bits 4 and 7 clear in the others.
class StatusAnswers
{
public:
    struct Condition
    {
        bool coverOpen = false;
        bool paperLow = false;
        bool paperOut = false;
        // A drawer's switch holds the connector's sensor pin (pin 3) high while the drawer is
        // shut; an open drawer lets it fall low, as point-of-sale software reads it.
        bool drawerOpen = false;
    };

    // DLE EOT n: 1 printer, 2 cause of going offline, 3 errors, 4 paper sensors. One byte;
    // empty for another n.
    static QByteArray realTime(const Condition &condition, int n);
    // GS r n: 1 or 49 paper sensors, 2 or 50 the drawer connector. One byte; empty for
    // another n.
    static QByteArray transmitted(const Condition &condition, int n);
    // The four bytes GS a asks to be sent at once and at each change.
    static QByteArray automatic(const Condition &condition);
    // Whether a change from one automatic block to another (four bytes each) is one that GS a n
    // asked to hear of: bit 0 of n the drawer, bit 1 going offline or online, bit 2 errors, bit 3
    // paper.
    static bool automaticChangeReported(const QByteArray &before, const QByteArray &after, int n);
    // GS I n: 1 or 49 model, 2 or 50 type, 3 or 51 firmware, one byte each; 65 firmware,
    // 66 maker, 67 model and 68 serial number as texts, "_" then the text then NUL. Empty
    // for another n.
    static QByteArray printerId(const QString &model, int n);
};
