#include "link/PortPermission.h"

#include <QFile>

#include <grp.h>
#include <sys/stat.h>

namespace PortPermission {

std::optional<QString> deviceGroup(const QString &devicePath)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(devicePath).constData(), &info) != 0)
        return std::nullopt;
    const group *owner = ::getgrgid(info.st_gid);
    if (!owner || !owner->gr_name || !*owner->gr_name)
        return std::nullopt;
    return QString::fromLocal8Bit(owner->gr_name);
}

QString advice(const QString &devicePath, const std::optional<QString> &group)
{
    const QString denied = QStringLiteral("permission denied on %1").arg(devicePath);
    // Joining root's group would hand out far more than the port; such a device needs a
    // rule that gives it a group of its own.
    if (!group || *group == QLatin1String("root"))
        return denied + QStringLiteral(": only its owner may open it; a udev rule can give it "
                                       "a group such as dialout, which you can then join");
    return denied + QStringLiteral(": it belongs to the group \"%1\"; add yourself to it with "
                                   "\"sudo usermod -aG %1 $USER\", then log out and log in "
                                   "again")
                        .arg(*group);
}

QString adviceFor(const QString &devicePath)
{
    return advice(devicePath, deviceGroup(devicePath));
}

} // namespace PortPermission
