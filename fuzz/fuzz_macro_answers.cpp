// The macro protocol's answers: the printer's answer to the product query, then its macro
// listings, read by macro mode and the macro manager from a scripted line. The first byte
// gives the length of the product answer; the listing is the rest.

#include "FuzzCheck.h"

#include "macros/MacroManager.h"
#include "macros/MacroProtocol.h"
#include "macros/MacroSession.h"
#include "support/TestTerminal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const qsizetype productLength = qMin<qsizetype>(data[0], size - 1);
    const QByteArray product = fuzzBytes(data + 1, productLength);
    const QByteArray listing = fuzzBytes(data + 1 + productLength, size - 1 - productLength);

    // The name the protocol finds: at most six characters, all of them from the answer, and
    // only in an answer longer than ten.
    const QByteArray name = MacroProtocol::productName(product);
    FUZZ_CHECK(name.size() <= 6);
    FUZZ_CHECK(name.isEmpty() || (product.size() > 10 && product.contains(name)));
    FUZZ_CHECK(!MacroProtocol::hasExtendedStore(name) || MacroProtocol::isCompatible(name));

    TestTerminal t;
    t.terminal.lease().choosePort(QStringLiteral("COM1"));
    t.line().onWrite = [&t, &product, &listing](const QByteArray &bytes) {
        if (bytes == MacroProtocol::productQuery())
            t.line().pending += product;
        else if (bytes == MacroProtocol::directoryQuery())
            t.line().pending += listing;
    };
    MacroSession &session = t.session.macros();
    FUZZ_CHECK(t.session.DoMacros_Click());

    const bool compatible = MacroProtocol::isCompatible(name);
    FUZZ_CHECK(t.terminal.lease().macroMode() == compatible);
    FUZZ_CHECK(session.manager().hasExtStore() ==
               (compatible && MacroProtocol::hasExtendedStore(name)));
    FUZZ_CHECK(session.manager().isLoaded() == compatible);
    FUZZ_CHECK(t.op.shown.size() == (compatible ? 0 : 1));
    if (!compatible) {
        FUZZ_CHECK(!t.line().open);
        return 0;
    }

    // The listing shows the answer after its first two characters, one line per line break
    // of any kind, and nothing of it is lost.
    MacroManager &manager = session.manager();
    FUZZ_CHECK(t.session.macroOperation(&MacroManager::MacroQuery_Click));
    const QString status = manager.controls().macroStatus;
    FUZZ_CHECK(!status.contains(QLatin1Char('\r')));
    const QByteArray shown = listing.mid(2);
    FUZZ_CHECK(status.size() == shown.size() - shown.count("\r\n"));
    FUZZ_CHECK(status.count(QLatin1Char('\n')) ==
               shown.count('\r') + shown.count('\n') - shown.count("\r\n"));

    FUZZ_CHECK(t.session.macroOperation(&MacroManager::OKButton_Click));
    FUZZ_CHECK(!t.terminal.lease().macroMode());
    FUZZ_CHECK(!t.line().open);
    return 0;
}
