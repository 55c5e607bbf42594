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
    ManualPrinterClock clock;
    VirtualPrinter printer;
    // A split seed of 0 feeds the bytes in one write.
    printerfeed::feed(printer, clock, answers, input.setup, bytes, input.split);

    // Every answer has the form of an answer to something the input asked: a status item's
    // ACK or NAK and the item, a real-time status byte, an automatic status block; the
    // others only where a command byte was sent that may ask them.
    bool asked[256] = {};
    for (qsizetype at = bytes.indexOf('\x05'); at >= 0 && at + 1 < bytes.size();
         at = bytes.indexOf('\x05', at + 1))
        asked[static_cast<quint8>(bytes.at(at + 1))] = true;
    const bool automatic = bytes.contains("\x1d\x61");
    const qsizetype askers = bytes.count('\x05') + bytes.count('\x10') + bytes.count('\x1d');
    qsizetype asides = 0;
    for (const QByteArray &answer : answers) {
        FUZZ_CHECK(!answer.isEmpty());
        const auto kind = static_cast<quint8>(answer.at(0));
        if (kind == 0x06 || kind == 0x15) {
            FUZZ_CHECK(answer.size() == 2);
            FUZZ_CHECK(asked[static_cast<quint8>(answer.at(1))]);
        } else if (answer.size() == 1 && (kind & 0x93) == 0x12) {
            FUZZ_CHECK(bytes.contains("\x10\x04"));
        } else if (answer.size() == 4 && (kind & 0x93) == 0x10) {
            FUZZ_CHECK(automatic);
            // Sent at each change as well as when asked.
            ++asides;
        }
    }
    FUZZ_CHECK(answers.size() - asides <= askers);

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
