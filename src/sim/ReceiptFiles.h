#pragma once

#include "sim/ReceiptPainter.h"

#include <QDir>

// Writes each receipt the printer prints, up to each cut, as DIR/receipt-NNNN.png.
class ReceiptFiles
{
public:
    ReceiptFiles(const QString &dir, PaperFormat format);

    // Lines as the renderer finishes them; false when a file cannot be written.
    bool add(const QList<ReceiptLine> &lines);
    // Writes what was printed after the last cut, if anything.
    bool finish() { return m_receipt.isEmpty() || write(); }
    QString lastPath() const { return m_path; }

private:
    // A receipt that is never cut is written in parts of this many lines, so that memory
    // stays bounded.
    static constexpr int MaxLines = 2000;

    bool write();

    QDir m_dir;
    ReceiptPainter m_painter;
    QList<ReceiptLine> m_receipt;
    int m_count = 0;
    QString m_path;
};
