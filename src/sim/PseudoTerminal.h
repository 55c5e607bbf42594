#pragma once

#include <QString>

// A pseudo-terminal pair in raw mode: the master end, read and written by whatever plays
// the far device, and the path of the device end that a program opens as its serial port.
class PseudoTerminal
{
public:
    enum Option {
        // Reads and writes on the master end return at once instead of waiting.
        NonBlocking = 0x1,
        // Keeps the device end open too: the master never sees a hang-up when a program
        // closes it, and the line keeps its settings and unread bytes until it reopens.
        HoldDevice = 0x2,
    };

    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    // Creates the pair with the given options; false, with errorText(), when the system
    // refuses.
    bool open(int options = 0);
    // Closes both ends; a program that has the device open sees the line hang up.
    void close();

    bool isOpen() const { return m_master >= 0; }
    int master() const { return m_master; }
    // The held device end; -1 unless opened with HoldDevice.
    int device() const { return m_device; }
    // The device end's path, such as "/dev/pts/3".
    QString path() const { return m_path; }
    QString errorText() const { return m_error; }

private:
    bool failed(const QString &what);

    int m_master = -1;
    int m_device = -1;
    QString m_path;
    QString m_error;
};
