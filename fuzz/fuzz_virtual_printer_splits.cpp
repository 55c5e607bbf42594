// How a host's writes split the bytes changes nothing the virtual printer does: the same
// input fed in one write and in pieces gives the same answers, paper and macros. A state
// kept wrongly across writes is the likeliest fault of a byte-stream parser, and only a
// comparison finds it. After the input, a later connection must still be answered. Reads the
// corpus of fuzz_virtual_printer.

#include "PrinterFeed.h"

#include <algorithm>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    printerfeed::Input input;
    if (!printerfeed::parse(data, size, input))
        return 0;
    QList<QByteArray> wholeAnswers;
    QList<QByteArray> splitAnswers;
    ManualPrinterClock wholeClock;
    ManualPrinterClock splitClock;
    VirtualPrinter whole;
    VirtualPrinter split;
    printerfeed::feed(whole, wholeClock, wholeAnswers, input.setup, input.bytes, 0);
    // Never 0 here: always in pieces.
    printerfeed::feed(split, splitClock, splitAnswers, input.setup, input.bytes, input.split + 1u);

    FUZZ_CHECK(wholeAnswers == splitAnswers);
    FUZZ_CHECK(whole.paperRaw() == split.paperRaw());
    FUZZ_CHECK(whole.paperText() == split.paperText());
    const auto sameMacro = [](const VirtualPrinter::Macro &a, const VirtualPrinter::Macro &b) {
        return a.name == b.name && a.data == b.data && a.store == b.store;
    };
    FUZZ_CHECK(std::equal(whole.macros().cbegin(), whole.macros().cend(), split.macros().cbegin(),
                          split.macros().cend(), sameMacro));

    // Whatever the input left unfinished (a command not yet whole, the data of a long or a
    // refused one), a later connection is answered: its real-time status and status item.
    for (auto [printer, answers] : {std::pair{&whole, &wholeAnswers}, {&split, &splitAnswers}}) {
        printer->newConnection();
        const qsizetype before = answers->size();
        printer->receive(QByteArray("\x10\x04\x01\x05\x01", 5));
        FUZZ_CHECK(answers->size() == before + 2);
        FUZZ_CHECK(answers->at(before).size() == 1);
        FUZZ_CHECK(answers->at(before + 1).size() == 2 && answers->at(before + 1).at(1) == 0x01);
    }
    return 0;
}
