#pragma once

#include "printer/ReceiptCommands.h"

#include <QByteArray>
#include <QByteArrayView>

// The rest of a command the printer refused, stepped over without being kept, so that the
// bytes after it are read as the commands they are. A command whose head gives its length is
// a count of bytes; one of several parts (FS q, ESC &) is followed part by part, each part's
// header read as it comes.
class RefusedCommand
{
public:
    // A command of this total length, of which `read` bytes have come.
    void skipLength(qint64 total, qsizetype read);
    // A command of several parts, from the bytes that have come (its head at least).
    void skipParts(const ReceiptCommands::Command &command, QByteArrayView read);
    // Nothing more to step over: a new host does not owe the rest of the last one's command.
    void clear();
    bool active() const { return m_remaining > 0 || m_partsLeft > 0 || !m_header.isEmpty(); }
    // How many of these bytes belong to the refused command.
    qsizetype take(QByteArrayView bytes);

private:
    void partHeaderRead();

    qint64 m_remaining = 0; // data bytes of the current part still to come
    int m_partsLeft = 0;    // parts whose header has not come yet
    bool m_storedImages = false;
    int m_rowBytes = 0;  // ESC &: the bytes of each column of a character
    QByteArray m_header; // the header of the next part, as far as it has come
};
