#pragma once

#include <QString>

#include <optional>

// What to tell someone who may not open a serial device: the group that owns the device and
// how to join it. Kept apart from the backend so that every report of a port fault can use it.
namespace PortPermission {

// The name of the group that owns the device file, read from the file itself; nothing when
// the file cannot be examined or its group has no name.
std::optional<QString> deviceGroup(const QString &devicePath);

// The advice for a device that could not be opened for lack of permission. A known group
// other than root is named with the command that adds the user to it.
QString advice(const QString &devicePath, const std::optional<QString> &group);

// The advice for a device of this system, its group read from the device file.
QString adviceFor(const QString &devicePath);

} // namespace PortPermission
