#include "link/SerialBackend.h"

#include "link/PortPermission.h"
#include "link/PortSettings.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

QSerialPort::Parity parityFor(char code)
{
    switch (code) {
    case 'E':
        return QSerialPort::EvenParity;
    case 'O':
        return QSerialPort::OddParity;
    case 'M':
        return QSerialPort::MarkParity;
    case 'S':
        return QSerialPort::SpaceParity;
    default:
        return QSerialPort::NoParity;
    }
}

int remainingMs(const QDeadlineTimer &deadline)
{
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

} // namespace

SerialBackend::SerialBackend(QString device)
    : m_device(std::move(device))
{
    m_port.setPortName(m_device);
    // However fast the device sends, the program holds at most this much of it; the rest
    // waits in the device (and its flow control) until the reader catches up.
    m_port.setReadBufferSize(ReadBufferBytes);
    QObject::connect(&m_port, &QSerialPort::errorOccurred, &m_port,
                     [this](QSerialPort::SerialPortError error) { onError(error); });
}

SerialBackend::~SerialBackend()
{
    // The error handler must not run into a half-destroyed backend.
    QObject::disconnect(&m_port, nullptr, nullptr, nullptr);
    m_port.close();
}

bool SerialBackend::open(const QString &mode)
{
    if (!parseModeString(mode)) {
        close();
        m_error = QStringLiteral("the line settings \"%1\" cannot be used").arg(mode);
        return false;
    }
    if (!m_port.isOpen()) {
        m_lineErrors = 0;
        m_lost = false;
        m_port.clearError();
        if (!m_port.open(QIODevice::ReadWrite)) {
            m_error = openFailure();
            m_port.clearError();
            return false;
        }
    }
    // An open port is set anew in place, so that nothing already received is lost.
    if (!applyMode(mode)) {
        close();
        return false;
    }
    m_error.clear();
    return true;
}

QString SerialBackend::openFailure() const
{
    const QString path = devicePath();
    switch (m_port.error()) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("the device %1 does not exist: it is not connected (or was "
                              "disconnected), or the name is wrong")
            .arg(path);
    case QSerialPort::PermissionError:
        // A lock held by another program is reported as a permission error too; only a
        // device the user may not read and write needs the advice.
        if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0 && errno == EACCES)
            return PortPermission::adviceFor(path);
        if (::access(QFile::encodeName(path).constData(), F_OK) != 0)
            return QStringLiteral("the device %1 does not exist: it is not connected (or was "
                                  "disconnected), or the name is wrong")
                .arg(path);
        return QStringLiteral("the device %1 is busy: another program has it open (it is "
                              "locked); close that program and try again")
            .arg(path);
    default:
        return QStringLiteral("the device %1 cannot be opened: %2").arg(path, m_port.errorString());
    }
}

bool SerialBackend::applyMode(const QString &mode)
{
    const LineMode line = *parseModeString(mode);
    m_configuring = true;
    QStringList refused;
    const auto apply = [&](bool ok, const QString &what) {
        if (!ok)
            refused.append(what + QStringLiteral(" (") + m_port.errorString() + QLatin1Char(')'));
        m_port.clearError();
    };
    apply(m_port.setBaudRate(line.baud), QStringLiteral("baud=%1").arg(line.baud));
    apply(m_port.setDataBits(QSerialPort::DataBits(line.dataBits)),
          QStringLiteral("data=%1").arg(line.dataBits));
    apply(m_port.setParity(parityFor(line.parity)),
          QStringLiteral("parity=%1").arg(QLatin1Char(line.parity)));
    apply(m_port.setStopBits(line.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop),
          QStringLiteral("stop=%1").arg(line.stopBits));
    m_configuring = false;
    // A pseudo-terminal has no line to shape: it always carries eight bits without
    // parity, so its refusals do not matter. A real port that refuses a setting would
    // garble every byte, so it does not open.
    if (refused.isEmpty() || isPseudoTerminal())
        return true;
    m_error = QStringLiteral("the device refused ") + refused.join(QStringLiteral(", "));
    return false;
}

QString SerialBackend::devicePath() const
{
    return m_device.startsWith(QLatin1Char('/')) ? m_device : QStringLiteral("/dev/") + m_device;
}

bool SerialBackend::isPseudoTerminal() const
{
    return devicePath().startsWith(QLatin1String("/dev/pts/"));
}

void SerialBackend::close()
{
    if (m_port.isOpen())
        m_port.close();
}

bool SerialBackend::isOpen() const
{
    return m_port.isOpen();
}

void SerialBackend::setFlowControl(int mode)
{
    if (!m_port.isOpen() || mode < 0 || mode > 2)
        return;
    static constexpr QSerialPort::FlowControl modes[] = {
        QSerialPort::NoFlowControl, QSerialPort::SoftwareControl, QSerialPort::HardwareControl};
    // Pseudo-terminals ignore hardware flow control; a refusal leaves the line usable.
    m_configuring = true;
    if (!m_port.setFlowControl(modes[mode]))
        m_error = m_port.errorString();
    m_configuring = false;
    m_port.clearError();
}

qint64 SerialBackend::write(const QByteArray &data)
{
    if (!m_port.isOpen())
        return 0;
    const int fd = m_port.handle();
    const QDeadlineTimer whole(MaxWriteMs);
    QDeadlineTimer stall(StallMs);
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += n;
            stall.setRemainingTime(StallMs);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            hangUp(QString::fromLocal8Bit(std::strerror(errno)));
            break;
        }
        // The line is stalled (flow control held, buffer full): wait for room, but
        // report what was taken rather than hang.
        const int wait = qMin(remainingMs(stall), remainingMs(whole));
        if (wait <= 0)
            break;
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, wait);
        if (ready < 0 && errno != EINTR) {
            hangUp(QString::fromLocal8Bit(std::strerror(errno)));
            break;
        }
        if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT)) {
            hangUp(QStringLiteral("the line hung up"));
            break;
        }
    }
    return done;
}

QByteArray SerialBackend::read(int count, int firstWaitMs, int gapMs)
{
    int slicedAfter = 0;
    return readFor(count, firstWaitMs, gapMs, qMax(0, firstWaitMs), slicedAfter);
}

QByteArray SerialBackend::readSliced(int count, int firstWaitMs, int gapMs, int &slicedAfterMs)
{
    return readFor(count, firstWaitMs, gapMs, WaitSliceMs, slicedAfterMs);
}

QByteArray SerialBackend::readFor(int count, int firstWaitMs, int gapMs, int sliceMs,
                                  int &slicedAfterMs)
{
    QByteArray got;
    slicedAfterMs = 0;
    if (!m_port.isOpen() || count <= 0)
        return got;
    const int firstWait = qMax(0, firstWaitMs);
    const int slice = qMin(firstWait, sliceMs);
    QDeadlineTimer deadline(slice);
    QDeadlineTimer whole = QDeadlineTimer::Forever;
    for (;;) {
        const qsizetype before = got.size();
        got += m_port.read(count - got.size());
        if (got.size() >= count || !m_port.isOpen())
            break;
        if (!got.isEmpty() && whole.isForever())
            whole.setRemainingTime(MaxReadMs);
        if (!got.isEmpty() && whole.hasExpired())
            break;
        // Bytes already buffered count as an arrival: from them on only the gap is waited.
        if (got.size() > before)
            deadline.setRemainingTime(qMin(qMax(0, gapMs), remainingMs(whole)));
        // Asked even when the wait is over: bytes the device holds reach the buffer only
        // through a wait.
        const bool arrived = m_port.waitForReadyRead(remainingMs(deadline));
        if (!m_port.isOpen() || (!arrived && deadline.hasExpired()))
            break;
    }
    if (got.isEmpty() && m_port.isOpen() && slice < firstWait)
        slicedAfterMs = slice;
    return got;
}

void SerialBackend::setBreak(bool on)
{
    if (!m_port.isOpen())
        return;
    m_configuring = true;
    m_port.setBreakEnabled(on);
    m_configuring = false;
    m_port.clearError();
}

void SerialBackend::onError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || m_configuring)
        return;
    // Once closed, a gone device stops reporting; left open it would report without end.
    if (m_port.isOpen())
        hangUp(m_port.errorString());
}

void SerialBackend::hangUp(const QString &reason)
{
    ++m_lineErrors;
    m_lost = true;
    m_error = QStringLiteral("the device %1 was disconnected or stopped working (%2)")
                  .arg(devicePath(), reason);
    m_port.close();
}
