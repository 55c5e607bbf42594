#include "link/SystemPorts.h"

#include "link/FollowingBackend.h"
#include "link/NullBackend.h"
#include "link/PortKind.h"
#include "link/PortLister.h"
#include "link/RawDeviceBackend.h"
#include "link/SerialBackend.h"
#include "link/SimBackend.h"
#include "link/TcpBackend.h"
#include "sim/SimLine.h"


namespace {
const QLatin1String SimPort("SIM");
}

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
        return std::make_unique<SimBackend>(*m_sim);
    case PortKind::Network:
        return std::make_unique<TcpBackend>(*TcpAddress::parse(device));
    case PortKind::Serial:
    case PortKind::PrinterClass:
        break;
    }
    // A device chosen by a name that outlives its path is looked for anew at each open.
    const QString identity = PortLister::identityIn(portName);
    if (!identity.isEmpty()) {
        return std::make_unique<FollowingBackend>(
            identity, PortLister(m_root), [this](const QString &name) { return deviceBackend(name); });
    }
    return deviceBackend(device);
}

std::unique_ptr<PortBackend> SystemPorts::deviceBackend(const QString &name) const
{
    if (PortKinds::kindOf(name, m_root) == PortKind::PrinterClass)
        return std::make_unique<RawDeviceBackend>(PortKinds::devicePath(name));
    return std::make_unique<SerialBackend>(name);
}

QStringList SystemPorts::ports()
{
    QStringList list;
    for (const ListedPort &port : PortLister(m_root).ports())
        list.append(port.entry());
    list.append(SimPort + QLatin1String("\tVirtual Corvane printer"));
    for (const QString &address : m_networkPorts)
        list.append(address + QLatin1String("\tNetwork printer, used before"));
    return list;
}

void SystemPorts::setNetworkPorts(QStringList addresses)
{
    m_networkPorts = std::move(addresses);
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
