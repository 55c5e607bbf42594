#pragma once

#include "printer/ReceiptCommands.h"
#include "receipt/ReceiptCodes.h"
#include "receipt/ReceiptGraphics.h"
#include "receipt/ReceiptLine.h"
#include "receipt/ReceiptText.h"

#include <QSet>

#include <functional>
#include <utility>

// Interprets what reaches a receipt printer's paper (print data and print commands, split
// anywhere) into lines of paper with their attributes, at the paper width of a model.
// Every command is stepped over by its length from the command table; one that is not
// drawn is named once in the trace, as not printed or as answered by the printer.
class ReceiptRenderer
{
public:
    explicit ReceiptRenderer(PaperFormat format = {});

    void feed(const QByteArray &bytes);
    // Lines finished since the last call, oldest first.
    QList<ReceiptLine> takeLines() { return std::exchange(m_lines, {}); }
    // Prints the line being composed, as a line feed would.
    void finishLine();
    // Forgets a command whose bytes have not all come: its rest will not come (the printer
    // dropped it when a new host connected), and the next bytes are not part of it.
    void dropUnfinished()
    {
        m_partial.clear();
        m_needed = 0;
        m_skip = 0;
    }

    const PaperFormat &format() const { return m_format; }
    // Told once for each command that is skipped or refused, the first time it comes.
    void setTrace(std::function<void(const QString &)> trace) { m_trace = std::move(trace); }

    static constexpr int DefaultSpacing = 30;
    static constexpr int CutHeight = 40;

private:
    // Prints text and runs the commands in p; keeps a command not yet whole for later.
    void run(const char *p, qsizetype n);
    void execute(const char *p, qsizetype length);
    bool apply(const ReceiptCommands::Command &command, const char *p, qsizetype length);
    // The handlers of the commands drawn, by job: each does what op does to the receipt and
    // returns false when it is not drawn.
    bool initialise(ReceiptCommands::Op op, const char *p, qsizetype length);
    bool textCommand(ReceiptCommands::Op op, const char *p, qsizetype length);
    bool feedCommand(ReceiptCommands::Op op, const char *p, qsizetype length);
    bool cutCommand(ReceiptCommands::Op op, const char *p, qsizetype length);
    bool barcodeCommand(ReceiptCommands::Op op, const char *p, qsizetype length);
    bool pictureCommand(ReceiptCommands::Op op, const char *p, qsizetype length);
    // Prints text: p[0] is a character byte. Returns how many bytes it took.
    qsizetype text(const char *p, qsizetype n);
    void addText(const QString &text);
    void lineFeed();
    void blank(int dots);
    void cut(bool partial);
    bool place(const PictureOutcome &outcome);
    void rasterImage(const char *p, qsizetype length);
    void bitImage(const char *p, qsizetype length);
    int takeBitImages(ReceiptLine &line, int shift);
    void addPicture(const RasterImage &image, int scaleX, int scaleY);
    void addCentredText(const QByteArray &text, int left, int width, bool fontB);
    int alignedX(int width) const;
    // Tells the trace describe() the first time a command head comes.
    template<typename Describe> void traceOnce(const QByteArray &head, Describe describe);
    void traceRefusal(const QString &text);

    PaperFormat m_format;
    std::function<void(const QString &)> m_trace;
    QSet<QByteArray> m_traced;
    QList<ReceiptLine> m_lines;

    // A command whose bytes have not all come yet, and how many it needs at least.
    QByteArray m_partial;
    qsizetype m_needed = 0;
    // Bytes still to pass over of a command too long to collect.
    qsizetype m_skip = 0;

    // The characters, their look and the line being composed.
    ReceiptText m_text;
    // Bit images in the line being composed, in printer dots, at their x in the print area.
    QList<std::pair<int, RasterImage>> m_bitImages;

    int m_align = 0; // 0 left, 1 centre, 2 right
    int m_spacing = DefaultSpacing;
    // Barcode and 2-D code settings and the symbols made with them.
    ReceiptCodes m_codes;
    ReceiptGraphics m_graphics;
};

// The text is only made the first time, and only when something reads the trace.
template<typename Describe>
void ReceiptRenderer::traceOnce(const QByteArray &head, Describe describe)
{
    if (m_traced.contains(head))
        return;
    m_traced.insert(head);
    if (m_trace)
        m_trace(describe());
}
