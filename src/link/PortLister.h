#pragma once

#include "link/PortKind.h"

#include <QList>
#include <QString>

#include <optional>

// A port of this machine as the port list shows it.
struct ListedPort
{
    // The name the list shows first: a serial port's short name ("ttyUSB0"), a
    // printer-class device's path ("/dev/usb/lp0").
    QString name;
    // The kernel's device path.
    QString path;
    PortKind kind = PortKind::Serial;
    QString description;
    QString maker;
    QString serialNumber;
    // A printer-class device's own name for itself: maker and model.
    QString deviceId;
    // A name that stays with the device across replugs (/dev/serial/by-id/...).
    QString stableName;

    // How the same device is found again on another path: its stable name, else its USB
    // serial number as "USB serial SN"; empty when it has neither.
    QString identity() const;
    // "name<TAB>description", then a tab and the identity when it has one.
    QString entry() const;
};

// Lists the serial ports and printer-class devices under a root folder ("/" on a running
// system, a fixture in tests) from its /sys and /dev, with what each says about itself.
class PortLister
{
public:
    explicit PortLister(QString root = QStringLiteral("/"))
        : m_root(std::move(root))
    {
    }

    QList<ListedPort> ports() const;
    // The kernel path the device of that identity (see ListedPort::identity) is on now.
    std::optional<QString> pathOf(const QString &identity) const;
    // The identity a port text carries as its last field, or the stable name it is;
    // empty when it carries none.
    static QString identityIn(const QString &portText);

private:
    QList<ListedPort> serialPorts() const;
    QList<ListedPort> printerClassDevices() const;
    void addStableNames(QList<ListedPort> &ports) const;
    void addSystemInfo(QList<ListedPort> &ports) const;
    // The USB device above a sysfs device folder: fills maker, product and serial number.
    void addUsbInfo(const QString &deviceLink, ListedPort &port) const;
    QString under(const QString &path) const;

    QString m_root;
};
