#include "sim/PtyServer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

PtyServer::PtyServer(QObject *parent)
    : QObject(parent)
{
}

PtyServer::~PtyServer() = default;

bool PtyServer::open()
{
    // The device end is held open by us, so the line survives the far end closing it.
    if (!m_pty.open(PseudoTerminal::NonBlocking | PseudoTerminal::HoldDevice))
        return false;
    const int master = m_pty.master();
    m_readNotifier = new QSocketNotifier(master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyServer::readMaster);
    m_writeNotifier = new QSocketNotifier(master, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyServer::writePending);

    // A serial-port library claims the device exclusively while it has it open and gives it
    // up when it closes; a program killed meanwhile never does, and since we hold the device
    // open the claim would outlive it and lock every later program out. Lock files already
    // keep two serial-port programs apart, so the claim is lifted regularly.
    m_exclusiveTimer = new QTimer(this);
    connect(m_exclusiveTimer, &QTimer::timeout, this,
            [this] { ::ioctl(m_pty.device(), TIOCNXCL); });
    m_exclusiveTimer->start(1000);
    return true;
}

void PtyServer::send(const QByteArray &bytes)
{
    if (!m_pty.isOpen() || bytes.isEmpty())
        return;
    if (m_pending.size() + bytes.size() > PendingLimit) {
        if (m_droppedUnread == 0)
            Q_EMIT traced(QStringLiteral("answers not read exceed %1 bytes: further answers "
                                         "dropped")
                              .arg(PendingLimit));
        ++m_droppedUnread;
        return;
    }
    m_pending += bytes;
    if (!m_writeNotifier->isEnabled())
        writePending();
}

void PtyServer::readMaster()
{
    char buffer[4096];
    const ssize_t n = ::read(m_pty.master(), buffer, sizeof buffer);
    if (n > 0)
        Q_EMIT received(QByteArray(buffer, qsizetype(n)));
    else if (n < 0 && errno != EAGAIN && errno != EINTR)
        fail(QStringLiteral("reading"));
}

// Answers go out in one write each; only when the line's buffer is full (a far end that
// reads nothing) does the rest wait until it has room.
void PtyServer::writePending()
{
    while (!m_pending.isEmpty()) {
        const ssize_t n = ::write(m_pty.master(), m_pending.constData(), size_t(m_pending.size()));
        if (n > 0) {
            m_pending.remove(0, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            fail(QStringLiteral("writing"));
            return;
        }
        break;
    }
    m_writeNotifier->setEnabled(!m_pending.isEmpty());
    if (m_pending.isEmpty() && m_droppedUnread > 0)
        Q_EMIT traced(QStringLiteral("%1 answers dropped while the far end read nothing")
                          .arg(std::exchange(m_droppedUnread, 0)));
}

void PtyServer::fail(const QString &what)
{
    const QString reason =
        QStringLiteral("%1 %2 failed: %3")
            .arg(what, m_pty.path(), QString::fromLocal8Bit(std::strerror(errno)));
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    m_pending.clear();
    Q_EMIT failed(reason);
}
