/*
 * Builds the messages shown when a device cannot be opened for lack of permission or because
 * another program has it. The permission path reads the device file's group with stat and
 * getgrgid, then either names that group with a usermod command or suggests a udev rule. The busy
 * path walks each numeric folder under root's /proc, matches its fd links against the device path
 * and reads each process's comm name. The root parameter lets the same scans run over a fixture
 * folder; adviceFor and busyAdviceFor gather these facts on the live system and hand them to the
 * pure formatters.
 */
#include "link/PortPermission.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <grp.h>
#include <sys/stat.h>

namespace {

// The daemons and backends of the printing systems found on Linux.
const QStringList PrintingPrograms{QStringLiteral("cupsd"), QStringLiteral("lpd"),
                                   QStringLiteral("lpsched"), QStringLiteral("ipp-usb"),
                                   QStringLiteral("usb")};

// With root "/" the path is returned as it is; otherwise root "/tmp/fx" and "/proc" give
// "/tmp/fx/proc", and cleanPath removes any doubled slash.
QString under(const QString &root, const QString &path)
{
    return root == QLatin1String("/") ? path : QDir::cleanPath(root + QLatin1Char('/') + path);
}

QString programOf(const QString &processFolder)
{
    QFile comm(processFolder + QStringLiteral("/comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    // comm ends in a newline, hence the trim; a process that has exited or cannot be read gives an
    // empty name.
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

QStringList processFolders(const QString &root)
{
    const QString proc = under(root, QStringLiteral("/proc"));
    QStringList folders;
    for (const QString &name : QDir(proc).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Only folders whose names are whole numbers are processes, so entries such as "self" or
        // "sys" are skipped.
        bool number = false;
        name.toLongLong(&number);
        if (number)
            folders.append(proc + QLatin1Char('/') + name);
    }
    return folders;
}

} // namespace

namespace PortPermission {

std::optional<QString> deviceGroup(const QString &devicePath)
{
    struct stat info
    {
    };
    // stat follows symlinks, so a by-id link gives the group of the device node it points to.
    if (::stat(QFile::encodeName(devicePath).constData(), &info) != 0)
        return std::nullopt;
    const group *owner = ::getgrgid(info.st_gid);
    // A gid with no entry in the group database, or an empty name, gives nothing, which advice
    // treats like a root-owned device.
    if (!owner || !owner->gr_name || !*owner->gr_name)
        return std::nullopt;
    return QString::fromLocal8Bit(owner->gr_name);
}

QString usualGroup(PortKind kind)
{
    return kind == PortKind::PrinterClass ? QStringLiteral("lp") : QStringLiteral("dialout");
}

QString advice(const QString &devicePath, const std::optional<QString> &group, PortKind kind)
{
    const QString denied = QStringLiteral("permission denied on %1").arg(devicePath);
    // Joining root's group would hand out far more than the port; such a device needs a
    // rule that gives it a group of its own.
    if (!group || *group == QLatin1String("root"))
        return denied + QStringLiteral(": only its owner may open it; a udev rule can give it "
                                       "a group such as %1, which you can then join")
                            .arg(usualGroup(kind));
    // Both %1 take the same group: "dialout" gives "...the group "dialout"; add yourself to it
    // with "sudo usermod -aG dialout $USER"...".
    return denied + QStringLiteral(": it belongs to the group \"%1\"; add yourself to it with "
                                   "\"sudo usermod -aG %1 $USER\", then log out and log in "
                                   "again")
                        .arg(*group);
}

QString adviceFor(const QString &devicePath, PortKind kind)
{
    return advice(devicePath, deviceGroup(devicePath), kind);
}

QList<Holder> holdersOf(const QString &devicePath, const QString &root)
{
    QList<Holder> holders;
    for (const QString &process : processFolders(root)) {
        const QDir fds(process + QStringLiteral("/fd"));
        for (const QString &fd :
             fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            // Links are compared with the path under root, so in a fixture the fd links must point
            // inside the fixture; a process whose fd folder cannot be read lists nothing and is
            // missed.
            if (QFile::symLinkTarget(fds.filePath(fd)) == under(root, devicePath)) {
                holders.append({QFileInfo(process).fileName().toLongLong(), programOf(process)});
                // One match is enough: a process holding several descriptors to the device is
                // listed once.
                break;
            }
        }
    }
    return holders;
}

QStringList printingSystems(const QString &root)
{
    QStringList running;
    for (const QString &process : processFolders(root)) {
        const QString program = programOf(process);
        // Each printing program is named once, in the order it is first found.
        if (PrintingPrograms.contains(program) && !running.contains(program))
            running.append(program);
    }
    return running;
}

QString busyAdvice(const QString &devicePath, PortKind kind, const QList<Holder> &holders,
                   const QStringList &printing)
{
    QString text =
        QStringLiteral("the device %1 is busy: another program has it open").arg(devicePath);
    QStringList named;
    for (const Holder &holder : holders)
        named.append(QStringLiteral("%1 (process %2)").arg(holder.program).arg(holder.pid));
    if (!named.isEmpty())
        text += QStringLiteral(" (") + named.join(QStringLiteral(", ")) + QLatin1Char(')');
    // The printing-system hint is given only for printer-class devices; a serial port, or no
    // printing program running, gets the plain close-that-program ending.
    if (kind == PortKind::PrinterClass && !printing.isEmpty()) {
        text += QStringLiteral("; a printing system (%1) is running and holds a printer it has "
                               "a queue for: disable that queue, or remove the printer from it, "
                               "and try again")
                    .arg(printing.join(QStringLiteral(", ")));
    } else {
        text += QStringLiteral("; close that program and try again");
    }
    return text;
}

QString busyAdviceFor(const QString &devicePath, PortKind kind)
{
    return busyAdvice(devicePath, kind, holdersOf(devicePath), printingSystems());
}

} // namespace PortPermission
