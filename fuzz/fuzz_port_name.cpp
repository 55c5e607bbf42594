// A port name as the settings store or the port box hands it over, read as a network
// printer's address.

#include "FuzzCheck.h"

#include "link/TcpAddress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = QString::fromUtf8(fuzzBytes(data, size));
    const std::optional<TcpAddress> address = TcpAddress::parse(name);
    if (!address || !address->error.isEmpty())
        return 0;
    FUZZ_CHECK(!address->host.isEmpty() && address->port >= 1);
    // The address as it is shown names the same printer, with the scheme or without.
    for (const QString &again : {address->text(), QStringLiteral("tcp://") + address->text()}) {
        const std::optional<TcpAddress> reread = TcpAddress::parse(again);
        FUZZ_CHECK(reread && reread->error.isEmpty());
        FUZZ_CHECK(reread->host == address->host && reread->port == address->port);
    }
    return 0;
}
