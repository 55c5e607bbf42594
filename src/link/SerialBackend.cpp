#include "link/SerialBackend.h"

#include "link/LineTiming.h"
#include "link/LineTransfer.h"
#include "link/PortKind.h"
#include "link/PortPermission.h"
#include "link/PortSettings.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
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
    return PortKinds::devicePath(m_device);
}

bool SerialBackend::isPseudoTerminal() const
{
    return PortKinds::isPseudoTerminal(devicePath());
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
    // A stalled line (flow control held, buffer full) is waited for, but what was taken is
    // reported rather than hang.
    const LineTransfer::Written written = LineTransfer::write(
        m_port.handle(), data, LineTiming::StallMs, LineTiming::MaxWriteMs, ::write);
    if (!written.failure.isEmpty())
        hangUp(written.failure);
    return written.bytes;
}

QByteArray SerialBackend::read(int count, int firstWaitMs, int gapMs)
{
    int slicedAfter = 0;
    return readFor(count, firstWaitMs, gapMs, qMax(0, firstWaitMs), slicedAfter);
}

QByteArray SerialBackend::readSliced(int count, int firstWaitMs, int gapMs, int &slicedAfterMs)
{
    return readFor(count, firstWaitMs, gapMs, LineTiming::WaitSliceMs, slicedAfterMs);
}

QByteArray SerialBackend::readFor(int count, int firstWaitMs, int gapMs, int sliceMs,
                                  int &slicedAfterMs)
{
    return LineTransfer::read(
        count, firstWaitMs, gapMs, sliceMs, LineTiming::MaxReadMs, slicedAfterMs,
        [this](qint64 most) { return m_port.isOpen() ? m_port.read(most) : QByteArray(); },
        [this](int ms) { return m_port.waitForReadyRead(ms); }, [this] { return isOpen(); });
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
