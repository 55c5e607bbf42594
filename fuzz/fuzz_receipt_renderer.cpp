// The receipt renderer: what reaches a printer's paper, print data and print commands, split
// anywhere, turned into lines. The first byte picks the paper, the second seeds the split.

#include "FuzzCheck.h"

#include "receipt/ReceiptRenderer.h"

namespace {

constexpr qsizetype MaxLines = 4000;

struct Outcome
{
    QList<ReceiptLine> lines;
    QStringList trace;
};

bool sameRun(const TextRun &a, const TextRun &b)
{
    return a.text == b.text && a.x == b.x && a.sameLook(b);
}

bool sameLine(const ReceiptLine &a, const ReceiptLine &b)
{
    if (a.kind != b.kind || a.height != b.height || a.x != b.x || a.scaleX != b.scaleX ||
        a.scaleY != b.scaleY || a.partialCut != b.partialCut || a.runs.size() != b.runs.size())
        return false;
    if (a.image.width != b.image.width || a.image.height != b.image.height ||
        a.image.bits != b.image.bits)
        return false;
    for (qsizetype i = 0; i < a.runs.size(); ++i) {
        if (!sameRun(a.runs.at(i), b.runs.at(i)))
            return false;
    }
    return true;
}

bool sameLines(const QList<ReceiptLine> &a, const QList<ReceiptLine> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!sameLine(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

// Fed in writes cut by the seed, taking the lines after each as the simulator does.
Outcome render(const PaperFormat &format, const QByteArray &bytes, quint32 seed)
{
    Outcome out;
    ReceiptRenderer renderer(format);
    renderer.setTrace([&out](const QString &text) { out.trace.append(text); });
    writeInPieces(bytes, seed, [&](const QByteArray &piece) {
        renderer.feed(piece);
        out.lines += renderer.takeLines();
    });
    renderer.finishLine();
    out.lines += renderer.takeLines();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static const char *const models[] = {"CV4200", "CV4700", "R615DX", "TM0000"};
    const PaperFormat format = PaperFormat::forModel(QString::fromLatin1(models[data[0] & 3]));
    const quint32 seed = data[1] + 1u;
    const QByteArray bytes = fuzzBytes(data + 2, size - 2);

    const Outcome whole = render(format, bytes, 0);
    // A few bytes can feed the paper for hundreds of metres (ESC d 255 over and over): such
    // paper only repeats blank lines that shorter inputs reach too, yet a second rendering
    // and the comparison of every line would make each run take seconds under the
    // sanitizers. Longer paper than this is rendered once, and not compared.
    if (whole.lines.size() > MaxLines)
        return 0;
    const Outcome split = render(format, bytes, seed);

    // How the writes split the bytes changes neither the paper nor the trace.
    FUZZ_CHECK(sameLines(whole.lines, split.lines));
    FUZZ_CHECK(whole.trace == split.trace);

    // No text starts left of the paper's edge, and a line is at least as tall as its
    // tallest characters.
    for (const ReceiptLine &line : whole.lines) {
        FUZZ_CHECK(line.height >= 0);
        for (const TextRun &run : line.runs) {
            FUZZ_CHECK(run.x >= 0 && !run.text.isEmpty());
            FUZZ_CHECK(line.height >= run.charHeight());
        }
    }
    return 0;
}
