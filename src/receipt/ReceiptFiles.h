#pragma once

#include "receipt/ReceiptBitmap.h"
#include "receipt/ReceiptPng.h"

#include <QDir>
#include <QFileDevice>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Writes each receipt the printer prints, up to each cut, as DIR/receipt-NNNN.png. Receipts
// are drawn and written by threads of their own, so that printing waits for a file only when
// several receipts are already waiting. The files are 1-bit images, black ink on white
// paper (the paper is black and white), drawn 1-bit from the start and packed by our own
// PNG encoder. Numbering goes on after the highest receipt-NNNN.png already in the folder,
// so that a later run never overwrites an earlier one's receipts.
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
    // The first file that could not be written, or the last one handed over.
    QString lastPath() const;
    // Why the first file that could not be written was not: "cannot write PATH: CAUSE".
    QString errorText() const;
    // The highest number of a receipt-NNNN.png in the folder, 0 when there is none.
    static int highestNumber(const QDir &dir);
    // Writes every byte to the file; empty when it did, else the cause. A write the system
    // cut short (a disk that filled up) is tried on, so that the cause is the system's.
    static QString writeWhole(QFileDevice &file, const QByteArray &bytes);

    // A drawn receipt as its file holds it: on white, each pixel black or white by its
    // grey level.
    static QImage fileImage(const QImage &receipt);

private:
    // A receipt that is never cut is written in parts of this many lines (almost 2 m of
    // paper), so that memory stays bounded: a part is drawn whole, 1.1 MB of picture for
    // each writer.
    static constexpr int MaxLines = 500;
    // Receipts waiting for a writer at most, and their lines at most; the printer waits for
    // room beyond. Enough receipts that a writer still finds one waiting after the printer's
    // thread has been off the cores a while (with 4, writers sat idle and receipts were
    // written 8% slower); the lines keep long receipts to the memory 4 took.
    static constexpr size_t MaxWaiting = 16;
    static constexpr qsizetype MaxWaitingLines = 4 * MaxLines;
    // Writer threads, one a core up to this many: a receipt takes longer to draw and pack
    // than to print, and the writers and the printer share the machine's cores.
    static constexpr unsigned MaxWriters = 4;

    struct Job
    {
        QList<ReceiptLine> lines;
        QString path;
        int number = 0;
    };

    // What one writer thread draws and packs with.
    struct Writer
    {
        explicit Writer(PaperFormat format)
            : bitmap(format)
        {
        }
        ReceiptBitmap bitmap;
        ReceiptPng png;
        std::thread thread;
    };

    bool handOver();
    bool full() const
    {
        return m_waiting.size() >= MaxWaiting || m_waitingLines >= MaxWaitingLines;
    }
    void writeAll(Writer &writer);
    // Empty when written, else what failed and why.
    static QString write(Writer &writer, const Job &job);

    QDir m_dir;
    // Used by the printer's thread alone.
    QList<ReceiptLine> m_receipt;
    int m_count = 0;

    mutable std::mutex m_mutex;
    // Writers wait for a receipt; the printer's thread waits for room, or for every file.
    // Each has its own, so that handing a receipt over wakes one writer and nothing else.
    std::condition_variable m_jobWaiting;
    std::condition_variable m_roomOrDone;
    std::deque<Job> m_waiting;
    qsizetype m_waitingLines = 0;
    QString m_path;
    int m_busy = 0;
    bool m_stopping = false;
    // Of the files that could not be written, the first by number.
    QString m_failedPath;
    QString m_failedError;
    int m_failedNumber = 0;
    std::deque<Writer> m_writers;
};
