// The receipt renderer: what reaches a printer's paper, print data and print commands, split
// anywhere, turned into lines. The first byte picks the paper, the second seeds the split.

#include "FuzzCheck.h"

#include "receipt/ReceiptRenderer.h"

namespace {

constexpr qsizetype MaxLines = 4000;

// What two renderings are compared by: how many lines, and a digest of every field of each
// line in order. A digest rather than the lines themselves, since a few bytes can feed the
// paper for hundreds of metres (ESC d 255 over and over), and holding hundreds of thousands
// of blank lines would make each run take milliseconds under the sanitizers.
struct Outcome
{
    size_t digest = 0;
    qsizetype lineCount = 0;
    QStringList trace;
};

size_t digestOf(size_t seed, const TextRun &r)
{
    return qHashMulti(seed, r.text, r.x, r.bold, r.italic, r.underline, r.reverse, r.fontB,
                      r.rotated, r.widthMultiple, r.heightMultiple, r.rightSpacing);
}

size_t digestOf(size_t seed, const ReceiptLine &l)
{
    size_t h = qHashMulti(seed, int(l.kind), l.height, l.x, l.scaleX, l.scaleY, l.partialCut,
                          l.upsideDown, l.image.width, l.image.height, l.image.bits);
    for (const TextRun &run : l.runs)
        h = digestOf(h, run);
    return h;
}

// No text starts left of the paper's edge, and a line is at least as tall as its tallest
// characters.
void checkLine(const ReceiptLine &line)
{
    FUZZ_CHECK(line.height >= 0);
    for (const TextRun &run : line.runs) {
        FUZZ_CHECK(run.x >= 0 && !run.text.isEmpty());
        FUZZ_CHECK(line.height >= run.charHeight());
    }
}

void checkAndDigest(Outcome &out, const QList<ReceiptLine> &lines)
{
    for (const ReceiptLine &line : lines) {
        checkLine(line);
        out.digest = digestOf(out.digest, line);
    }
    out.lineCount += lines.size();
}

// Fed in writes cut by the seed, taking the lines after each as the simulator does.
Outcome render(const PaperFormat &format, const QByteArray &bytes, quint32 seed)
{
    Outcome out;
    ReceiptRenderer renderer(format);
    renderer.setTrace([&out](const QString &text) { out.trace.append(text); });
    writeInPieces(bytes, seed, [&](const QByteArray &piece) {
        renderer.feed(piece);
        checkAndDigest(out, renderer.takeLines());
    });
    renderer.finishLine();
    checkAndDigest(out, renderer.takeLines());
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

    // In pieces first: taken a few bytes at a time, long paper is never held whole. Longer
    // paper than MaxLines lines is rendered this once and checked line by line: it only
    // repeats blank lines that shorter inputs reach too.
    const Outcome split = render(format, bytes, seed);
    if (split.lineCount > MaxLines)
        return 0;
    const Outcome whole = render(format, bytes, 0);

    // How the writes split the bytes changes neither the paper nor the trace.
    FUZZ_CHECK(whole.lineCount == split.lineCount);
    FUZZ_CHECK(whole.digest == split.digest);
    FUZZ_CHECK(whole.trace == split.trace);
    return 0;
}
