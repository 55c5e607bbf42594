// The virtual printer's input: the bytes a host writes, split anywhere. The first byte sets
// the model and the switches, the second seeds the split.

#include "FuzzCheck.h"

#include "sim/VirtualPrinter.h"

namespace {

// What a printer gave back for a stream of bytes. The inputs are far below the paper's
// limit, so the paper records hold everything printed.
struct Outcome
{
    QList<QByteArray> answers;
    QByteArray raw;
    QByteArray text;
    QList<QByteArray> macroNames;
};

void setUp(VirtualPrinter &printer, quint8 setup)
{
    static const QString models[] = {QStringLiteral("CV4200"), QStringLiteral("CV4700"),
                                     QStringLiteral("R615DX"), QStringLiteral("TM0000")};
    printer.setModel(models[setup & 3]);
    printer.setCoverOpen(setup & 4);
    printer.setPaperLow(setup & 8);
    printer.setPaperOut(setup & 16);
    printer.setDrawerOpen(1, setup & 32);
    printer.setDrawerOpen(2, setup & 64);
}

Outcome feed(quint8 setup, const QByteArray &bytes, quint32 seed)
{
    VirtualPrinter printer;
    setUp(printer, setup);
    Outcome out;
    out.answers.reserve(bytes.count('\x05'));
    QObject::connect(&printer, &VirtualPrinter::answered,
                     [&out](const QByteArray &answer) { out.answers.append(answer); });
    if (seed == 0) {
        printer.receive(bytes);
    } else {
        // Pieces of 1 to 16 bytes, chosen by a small linear congruential sequence.
        for (qsizetype pos = 0; pos < bytes.size();) {
            seed = seed * 1103515245u + 12345u;
            const qsizetype length = qMin<qsizetype>(1 + (seed >> 16) % 16, bytes.size() - pos);
            printer.receive(QByteArray::fromRawData(bytes.constData() + pos, length));
            pos += length;
        }
    }
    // Closing the cover and loading paper prints whatever was held.
    printer.setCoverOpen(false);
    printer.setPaperOut(false);
    FUZZ_CHECK(printer.bufferEmpty());
    FUZZ_CHECK(printer.paperRaw().size() < VirtualPrinter::PaperLimit);
    out.raw = printer.paperRaw();
    out.text = printer.paperText();
    out.macroNames.reserve(printer.macros().size());
    for (const VirtualPrinter::Macro &m : printer.macros())
        out.macroNames.append(m.name);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const quint8 setup = data[0];
    const quint32 seed = data[1] + 1u;
    const QByteArray bytes = fuzzBytes(data + 2, size - 2);

    const Outcome whole = feed(setup, bytes, 0);
    const Outcome split = feed(setup, bytes, seed);

    // How the host's writes split the bytes changes nothing the printer does.
    FUZZ_CHECK(whole.answers == split.answers);
    FUZZ_CHECK(whole.raw == split.raw);
    FUZZ_CHECK(whole.text == split.text);
    FUZZ_CHECK(whole.macroNames == split.macroNames);

    // At most one answer per query, and every query starts with ENQ.
    FUZZ_CHECK(whole.answers.size() <= bytes.count('\x05'));
    bool asked[256] = {};
    for (qsizetype at = bytes.indexOf('\x05'); at >= 0 && at + 1 < bytes.size();
         at = bytes.indexOf('\x05', at + 1))
        asked[static_cast<quint8>(bytes.at(at + 1))] = true;
    for (const QByteArray &answer : whole.answers) {
        FUZZ_CHECK(!answer.isEmpty());
        const auto kind = static_cast<quint8>(answer.at(0));
        // A status answer is ACK or NAK and the item asked for.
        if (kind == 0x06 || kind == 0x15) {
            FUZZ_CHECK(answer.size() == 2);
            FUZZ_CHECK(asked[static_cast<quint8>(answer.at(1))]);
        }
    }

    // The paper text holds printable bytes and line feeds only.
    for (const char c : whole.text) {
        const auto b = static_cast<quint8>(c);
        FUZZ_CHECK(b == '\n' || (b >= 0x20 && b < 0x7F) || b >= 0xA0);
    }
    return 0;
}
