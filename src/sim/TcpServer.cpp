#include "sim/TcpServer.h"

#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <deque>
#include <utility>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

// Listens, and accepts the connections itself rather than through Qt's loop, which takes
// every connection the system has queued at once: a connection is accepted only while there
// is room for it, and kept as a bare descriptor until its turn (a socket object made at once
// would read a waiting connection's end of data and close it whole, answers and all).
class TcpListener : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;
    ~TcpListener() override
    {
        for (const int fd : waiting)
            ::close(fd);
    }

    std::deque<int> waiting;
};

std::optional<TcpServer::Endpoint> TcpServer::parseEndpoint(const QString &text)
{
    Endpoint endpoint{QHostAddress(QHostAddress::LocalHost), 0};
    QString port = text;
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        QString address = text.left(colon);
        if (address.startsWith(QLatin1Char('[')) && address.endsWith(QLatin1Char(']')))
            address = address.mid(1, address.size() - 2);
        else if (address.contains(QLatin1Char(':')))
            return std::nullopt;
        if (!endpoint.address.setAddress(address))
            return std::nullopt;
        port = text.mid(colon + 1);
    }
    bool ok = false;
    const uint number = port.toUInt(&ok);
    if (!ok || number > 65535 || port.isEmpty() || !port.front().isDigit())
        return std::nullopt;
    endpoint.port = quint16(number);
    return endpoint;
}

// The waiting connections' share of the descriptors the system gives the program.
static int waitingLimitForDescriptors()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return TcpServer::MaxWaiting;
    const rlim_t room = limit.rlim_cur > rlim_t(2 * TcpServer::DescriptorReserve)
                            ? limit.rlim_cur - TcpServer::DescriptorReserve
                            : limit.rlim_cur / 2;
    return int(qBound<rlim_t>(1, room, TcpServer::MaxWaiting));
}

TcpServer::TcpServer(QObject *parent)
    : QObject(parent)
    , m_server(new TcpListener(this))
    , m_waitingLimit(waitingLimitForDescriptors())
    , m_acceptRetry(new QTimer(this))
{
    m_acceptRetry->setSingleShot(true);
    m_acceptRetry->setInterval(AcceptRetryMs);
    connect(m_acceptRetry, &QTimer::timeout, this, [this] {
        m_acceptRefused = false;
        acceptWaiting();
    });
}

// Takes the connections the system has queued while there is room for them; the rest stay
// queued, and the listener is watched again once there is room.
void TcpServer::acceptWaiting()
{
    while (!m_acceptRefused && int(m_server->waiting.size()) < m_waitingLimit) {
        const int fd = ::accept4(int(m_server->socketDescriptor()), nullptr, nullptr,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            m_server->waiting.push_back(fd);
            takeNext();
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        // A host that gave up before it was accepted, or a signal: the next one is tried.
        if (errno == ECONNABORTED || errno == EINTR || errno == EPROTO)
            continue;
        if (errno == EBADF || errno == EINVAL || errno == ENOTSOCK || errno == EOPNOTSUPP) {
            m_acceptNotifier->setEnabled(false);
            Q_EMIT failed(QStringLiteral("accepting a connection failed: ") +
                          QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        acceptFailed(errno);
    }
    const bool room = !m_acceptRefused && int(m_server->waiting.size()) < m_waitingLimit;
    if (!room && m_acceptNotifier->isEnabled())
        Q_EMIT traced(m_acceptRefused ? QStringLiteral("no connection accepted until one ends")
                                      : QStringLiteral("%1 connections waiting: no more accepted "
                                                       "until one is taken")
                                            .arg(m_server->waiting.size()));
    m_acceptNotifier->setEnabled(room);
}

// The system refused a connection: out of descriptors or memory. Accepting rests until a
// connection ends and frees its descriptor, or a while when none is open.
void TcpServer::acceptFailed(int error)
{
    m_acceptRefused = true;
    Q_EMIT traced(QStringLiteral("accepting a connection failed: ") +
                  QString::fromLocal8Bit(std::strerror(error)));
    if (!m_client && m_server->waiting.empty())
        m_acceptRetry->start();
}

TcpServer::~TcpServer() = default;

bool TcpServer::listen(const Endpoint &endpoint)
{
    if (!m_server->listen(endpoint.address, endpoint.port)) {
        m_error = QStringLiteral("cannot listen on %1 port %2: %3")
                      .arg(endpoint.address.toString())
                      .arg(endpoint.port)
                      .arg(m_server->errorString());
        return false;
    }
    // Qt's own accepting is left off; the listener is watched here.
    m_server->pauseAccepting();
    m_acceptNotifier =
        new QSocketNotifier(m_server->socketDescriptor(), QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this, &TcpServer::acceptWaiting);
    return true;
}

QString TcpServer::listeningAt() const
{
    const QHostAddress address = m_server->serverAddress();
    QString host = address.toString();
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return host + QLatin1Char(':') + QString::number(m_server->serverPort());
}

// A printer's raw port serves one host at a time; the others wait until it is free.
void TcpServer::takeNext()
{
    if (m_client || m_server->waiting.empty())
        return;
    const int fd = m_server->waiting.front();
    m_server->waiting.pop_front();
    m_client = new QTcpSocket(this);
    if (!m_client->setSocketDescriptor(fd)) {
        Q_EMIT traced(QStringLiteral("a connection could not be taken: ") +
                      m_client->errorString());
        ::close(fd);
        delete std::exchange(m_client, nullptr);
        takeNext();
        return;
    }
    // The socket takes no more from the system than this until the printer has read it, so
    // a host that sends faster than the printer prints waits instead of filling memory.
    m_client->setReadBufferSize(ReadChunk);
    m_client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_client, &QTcpSocket::readyRead, this, &TcpServer::readClient);
    connect(m_client, &QTcpSocket::disconnected, this, &TcpServer::clientGone);
    connect(m_client, &QTcpSocket::bytesWritten, this, [this] {
        if (m_client && m_client->bytesToWrite() == 0 && m_droppedUnread > 0) {
            Q_EMIT traced(QStringLiteral("%1 answers dropped while the far end read nothing")
                              .arg(std::exchange(m_droppedUnread, 0)));
        }
    });
    Q_EMIT connectionStarted();
    // What a host sent while it waited, and its end if it has gone, come as on any
    // connection.
}

void TcpServer::readClient()
{
    // A receiver may end the connection (or the program) while it handles a chunk.
    while (m_client && m_client->bytesAvailable() > 0) {
        const QByteArray bytes = m_client->read(ReadChunk);
        if (bytes.isEmpty())
            break;
        Q_EMIT received(bytes);
    }
}

void TcpServer::clientGone()
{
    QTcpSocket *client = std::exchange(m_client, nullptr);
    // What came before the far end closed still reaches the printer.
    for (QByteArray last = client->read(ReadChunk); !last.isEmpty(); last = client->read(ReadChunk))
        Q_EMIT received(last);
    client->deleteLater();
    m_droppedUnread = 0;
    // The descriptor it held is free once the socket is gone.
    if (m_acceptRefused) {
        connect(client, &QObject::destroyed, this, [this] {
            m_acceptRetry->stop();
            m_acceptRefused = false;
            acceptWaiting();
        });
    }
    takeNext();
    // Taking the next one made room among the waiting.
    acceptWaiting();
}

void TcpServer::send(const QByteArray &bytes)
{
    if (!m_client || bytes.isEmpty())
        return;
    if (m_client->bytesToWrite() + bytes.size() > PendingLimit) {
        if (m_droppedUnread == 0)
            Q_EMIT traced(QStringLiteral("answers not read exceed %1 bytes: further answers "
                                         "dropped")
                              .arg(PendingLimit));
        ++m_droppedUnread;
        return;
    }
    // Out at once rather than on the next pass of the event loop: a host that has shut its
    // sending side is read to its end on that pass, and the socket closed with the answer
    // still waiting in it.
    m_client->write(bytes);
    m_client->flush();
}
