#pragma once

#include "link/PortProvider.h"

#include <functional>

class SimLine;
class VirtualPrinter;

// The ports of this machine: its serial devices, by short name or full path, "SIM", the
// program's built-in virtual printer, and network printers ("tcp://HOST:PORT", "HOST:PORT").
class SystemPorts : public PortProvider
{
public:
    // Devices are looked for under root: "/" on a running system, a fixture in tests.
    explicit SystemPorts(QString root = QStringLiteral("/"));
    ~SystemPorts() override;

    std::unique_ptr<PortBackend> create(const QString &portName) override;
    QStringList ports() override;

    // The device a port text names: a short name ("ttyUSB0"), a full path, or a list entry
    // with its description after the name; empty when it names none.
    static QString deviceFor(const QString &portText);
    // Network printers used before, newest first, offered in the list after the devices;
    // each network port a program uses is added.
    static QStringList networkPorts();
    static void rememberNetworkPort(const QString &address);
    // Whether the network ports this object opens are remembered (they are by default). A job
    // on many ports remembers none: the list is the operator's, and each port would rewrite
    // the store under its lock, one port at a time.
    void setRemembersNetworkPorts(bool on) { m_remembers = on; }

    // The one virtual printer behind "SIM"; its state lasts as long as this object.
    VirtualPrinter &virtualPrinter();
    // Runs the first time the "SIM" port opens, so that a window can show the printer.
    void setVirtualPrinterOpened(std::function<void()> handler);

private:
    // The backend for a device name: a tty is a serial line, another character device raw.
    std::unique_ptr<PortBackend> deviceBackend(const QString &name) const;

    QString m_root;
    std::unique_ptr<SimLine> m_sim;
    bool m_remembers = true;
};
