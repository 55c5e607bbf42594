/*
 * Drives the master side of a non-blocking pseudo-terminal under deadlines. Writes and reads loop
 * over partial transfers, and when the descriptor would block they poll for readiness until the
 * deadline. drain takes what is queued without waiting. close first opens the device end and keeps
 * that descriptor until destruction, and only then hangs up the master.
 */
#include "support/PtyMaster.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

int waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    pollfd p{fd, events, 0};
    const int ms = int(qMax<qint64>(0, deadline.remainingTime()));
    // Returns the ready events, or 0 on timeout or error; either way the caller retries and checks
    // its own deadline.
    return ::poll(&p, 1, ms) > 0 ? p.revents : 0;
}

} // namespace

PtyMaster::PtyMaster()
{
    m_pty.open(PseudoTerminal::NonBlocking);
}

PtyMaster::~PtyMaster()
{
    m_pty.close();
    if (m_numberHeld >= 0)
        ::close(m_numberHeld);
}

bool PtyMaster::write(const QByteArray &bytes, int deadlineMs)
{
    const QDeadlineTimer deadline(deadlineMs);
    qsizetype done = 0;
    while (m_pty.isOpen() && done < bytes.size()) {
        const ssize_t n =
            ::write(m_pty.master(), bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (errno == EAGAIN || errno == EINTR) {
            // Only a blocked write ends on the deadline; bytes that keep being taken are written
            // even after it.
            if (deadline.hasExpired())
                return false;
            waitFor(m_pty.master(), POLLOUT, deadline);
        } else {
            return false;
        }
    }
    return done == bytes.size();
}

QByteArray PtyMaster::read(qsizetype count, int deadlineMs)
{
    const QDeadlineTimer deadline(deadlineMs);
    QByteArray got;
    char buffer[4096];
    while (m_pty.isOpen() && got.size() < count) {
        const size_t want = size_t(qMin<qsizetype>(sizeof buffer, count - got.size()));
        const ssize_t n = ::read(m_pty.master(), buffer, want);
        if (n > 0) {
            got.append(buffer, n);
            continue;
        }
        // EIO: the device end is closed, so nothing more can come.
        if (n == 0 || (errno != EAGAIN && errno != EINTR) || deadline.hasExpired())
            break;
        waitFor(m_pty.master(), POLLIN, deadline);
    }
    return got;
}

QByteArray PtyMaster::drain()
{
    QByteArray got;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_pty.master(), buffer, sizeof buffer);
        // Ends on zero or would-block, so it returns at once, possibly with nothing.
        if (n <= 0)
            return got;
        got.append(buffer, n);
    }
}

termios PtyMaster::lineSettings() const
{
    termios t{};
    ::tcgetattr(m_pty.master(), &t);
    return t;
}

void PtyMaster::close()
{
    // Opened only on the first close while open, so a later close keeps the descriptor it already
    // holds.
    if (m_pty.isOpen() && m_numberHeld < 0)
        m_numberHeld = ::open(QFile::encodeName(m_pty.path()).constData(),
                              O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    m_pty.close();
}
