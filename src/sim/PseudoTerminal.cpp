#include "sim/PseudoTerminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::~PseudoTerminal()
{
    close();
}

bool PseudoTerminal::open(int options)
{
    close();
    const int nonBlocking = (options & NonBlocking) ? O_NONBLOCK : 0;
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | nonBlocking);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return failed(QStringLiteral("cannot create a pseudo-terminal"));
    const char *name = ::ptsname(m_master);
    if (!name)
        return failed(QStringLiteral("cannot name a pseudo-terminal"));
    m_path = QString::fromLocal8Bit(name);
    int lineEnd = m_master;
    if (options & HoldDevice) {
        m_device = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        lineEnd = m_device;
    }
    termios mode{};
    if (lineEnd < 0 || ::tcgetattr(lineEnd, &mode) != 0)
        return failed(QStringLiteral("cannot open ") + m_path);
    // Raw, so that no echo or line editing touches the bytes; both ends share the mode.
    // Serial-port libraries restore the mode they found when they close, so the line stays
    // raw between programs.
    ::cfmakeraw(&mode);
    mode.c_cflag |= CLOCAL | CREAD;
    ::tcsetattr(lineEnd, TCSANOW, &mode);
    return true;
}

void PseudoTerminal::close()
{
    if (m_device >= 0)
        ::close(m_device);
    if (m_master >= 0)
        ::close(m_master);
    m_device = -1;
    m_master = -1;
}

bool PseudoTerminal::failed(const QString &what)
{
    m_error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    close();
    m_path.clear();
    return false;
}
