#pragma once

// What the virtual printer's targets share. An input is one byte that sets the model and the
// switches, one byte that seeds how the host's writes split the rest, then the bytes a host
// writes. The two targets read the same corpus.

#include "FuzzCheck.h"

#include "printer/ManualPrinterClock.h"
#include "printer/VirtualPrinter.h"

#include <QList>

namespace printerfeed {

struct Input
{
    quint8 setup = 0;
    quint8 split = 0;
    QByteArray bytes;
};

inline bool parse(const uint8_t *data, size_t size, Input &input)
{
    if (size < 2)
        return false;
    input.setup = data[0];
    input.split = data[1];
    input.bytes = fuzzBytes(data + 2, size - 2);
    return true;
}

inline void setUp(VirtualPrinter &printer, quint8 setup)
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

// Feeds the bytes to a printer set up by the input, in writes cut by the seed, lets the
// drawers pulsed meanwhile fall shut, then closes the cover and loads paper so that whatever
// was held prints. The answers list and the clock must outlive the printer.
inline void feed(VirtualPrinter &printer, ManualPrinterClock &clock, QList<QByteArray> &answers,
                 quint8 setup, const QByteArray &bytes, quint32 seed)
{
    printer.setClock(clock);
    setUp(printer, setup);
    QObject::connect(&printer, &VirtualPrinter::answered,
                     [&answers](const QByteArray &answer) { answers.append(answer); });
    writeInPieces(bytes, seed, [&printer](const QByteArray &piece) { printer.receive(piece); });
    clock.advance(printer.drawerCloseMs());
    FUZZ_CHECK(!printer.drawerOpen(1) || (setup & 32));
    FUZZ_CHECK(!printer.drawerOpen(2) || (setup & 64));
    printer.setCoverOpen(false);
    printer.setPaperOut(false);
    FUZZ_CHECK(printer.bufferEmpty());
    // The inputs are far below the paper's limit, so the paper records hold everything.
    FUZZ_CHECK(printer.paperRaw().size() < VirtualPrinter::PaperLimit);
}

} // namespace printerfeed
