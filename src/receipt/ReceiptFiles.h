#pragma once

#include "receipt/ReceiptBitmap.h"
#include "receipt/ReceiptPng.h"

#include <QDir>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Writes each receipt the printer prints, up to each cut, as DIR/receipt-NNNN.png. Receipts
// are drawn and written by a thread of its own, so that printing waits for a file only when
// several receipts are already waiting. The files are 1-bit images, black ink on white
// paper (the paper is black and white), drawn 1-bit from the start and compressed fast.
class ReceiptFiles
{
public:
    ReceiptFiles(const QString &dir, PaperFormat format);
    // Writes every receipt handed over before it returns.
    ~ReceiptFiles();
    ReceiptFiles(const ReceiptFiles &) = delete;
    ReceiptFiles &operator=(const ReceiptFiles &) = delete;

    // Lines as the renderer finishes them; false once a file could not be written.
    bool add(const QList<ReceiptLine> &lines);
    // Writes what was printed after the last cut, if anything, and waits for every file;
    // false when one could not be written.
    bool finish();
    // The file that could not be written, or the last one handed over.
    QString lastPath() const;

    // A drawn receipt as its file holds it: on white, each pixel black or white by its
    // grey level.
    static QImage fileImage(const QImage &receipt);

private:
    // A receipt that is never cut is written in parts of this many lines, so that memory
    // stays bounded.
    static constexpr int MaxLines = 2000;
    // Receipts waiting for the writer at most; the printer waits for room beyond.
    static constexpr size_t MaxWaiting = 4;

    struct Job
    {
        QList<ReceiptLine> lines;
        QString path;
    };

    bool handOver();
    void writeAll();
    bool write(const Job &job);

    QDir m_dir;
    // Used by the writer thread alone.
    ReceiptBitmap m_bitmap;
    ReceiptPng m_png;
    QList<ReceiptLine> m_receipt;
    int m_count = 0;
    QString m_path;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_waiting;
    bool m_writing = false;
    bool m_stopping = false;
    QString m_failedPath;
    std::thread m_writer;
};
