#include "link/PortKind.h"

#include "link/TcpAddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr std::array<PortKindTraits, 5> kindTable{{
    // Line settings of "None" and "SIM" are kept for the serial port chosen next.
    {PortKind::None, "", true, true, BreakSupport::Ignored, "", ""},
    {PortKind::Sim, "", true, true, BreakSupport::Ignored, "virtual", "Virtual Corvane printer"},
    {PortKind::Network, "network, raw TCP", false, false, BreakSupport::Ignored, "network",
     "Network printer, used before"},
    {PortKind::Serial, "", true, true, BreakSupport::Holds, "serial", ""},
    {PortKind::PrinterClass, "printer-class device, raw", false, false, BreakSupport::Refused,
     "printer-class", ""},
}};

QString underRoot(const QString &root, const QString &path)
{
    return root == QLatin1String("/") ? path : QDir::cleanPath(root + QLatin1Char('/') + path);
}

// The last resort for a device sysfs does not describe: asked without waiting, without
// becoming its controlling terminal.
bool opensAsTty(const QString &path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return true; // the serial port reports why it cannot open, as it always did
    const bool tty = ::isatty(fd);
    ::close(fd);
    return tty;
}

} // namespace

namespace PortKinds {

const PortKindTraits &traits(PortKind kind)
{
    return kindTable[size_t(kind)];
}

QString listEntry(PortKind kind, const QString &name)
{
    return name + QLatin1Char('\t') + QLatin1String(traits(kind).offeredAs);
}

QString portName(const QString &portText)
{
    QString name = portText;
    const qsizetype tab = name.indexOf(QLatin1Char('\t'));
    if (tab >= 0)
        name.truncate(tab);
    const qsizetype blanks = name.indexOf(QLatin1String("    "));
    if (blanks >= 0)
        name.truncate(blanks);
    return name.trimmed();
}

QString devicePath(const QString &name)
{
    return name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
}

bool isSerialName(const QString &name)
{
    QStringView rest(name);
    if (rest.startsWith(QLatin1String("/dev/serial/")))
        return true;
    if (rest.startsWith(QLatin1String("/dev/")))
        rest = rest.mid(5);
    return rest.startsWith(QLatin1String("COM")) || rest.startsWith(QLatin1String("tty"));
}

bool isPseudoTerminal(const QString &devicePath)
{
    return devicePath.startsWith(QLatin1String("/dev/pts/"));
}

std::optional<bool> isTtyDevice(unsigned major, unsigned minor, const QString &root)
{
    const QString subsystem =
        underRoot(root, QStringLiteral("/sys/dev/char/%1:%2/subsystem").arg(major).arg(minor));
    const QFileInfo link(subsystem);
    if (link.exists())
        return QFileInfo(link.symLinkTarget()).fileName() == QLatin1String("tty");
    // Pseudo-terminals and the console devices have no sysfs entry of their own.
    if ((major >= 136 && major <= 143) || major == 4 || major == 5)
        return true;
    return std::nullopt;
}

PortKind kindOf(const QString &portText, const QString &root)
{
    const QString name = portName(portText);
    if (name.isEmpty() || name == QLatin1String("None"))
        return PortKind::None;
    if (name == SimName)
        return PortKind::Sim;
    if (TcpAddress::parse(name))
        return PortKind::Network;
    if (isSerialName(name))
        return PortKind::Serial;
    const QString path = underRoot(root, devicePath(name));
    struct stat info
    {
    };
    // Anything else that is not a character device is left to the serial port, which says
    // why it cannot open it.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISCHR(info.st_mode))
        return PortKind::Serial;
    const std::optional<bool> tty = isTtyDevice(::major(info.st_rdev), ::minor(info.st_rdev), root);
    return (tty ? *tty : opensAsTty(path)) ? PortKind::Serial : PortKind::PrinterClass;
}

} // namespace PortKinds
