#include "link/TcpBackend.h"

#include "link/LineTiming.h"
#include "link/LineTransfer.h"
#include "link/PortSettings.h"

#include <QThread>

#include <poll.h>
#include <sys/socket.h>

TcpBackend::TcpBackend(TcpAddress address)
    : m_address(std::move(address))
{
    m_socket.setReadBufferSize(ReadBufferBytes);
    QObject::connect(&m_socket, &QAbstractSocket::errorOccurred, &m_socket,
                     [this](QAbstractSocket::SocketError error) { onError(error); });
}

TcpBackend::~TcpBackend()
{
    QObject::disconnect(&m_socket, nullptr, nullptr, nullptr);
    m_socket.abort();
}

bool TcpBackend::open(const QString &mode)
{
    // The settings mean nothing on a connection, but a mode text no serial port would take
    // is refused alike, so that a port works the same whatever its kind.
    if (!parseModeString(mode)) {
        close();
        m_error = QStringLiteral("the line settings \"%1\" cannot be used").arg(mode);
        return false;
    }
    if (!m_address.error.isEmpty()) {
        m_error = m_address.error;
        return false;
    }
    if (isOpen()) {
        // A printer that closed the connection while it was idle is found now rather than
        // by the first write, which the system would take and lose.
        if (peerClosed()) {
            hangUp();
            return false;
        }
        m_error.clear();
        return true;
    }
    return connectToPrinter();
}

bool TcpBackend::connectToPrinter()
{
    // What a lost connection left unread belongs to it; what a close kept is the answer
    // to a command sent before it.
    if (m_lost)
        m_carried.clear();
    m_lost = false;
    m_error.clear();
    m_ownDoing = true;
    // A process out of descriptors waits for one to come free (other ports of a fleet end)
    // for as long as a connection may take.
    const QDeadlineTimer deadline(ConnectTimeoutMs);
    bool connected = false;
    for (;;) {
        m_socket.abort();
        m_socket.connectToHost(m_address.host, m_address.port);
        connected = m_socket.waitForConnected(LineTransfer::remainingMs(deadline));
        if (connected || m_socket.error() != QAbstractSocket::SocketResourceError ||
            deadline.hasExpired())
            break;
        QThread::msleep(ResourceRetryMs);
    }
    if (!connected) {
        m_error = connectFailure();
        m_socket.abort();
    }
    m_ownDoing = false;
    if (!connected)
        return false;
    // Keystrokes go out one by one as they are typed.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    return true;
}

QString TcpBackend::connectFailure() const
{
    const QString where = m_address.text();
    switch (m_socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("the printer at %1 refused the connection: nothing listens on "
                              "port %2 there (the printer's raw port is turned off, or the port "
                              "number is wrong)")
            .arg(where)
            .arg(m_address.port);
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("the host name %1 was not found: check the printer's name, or "
                              "type its IP address")
            .arg(m_address.host);
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("the printer at %1 did not answer within %2 seconds: it is "
                              "switched off, not on this network, or a firewall holds the "
                              "connection back")
            .arg(where)
            .arg(ConnectTimeoutMs / 1000);
    case QAbstractSocket::SocketResourceError:
        return QStringLiteral("this computer has no resource left for a connection to %1 "
                              "(%2): too many files or connections are open")
            .arg(where, m_socket.errorString().toLower());
    case QAbstractSocket::NetworkError:
        return QStringLiteral("there is no route to %1 (%2): check the printer's address and "
                              "this computer's network connection")
            .arg(where, m_socket.errorString().toLower());
    default:
        return QStringLiteral("cannot connect to the printer at %1: %2")
            .arg(where, m_socket.errorString());
    }
}

void TcpBackend::close()
{
    if (m_socket.state() == QAbstractSocket::UnconnectedState)
        return;
    m_ownDoing = true;
    keepReceived();
    m_socket.abort();
    m_ownDoing = false;
}

bool TcpBackend::isOpen() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

qint64 TcpBackend::write(const QByteArray &data)
{
    if (!isOpen())
        return 0;
    if (peerClosed()) {
        hangUp();
        return 0;
    }
    // Written straight to the connection, not through the socket's own buffer, which
    // takes everything at once: the count is what the connection took, and a printer
    // that reads nothing stalls the write as a held serial line does.
    const LineTransfer::Written written =
        LineTransfer::write(int(m_socket.socketDescriptor()), data, LineTiming::StallMs,
                            LineTiming::MaxWriteMs, [](int fd, const char *bytes, size_t size) {
                                return ::send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
                            });
    if (!written.failure.isEmpty())
        hangUp();
    return written.bytes;
}

QByteArray TcpBackend::read(int count, int firstWaitMs, int gapMs)
{
    int slicedAfterMs = 0;
    return readFor(count, firstWaitMs, gapMs, qMax(0, firstWaitMs), slicedAfterMs);
}

QByteArray TcpBackend::readSliced(int count, int firstWaitMs, int gapMs, int &slicedAfterMs)
{
    return readFor(count, firstWaitMs, gapMs, LineTiming::WaitSliceMs, slicedAfterMs);
}

QByteArray TcpBackend::readFor(int count, int firstWaitMs, int gapMs, int sliceMs,
                               int &slicedAfterMs)
{
    // What a close kept, or the last bytes before the printer closed the connection, come
    // before what the socket holds.
    const auto take = [this](qint64 most) {
        QByteArray part = takeCarried(most);
        if (isOpen())
            part += m_socket.read(most - part.size());
        return part;
    };
    return LineTransfer::read(
        count, firstWaitMs, gapMs, sliceMs, LineTiming::MaxReadMs, slicedAfterMs, take,
        [this](int ms) { return m_socket.waitForReadyRead(ms); }, [this] { return isOpen(); });
}

void TcpBackend::onError(QAbstractSocket::SocketError error)
{
    if (m_ownDoing || error == QAbstractSocket::SocketTimeoutError)
        return;
    hangUp();
}

bool TcpBackend::peerClosed() const
{
    pollfd p{int(m_socket.socketDescriptor()), POLLRDHUP, 0};
    if (p.fd < 0)
        return true;
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

void TcpBackend::keepReceived()
{
    // Asked with no wait: only what has already arrived is taken.
    while (m_carried.size() < ReadBufferBytes) {
        if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(0))
            break;
        const QByteArray part = m_socket.read(ReadBufferBytes - m_carried.size());
        if (part.isEmpty())
            break;
        m_carried += part;
    }
}

QByteArray TcpBackend::takeCarried(qint64 most)
{
    if (m_carried.isEmpty() || most <= 0)
        return {};
    const QByteArray part = m_carried.left(most);
    m_carried.remove(0, part.size());
    return part;
}

void TcpBackend::hangUp()
{
    if (m_lost)
        return;
    m_lost = true;
    m_error = QStringLiteral("the printer at %1 closed the connection").arg(m_address.text());
    m_ownDoing = true;
    m_carried += m_socket.readAll();
    m_socket.abort();
    m_ownDoing = false;
}
