#pragma once

#include <QString>

#include <optional>

// The printer a network port name stands for: "tcp://HOST:PORT", "tcp://HOST" (the raw
// printing port 9100), or "HOST:PORT" with a numeric port. An IPv6 address goes in
// brackets ("[::1]:9100").
struct TcpAddress
{
    static constexpr quint16 DefaultPort = 9100;

    QString host;
    quint16 port = DefaultPort;
    // Set when the name is meant as a network port ("tcp://...") but cannot be used.
    QString error;

    // nullopt when the name is no network port (a serial device, "SIM", "None").
    static std::optional<TcpAddress> parse(const QString &portName);
    // "HOST:PORT", with an IPv6 address in brackets.
    QString text() const;
};
