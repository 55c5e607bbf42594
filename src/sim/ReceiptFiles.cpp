/*
 * Gathers rendered lines into one receipt and has the painter save it as a numbered PNG at each
 * cut, or after every MaxLines lines.
 */
#include "sim/ReceiptFiles.h"

ReceiptFiles::ReceiptFiles(const QString &dir, PaperFormat format)
    : m_dir(dir)
    , m_painter(format)
{
}

bool ReceiptFiles::add(const QList<ReceiptLine> &lines)
{
    for (const ReceiptLine &line : lines) {
        m_receipt.append(line);
        if (line.kind == ReceiptLine::Kind::Cut || m_receipt.size() >= MaxLines) {
            if (!write())
                return false;
        }
    }
    return true;
}

bool ReceiptFiles::write()
{
    // The count rises before naming, so the first file is receipt-0001.png; a failed save still
    // uses its number, and its lines are cleared too.
    m_path =
        m_dir.filePath(QStringLiteral("receipt-%1.png").arg(++m_count, 4, 10, QLatin1Char('0')));
    const bool written = m_painter.savePng(m_receipt, m_path);
    m_receipt.clear();
    return written;
}
