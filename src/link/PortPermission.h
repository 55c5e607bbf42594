#pragma once

#include "link/PortKind.h"

#include <QList>
#include <QString>

#include <optional>

// What to tell someone who may not open a device, or finds it busy: the group that owns the
// device and how to join it, and which programs hold it (a printing system, for a
// printer-class device). Kept apart from the backends so that every report of a port fault
// can use it.
namespace PortPermission {

// The name of the group that owns the device file, read from the file itself; nothing when
// the file cannot be examined or its group has no name.
std::optional<QString> deviceGroup(const QString &devicePath);

// The group such a device usually belongs to: "lp" for a printer-class device, "dialout"
// for a tty.
QString usualGroup(PortKind kind);

// The advice for a device that could not be opened for lack of permission. A known group
// other than root is named with the command that adds the user to it; otherwise the usual
// group of the kind is named for a udev rule to give.
QString advice(const QString &devicePath, const std::optional<QString> &group,
               PortKind kind = PortKind::Serial);

// The advice for a device of this system, its group read from the device file.
QString adviceFor(const QString &devicePath, PortKind kind = PortKind::Serial);

// A program that has a device open.
struct Holder
{
    qint64 pid = 0;
    QString program;
};

// The programs under root's /proc that have the device open, as far as this user may see.
QList<Holder> holdersOf(const QString &devicePath, const QString &root = QStringLiteral("/"));
// The printing-system programs running under root's /proc, by name.
QStringList printingSystems(const QString &root = QStringLiteral("/"));

// Why a device is busy: the programs that hold it, and for a printer-class device a
// printing system that runs (it holds a printer it has a queue for, often unseen by a
// user who is not its owner).
QString busyAdvice(const QString &devicePath, PortKind kind, const QList<Holder> &holders,
                   const QStringList &printing);
QString busyAdviceFor(const QString &devicePath, PortKind kind);

} // namespace PortPermission
