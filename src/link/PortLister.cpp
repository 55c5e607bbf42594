/*
 * Builds the list of ports the printer can use from sysfs under a root path. It collects tty
 * devices with a real device behind them, then, at the real root only, the ports QSerialPortInfo
 * knows, then stable by-id names, then USB printer-class devices. Each entry's description, maker
 * and serial number come from the nearest USB device folder above it. The list is sorted by kind,
 * then by name in numeric order. An identity (a by-id link, or "USB serial " plus a serial number)
 * lets pathOf find the same device again after its kernel name changes.
 */
#include "link/PortLister.h"

#include "link/PrinterClass.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

#include <algorithm>

namespace {

const QLatin1String ById("/dev/serial/by-id/");
const QLatin1String UsbSerial("USB serial ");

QString attribute(const QString &folder, const char *name)
{
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 4096 bytes and trims the newline a sysfs attribute ends with. A missing or
    // unreadable attribute gives an empty string.
    return QString::fromUtf8(file.read(4096)).trimmed();
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

QString ListedPort::identity() const
{
    // A stable by-id name is preferred. Only without one does the serial number serve, as "USB
    // serial " plus the number, which pathOf matches against listed ports.
    if (!stableName.isEmpty())
        return stableName;
    return serialNumber.isEmpty() ? QString() : UsbSerial + serialNumber;
}

QString ListedPort::entry() const
{
    QString text = description.isEmpty() ? QStringLiteral("Serial port") : description;
    // A printer-class device's 1284 id replaces the description, and then no maker is added. E.g.
    // description "USB Adapter", maker "Maker" and serial "42" give "USB Adapter - Maker, serial
    // 42".
    if (!deviceId.isEmpty())
        text = QStringLiteral("printer-class: ") + deviceId;
    if (!maker.isEmpty() && deviceId.isEmpty() && !text.contains(maker, Qt::CaseInsensitive))
        text += QStringLiteral(" - ") + maker;
    if (!serialNumber.isEmpty())
        text += QStringLiteral(", serial ") + serialNumber;
    const QString id = identity();
    // Fields are tab-separated: the name, the text and, when there is one, the identity, which
    // identityIn reads back as the last field.
    return name + QLatin1Char('\t') + text + (id.isEmpty() ? QString() : QLatin1Char('\t') + id);
}

QString PortLister::under(const QString &path) const
{
    return m_root == QLatin1String("/") ? path : QDir::cleanPath(m_root + QLatin1Char('/') + path);
}

QList<ListedPort> PortLister::ports() const
{
    QList<ListedPort> list = serialPorts();
    // QSerialPortInfo reads the running system rather than the root, so it is merged only when the
    // root is the real one.
    if (m_root == QLatin1String("/"))
        addSystemInfo(list);
    addStableNames(list);
    list += printerClassDevices();
    QCollator order;
    order.setNumericMode(true);
    // Kinds sort before names. Numeric collation puts ttyUSB2 before ttyUSB10, and the stable sort
    // keeps equal entries in the order they were gathered.
    std::stable_sort(list.begin(), list.end(), [&order](const ListedPort &a, const ListedPort &b) {
        return a.kind != b.kind ? a.kind < b.kind : order.compare(a.name, b.name) < 0;
    });
    return list;
}

QList<ListedPort> PortLister::serialPorts() const
{
    QList<ListedPort> list;
    const QString classFolder = under(QStringLiteral("/sys/class/tty"));
    for (const QString &name : entriesOf(classFolder)) {
        const QString folder = classFolder + QLatin1Char('/') + name;
        // Virtual consoles and pseudo-terminals have no device behind them; an old-style
        // serial port whose UART was not found reports type 0.
        const QString device = folder + QStringLiteral("/device");
        if (!QFileInfo::exists(device) || attribute(folder, "type") == QLatin1String("0"))
            continue;
        ListedPort port;
        port.name = name;
        port.path = QStringLiteral("/dev/") + name;
        port.kind = PortKind::Serial;
        addUsbInfo(device, port);
        list.append(port);
    }
    return list;
}

QList<ListedPort> PortLister::printerClassDevices() const
{
    QList<ListedPort> list;
    const QString classFolder = under(QStringLiteral("/sys/class/usbmisc"));
    for (const QString &name : entriesOf(classFolder)) {
        if (!name.startsWith(QLatin1String("lp")))
            continue;
        const QString device = classFolder + QLatin1Char('/') + name + QStringLiteral("/device");
        ListedPort port;
        port.path = QStringLiteral("/dev/usb/") + name;
        // These nodes live under /dev/usb rather than /dev, so they are named by full path.
        port.name = port.path;
        port.kind = PortKind::PrinterClass;
        const PrinterClass::DeviceId id =
            PrinterClass::parseDeviceId(attribute(device, "ieee1284_id").toLatin1());
        port.deviceId = id.text();
        addUsbInfo(device, port);
        // The USB serial attribute wins; the 1284 id's serial number fills in only when sysfs has
        // none.
        if (port.serialNumber.isEmpty())
            port.serialNumber = id.serialNumber;
        list.append(port);
    }
    return list;
}

void PortLister::addUsbInfo(const QString &deviceLink, ListedPort &port) const
{
    // Walks up from the resolved device folder one parent at a time until a folder with idVendor
    // appears or the walk leaves /sys/devices. A port with no such folder above it keeps its
    // fields empty, and with no /sys/devices the loop does not run.
    const QString top = QFileInfo(under(QStringLiteral("/sys/devices"))).canonicalFilePath();
    QString folder = QFileInfo(deviceLink).canonicalFilePath();
    while (!top.isEmpty() && folder.startsWith(top) && folder.size() > top.size()) {
        if (QFileInfo::exists(folder + QStringLiteral("/idVendor"))) {
            port.description = attribute(folder, "product");
            port.maker = attribute(folder, "manufacturer");
            port.serialNumber = attribute(folder, "serial");
            return;
        }
        folder = QFileInfo(folder).path();
    }
}

void PortLister::addSystemInfo(QList<ListedPort> &ports) const
{
    // Fills only the fields sysfs left empty, and appends the ports sysfs did not list, so sysfs
    // values take precedence.
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        auto port = std::find_if(ports.begin(), ports.end(), [&info](const ListedPort &p) {
            return p.name == info.portName();
        });
        if (port == ports.end()) {
            ListedPort added;
            added.name = info.portName();
            added.path = info.systemLocation();
            ports.append(added);
            port = ports.end() - 1;
        }
        if (port->description.isEmpty())
            port->description = info.description();
        if (port->maker.isEmpty())
            port->maker = info.manufacturer();
        if (port->serialNumber.isEmpty())
            port->serialNumber = info.serialNumber();
    }
}

void PortLister::addStableNames(QList<ListedPort> &ports) const
{
    const QString folder = under(ById);
    for (const QString &link : entriesOf(folder)) {
        // The link target's file name is the kernel name, e.g. a link to ../../ttyUSB0 matches
        // port ttyUSB0. Links are visited in name order, and a port keeps the first one that
        // matches it.
        const QString target = QFileInfo(folder + QLatin1Char('/') + link).symLinkTarget();
        const QString kernelName = QFileInfo(target).fileName();
        for (ListedPort &port : ports) {
            if (port.name == kernelName && port.stableName.isEmpty())
                port.stableName = ById + link;
        }
    }
}

std::optional<QString> PortLister::pathOf(const QString &identity) const
{
    // A serial-number identity lists all ports again and returns the first port in sorted order
    // with that serial number.
    if (identity.startsWith(UsbSerial)) {
        const QString serial = identity.mid(UsbSerial.size());
        for (const ListedPort &port : ports()) {
            if (port.serialNumber == serial)
                return port.path;
        }
        return std::nullopt;
    }
    // A stable name is a link: the device is where it points now.
    const QFileInfo link(under(identity));
    if (!link.exists())
        return std::nullopt;
    QString path = link.canonicalFilePath();
    // Under another root, the root's own canonical path is cut off the front, so the result reads
    // as a path on the running system.
    if (m_root != QLatin1String("/"))
        path = path.mid(QFileInfo(m_root).canonicalFilePath().size());
    return path;
}

QString PortLister::identityIn(const QString &portText)
{
    // Splits on a tab or four blanks, the two separators a port text may use. The identity is
    // taken only from a field after the first, never from the port name itself.
    static const QRegularExpression separator(QStringLiteral("\t| {4}"));
    const QStringList fields = portText.split(separator, Qt::SkipEmptyParts);
    const QString last = fields.isEmpty() ? QString() : fields.last().trimmed();
    if (fields.size() > 1 && (last.startsWith(ById) || last.startsWith(UsbSerial)))
        return last;
    const QString name = PortKinds::portName(portText);
    // A port given as a path that is a symbolic link is its own identity, since the device is
    // found again wherever the link points.
    if (name.startsWith(QLatin1Char('/')) && QFileInfo(name).isSymLink())
        return name;
    return {};
}
