// The virtual printer's input: the bytes a host writes, split anywhere, through one printer.
// That the split changes nothing is checked by fuzz_virtual_printer_splits, which feeds two
// printers per input and so runs slower.

#include "PrinterFeed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    printerfeed::Input input;
    if (!printerfeed::parse(data, size, input))
        return 0;
    const QByteArray &bytes = input.bytes;
    QList<QByteArray> answers;
    VirtualPrinter printer;
    // A split seed of 0 feeds the bytes in one write.
    printerfeed::feed(printer, answers, input.setup, bytes, input.split);

    // At most one answer per query, and every query starts with ENQ.
    FUZZ_CHECK(answers.size() <= bytes.count('\x05'));
    bool asked[256] = {};
    for (qsizetype at = bytes.indexOf('\x05'); at >= 0 && at + 1 < bytes.size();
         at = bytes.indexOf('\x05', at + 1))
        asked[static_cast<quint8>(bytes.at(at + 1))] = true;
    for (const QByteArray &answer : answers) {
        FUZZ_CHECK(!answer.isEmpty());
        const auto kind = static_cast<quint8>(answer.at(0));
        // A status answer is ACK or NAK and the item asked for.
        if (kind == 0x06 || kind == 0x15) {
            FUZZ_CHECK(answer.size() == 2);
            FUZZ_CHECK(asked[static_cast<quint8>(answer.at(1))]);
        }
    }

    // A store never holds two macros of one name: a new recording replaces its namesake, and
    // a transfer replaces the Extended Store's.
    const QList<VirtualPrinter::Macro> &macros = printer.macros();
    for (qsizetype i = 0; i < macros.size(); ++i) {
        for (qsizetype j = i + 1; j < macros.size(); ++j)
            FUZZ_CHECK(macros[i].store != macros[j].store || macros[i].name != macros[j].name);
    }

    // The paper text holds printable bytes and line feeds only.
    for (const char c : printer.paperText()) {
        const auto b = static_cast<quint8>(c);
        FUZZ_CHECK(b == '\n' || (b >= 0x20 && b < 0x7F) || b >= 0xA0);
    }
    return 0;
}
