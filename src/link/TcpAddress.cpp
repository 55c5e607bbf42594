#include "link/TcpAddress.h"

namespace {

const QLatin1String Scheme("tcp://");

std::optional<quint16> portNumber(QStringView text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value < 1 || value > 65535 || !text.front().isDigit())
        return std::nullopt;
    return quint16(value);
}

// A host as typed: a name or IPv4 address, or an IPv6 address in brackets (kept without
// them). Empty when it cannot be one.
QString hostFrom(QStringView text)
{
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        text = text.mid(1, text.size() - 2);
    else if (text.contains(QLatin1Char(':')))
        return {};
    if (text.isEmpty())
        return {};
    for (const QChar c : text) {
        if (c.isSpace() || c == QLatin1Char('/') || c == QLatin1Char('[') || c == QLatin1Char(']'))
            return {};
    }
    return text.toString();
}

// Splits "HOST:PORT" at the colon after the host (after the bracket of an IPv6 address).
std::pair<QStringView, QStringView> splitHostPort(QStringView text)
{
    qsizetype colon = -1;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close >= 0 && close + 1 < text.size() && text.at(close + 1) == QLatin1Char(':'))
            colon = close + 1;
    } else {
        colon = text.lastIndexOf(QLatin1Char(':'));
    }
    if (colon < 0)
        return {text, {}};
    return {text.left(colon), text.mid(colon + 1)};
}

} // namespace

std::optional<TcpAddress> TcpAddress::parse(const QString &portName)
{
    const QStringView name(portName);
    if (name.startsWith(Scheme, Qt::CaseInsensitive)) {
        TcpAddress address;
        QStringView rest = name.mid(Scheme.size());
        if (rest.endsWith(QLatin1Char('/')))
            rest.chop(1);
        const auto [host, port] = splitHostPort(rest);
        address.host = hostFrom(host);
        if (!port.isNull()) {
            if (const auto number = portNumber(port))
                address.port = *number;
            else
                address.error = QStringLiteral("the port number in \"%1\" is not a number from "
                                               "1 to 65535")
                                    .arg(portName);
        }
        if (address.host.isEmpty())
            address.error =
                QStringLiteral("\"%1\" names no printer: type tcp://HOST:PORT, for example "
                               "tcp://192.168.1.50:9100")
                    .arg(portName);
        return address;
    }
    // Without the scheme only HOST:PORT with a numeric port is a network port, so that no
    // device path ("/dev/serial/by-path/...:1.0-port0") is taken for one.
    if (name.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const auto [host, port] = splitHostPort(name);
    if (port.isNull())
        return std::nullopt;
    const auto number = portNumber(port);
    const QString hostName = hostFrom(host);
    if (!number || hostName.isEmpty())
        return std::nullopt;
    return TcpAddress{hostName, *number, {}};
}

QString TcpAddress::text() const
{
    const QString shown =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shown + QLatin1Char(':') + QString::number(port);
}
