/*
 * Serves the PortBackend calls over a device opened with plain POSIX open, read, write and poll.
 * open checks the mode text, opens the device non-blocking and keeps the printer's device ID as
 * the identity. write and both reads hand the descriptor to LineTransfer with LineTiming limits,
 * supplying take, waitForMore and isOpen as callbacks. A read or write failure goes through
 * hangUp, which sets m_lost and m_error and closes; a write that only stalls leaves the port open
 * and keeps the printer's status fault in m_refusal. m_writeOnly, set when a read gives EINVAL,
 * makes later reads return nothing and waits merely sleep.
 */
#include "link/RawDeviceBackend.h"

#include "link/LineTiming.h"
#include "link/LineTransfer.h"
#include "link/PortPermission.h"
#include "link/PortSettings.h"
#include "link/PrinterClass.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

RawDeviceBackend::RawDeviceBackend(QString devicePath)
    : m_path(std::move(devicePath))
{
}

RawDeviceBackend::~RawDeviceBackend()
{
    close();
}

bool RawDeviceBackend::open(const QString &mode)
{
    // The settings mean nothing here, but a mode text no serial port would take is refused
    // alike, so that a port works the same whatever its kind.
    if (!parseModeString(mode)) {
        // A refused mode also closes a port that was already open.
        close();
        m_error = QStringLiteral("the line settings \"%1\" cannot be used").arg(mode);
        return false;
    }
    // A second open with a usable mode keeps the descriptor and clears the error; m_lost and the
    // other flags are left as they are.
    if (isOpen()) {
        m_error.clear();
        return true;
    }
    m_lost = false;
    m_writeOnly = false;
    m_refusal.clear();
    // O_NONBLOCK makes read give EAGAIN rather than block, as take expects; all waiting is done by
    // poll.
    m_fd =
        ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = openFailure(errno);
        return false;
    }
    m_error.clear();
    // A device that does not answer gives an empty ID, so maker and model are both empty, text()
    // returns the empty model and the identity is empty.
    m_identity = PrinterClass::parseDeviceId(PrinterClass::queryDeviceId(m_fd)).text();
    return true;
}

QString RawDeviceBackend::openFailure(int error) const
{
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return QStringLiteral("the device %1 does not exist: it is not connected (or was "
                              "disconnected), or the name is wrong")
            .arg(m_path);
    case EACCES:
    case EPERM:
        return PortPermission::adviceFor(m_path, PortKind::PrinterClass);
    case EBUSY:
        return PortPermission::busyAdviceFor(m_path, PortKind::PrinterClass);
    default:
        return QStringLiteral("the device %1 cannot be opened: %2")
            .arg(m_path, QString::fromLocal8Bit(std::strerror(error)));
    }
}

void RawDeviceBackend::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

qint64 RawDeviceBackend::write(const QByteArray &data)
{
    // The refusal describes only the latest write.
    m_refusal.clear();
    if (!isOpen())
        return 0;
    const LineTransfer::Written written =
        LineTransfer::write(m_fd, data, LineTiming::StallMs, LineTiming::MaxWriteMs, ::write);
    // A failure hangs up, with the printer's own fault preferred as the reason; zero bytes with no
    // failure is a stall, which leaves the port open and keeps the fault, possibly empty, as the
    // refusal.
    if (written.bytes == 0 || !written.failure.isEmpty()) {
        // A printer that stops taking bytes says why, where it can.
        const QString fault = statusFault();
        if (!written.failure.isEmpty())
            hangUp(fault.isEmpty() ? written.failure : fault);
        else
            m_refusal = fault;
    }
    return written.bytes;
}

QString RawDeviceBackend::statusFault() const
{
    if (!isOpen())
        return {};
    const std::optional<int> status = PrinterClass::queryStatus(m_fd);
    const QString fault = status ? PrinterClass::faultOf(*status) : QString();
    return fault.isEmpty() ? QString() : QStringLiteral("the printer reports: ") + fault;
}

QByteArray RawDeviceBackend::read(int count, int firstWaitMs, int gapMs)
{
    int slicedAfter = 0;
    // A plain read waits its whole first wait as one slice (a negative wait counts as 0), so the
    // sliced time it reports is dropped.
    return readFor(count, firstWaitMs, gapMs, qMax(0, firstWaitMs), slicedAfter);
}

QByteArray RawDeviceBackend::readSliced(int count, int firstWaitMs, int gapMs, int &slicedAfterMs)
{
    return readFor(count, firstWaitMs, gapMs, LineTiming::WaitSliceMs, slicedAfterMs);
}

QByteArray RawDeviceBackend::readFor(int count, int firstWaitMs, int gapMs, int sliceMs,
                                     int &slicedAfterMs)
{
    return LineTransfer::read(
        count, firstWaitMs, gapMs, sliceMs, LineTiming::MaxReadMs, slicedAfterMs,
        [this](qint64 most) { return take(most); }, [this](int ms) { return waitForMore(ms); },
        [this] { return isOpen(); });
}

QByteArray RawDeviceBackend::take(qint64 most)
{
    QByteArray got;
    // Reads until most bytes are in, EAGAIN, EINVAL, or a hang-up, which closes the port and so
    // ends the loop.
    while (isOpen() && !m_writeOnly && got.size() < most) {
        char buffer[4096];
        // Chunks are at most 4096 bytes: with most 10000 and 8192 already read, 1808 are asked
        // for.
        const size_t want = size_t(qMin<qint64>(qint64(sizeof buffer), most - got.size()));
        const ssize_t n = ::read(m_fd, buffer, want);
        if (n > 0) {
            got.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // A printer without a read channel refuses reads: its answers are simply none.
        if (n < 0 && errno == EINVAL) {
            m_writeOnly = true;
            break;
        }
        // A read of 0 bytes (end of file) and any other error both count as the device going away.
        hangUp(n == 0 ? QStringLiteral("the line hung up")
                      : QString::fromLocal8Bit(std::strerror(errno)));
    }
    return got;
}

bool RawDeviceBackend::waitForMore(int ms)
{
    if (!isOpen())
        return false;
    if (m_writeOnly) {
        // Nothing will come; the wait is spent as a serial line's would be.
        ::poll(nullptr, 0, ms);
        return false;
    }
    pollfd p{m_fd, POLLIN, 0};
    // A negative ms is raised to 0, since poll would wait without end on a negative timeout.
    const int ready = ::poll(&p, 1, qMax(0, ms));
    if (ready <= 0)
        return false;
    // Bytes that came before a hang-up are read first; the hang-up is found by the read.
    return p.revents & (POLLIN | POLLHUP | POLLERR);
}

QString RawDeviceBackend::breakRefusal() const
{
    return QStringLiteral("%1 is a printer-class device, which has no Break: none was sent")
        .arg(m_path);
}

// m_lost stays true until a fresh open clears it.
void RawDeviceBackend::hangUp(const QString &reason)
{
    m_lost = true;
    m_error = QStringLiteral("the device %1 was disconnected or stopped working (%2)")
                  .arg(m_path, reason);
    close();
}
