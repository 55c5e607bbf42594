#pragma once

#include <QString>

#include <optional>

// What a port name reaches, and what that kind of port has. Every place that treats ports
// differently by kind asks here rather than guessing from the name.
enum class PortKind {
    None,         // "None" or empty: opens nothing
    Sim,          // the built-in virtual printer
    Network,      // a network printer's raw TCP port
    Serial,       // a tty: serial port, USB modem or adapter, Bluetooth, pseudo-terminal
    PrinterClass, // a character device that is not a tty (a USB printer-class device)
};

// Whether Break reaches the line, means nothing there, or is refused with a message.
enum class BreakSupport { Holds, Ignored, Refused };

struct PortKindTraits
{
    PortKind kind;
    // How the status line names the line in place of its settings; empty for a serial line.
    const char *lineText;
    bool lineSettings;
    bool flowControl;
    BreakSupport breaks;
    // The kind in a port listing ("serial", "network", ...).
    const char *name;
    // What the port list says of a port of this kind that is no device; empty for devices,
    // which describe themselves.
    const char *offeredAs;
};

namespace PortKinds {

// The port of the built-in virtual printer.
inline constexpr QLatin1StringView SimName("SIM");

const PortKindTraits &traits(PortKind kind);

// A port list's entry for a port that is no device: its name, a tab, what it is.
QString listEntry(PortKind kind, const QString &name);
// The port name at the front of a port text: a short name ("ttyUSB0"), a full path, or a
// list entry whose description follows after a tab or four blanks.
QString portName(const QString &portText);
// The device file a port name stands for: a short name lives in /dev.
QString devicePath(const QString &name);
// The kind a port text reaches. A device path is looked at under root (its /dev and /sys),
// unless its name alone says it is a serial port.
PortKind kindOf(const QString &portText, const QString &root = QStringLiteral("/"));
inline const PortKindTraits &traitsOf(const QString &portText)
{
    return traits(kindOf(portText));
}

// The rule of the port display: a serial port by name, when after an optional "/dev/" it
// starts with "COM" or "tty" (letter case counts), or is a stable serial name under
// /dev/serial/. Such a port shows its rate and has Break.
bool isSerialName(const QString &name);
// A pseudo-terminal's device end: it carries eight bits whatever the line settings say.
bool isPseudoTerminal(const QString &devicePath);
// Whether the character device with this number is a tty, by its sysfs class under root,
// else by its major number; nullopt when neither tells.
std::optional<bool> isTtyDevice(unsigned major, unsigned minor,
                                const QString &root = QStringLiteral("/"));

} // namespace PortKinds
