#include "printer/RefusedCommand.h"

using ReceiptBytes::u;

void RefusedCommand::skipLength(qint64 total, qsizetype read)
{
    clear();
    m_remaining = total - read;
}

void RefusedCommand::skipParts(const ReceiptCommands::Command &command, QByteArrayView read)
{
    clear();
    m_storedImages = command.rule == ReceiptCommands::Rule::StoredImages;
    // FS q n: n images. ESC & y c1 c2: the characters c1 to c2, y bytes to a column.
    if (m_storedImages) {
        m_partsLeft = u(read, 2);
    } else {
        m_rowBytes = u(read, 2);
        m_partsLeft = qMax(0, u(read, 4) - u(read, 3) + 1);
    }
    take(read.sliced(command.size));
}

void RefusedCommand::clear()
{
    m_remaining = 0;
    m_partsLeft = 0;
    m_header.clear();
}

qsizetype RefusedCommand::take(QByteArrayView bytes)
{
    qsizetype used = 0;
    while (used < bytes.size() && active()) {
        if (m_remaining > 0) {
            const qsizetype k = qsizetype(qMin<qint64>(m_remaining, bytes.size() - used));
            m_remaining -= k;
            used += k;
            continue;
        }
        m_header += bytes[used++];
        if (m_header.size() == (m_storedImages ? 4 : 1))
            partHeaderRead();
    }
    return used;
}

void RefusedCommand::partHeaderRead()
{
    // FS q: xL xH yL yH, then x * 8 by y bytes. ESC &: the width x, then x columns.
    const QByteArrayView header(m_header);
    if (m_storedImages)
        m_remaining =
            qint64(u(header, 0) + 256 * u(header, 1)) * (u(header, 2) + 256 * u(header, 3)) * 8;
    else
        m_remaining = qint64(u(header, 0)) * m_rowBytes;
    m_header.clear();
    --m_partsLeft;
}
