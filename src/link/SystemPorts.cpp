/*
 * Turns a port text into the backend for its kind: no port, the virtual printer, a network
 * printer, or a device that is a serial line or a raw character device. One SimLine is owned here
 * and shared by every "SIM" backend created. Network ports used before are kept in the user's
 * settings, newest first, and are listed after the devices and "SIM".
 */
#include "link/SystemPorts.h"

#include "link/FollowingBackend.h"
#include "link/NullBackend.h"
#include "link/PortKind.h"
#include "link/PortLister.h"
#include "link/RawDeviceBackend.h"
#include "link/SerialBackend.h"
#include "link/SimBackend.h"
#include "link/TcpBackend.h"

#include <QSettings>

SystemPorts::SystemPorts(QString root)
    : m_root(std::move(root))
    , m_sim(std::make_unique<SimLine>())
{
}

SystemPorts::~SystemPorts() = default;

std::unique_ptr<PortBackend> SystemPorts::create(const QString &portName)
{
    const QString device = deviceFor(portName);
    switch (PortKinds::kindOf(device, m_root)) {
    case PortKind::None:
        return std::make_unique<NullBackend>(QStringLiteral("no port chosen"));
    case PortKind::Sim:
        // Every "SIM" backend refers to this same SimLine, so the printer's state and unread
        // answers outlive each backend.
        return std::make_unique<SimBackend>(*m_sim);
    case PortKind::Network: {
        TcpAddress address = *TcpAddress::parse(device);
        // An address with an error still gets a backend, whose open reports that error; only an
        // address without one is remembered.
        if (address.error.isEmpty() && m_remembers)
            rememberNetworkPort(device);
        return std::make_unique<TcpBackend>(std::move(address));
    }
    case PortKind::Serial:
    case PortKind::PrinterClass:
        break;
    }
    // A device chosen by a name that outlives its path is looked for anew at each open.
    const QString identity = PortLister::identityIn(portName);
    if (!identity.isEmpty()) {
        // The factory runs deviceBackend on each name found, so the NUL check and the choice
        // between raw and serial apply there too.
        return std::make_unique<FollowingBackend>(
            identity, PortLister(m_root),
            [this](const QString &name) { return deviceBackend(name); });
    }
    return deviceBackend(device);
}

std::unique_ptr<PortBackend> SystemPorts::deviceBackend(const QString &name) const
{
    // The system sees a name only up to a NUL: "ttyS0<NUL>x" would open ttyS0, and the serial
    // line's lock file, made for the cut name, could not be removed by the whole one.
    if (name.contains(QChar(0))) {
        return std::make_unique<NullBackend>(
            QStringLiteral("the name holds a NUL character (byte 0), which no device name can "
                           "hold"),
            false);
    }
    // A printer-class device is opened by its full path; any other name goes to a serial line.
    if (PortKinds::kindOf(name, m_root) == PortKind::PrinterClass)
        return std::make_unique<RawDeviceBackend>(PortKinds::devicePath(name));
    return std::make_unique<SerialBackend>(name);
}

QStringList SystemPorts::ports()
{
    QStringList list;
    for (const ListedPort &port : PortLister(m_root).ports())
        list.append(port.entry());
    // "SIM" is always listed, between the devices and the network ports.
    list.append(PortKinds::listEntry(PortKind::Sim, PortKinds::SimName));
    for (const QString &address : networkPorts())
        list.append(PortKinds::listEntry(PortKind::Network, address));
    return list;
}

namespace {

// Kept in a file of their own beside the terminal's settings, shared by every program.
QSettings networkPortStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Terminal"),
                     QStringLiteral("NetworkPorts"));
}

const QLatin1String UsedKey("Used");
constexpr qsizetype MostNetworkPorts = 10;

} // namespace

QStringList SystemPorts::networkPorts()
{
    return networkPortStore().value(UsedKey).toStringList();
}

void SystemPorts::rememberNetworkPort(const QString &address)
{
    QSettings store = networkPortStore();
    QStringList used = store.value(UsedKey).toStringList();
    // An address already at the front leaves the store unwritten.
    if (!used.isEmpty() && used.constFirst() == address)
        return;
    // Moved to the front and cut to ten: with ten stored and a new address, it is prepended and
    // the oldest, last one falls off.
    used.removeAll(address);
    used.prepend(address);
    store.setValue(UsedKey, used.mid(0, MostNetworkPorts));
}

QString SystemPorts::deviceFor(const QString &portText)
{
    return PortKinds::portName(portText);
}

VirtualPrinter &SystemPorts::virtualPrinter()
{
    return m_sim->printer();
}

void SystemPorts::setVirtualPrinterOpened(std::function<void()> handler)
{
    m_sim->setFirstOpenHandler(std::move(handler));
}
