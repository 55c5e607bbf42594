#include "sim/TcpServer.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <deque>
#include <functional>
#include <utility>

#include <unistd.h>

// Keeps the connections it accepts as bare descriptors. A socket object made at once would
// read a waiting connection's end of data and close it whole, answers and all.
class TcpListener : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;
    ~TcpListener() override
    {
        for (const qintptr fd : waiting)
            ::close(int(fd));
    }

    std::deque<qintptr> waiting;
    std::function<void()> arrived;

protected:
    void incomingConnection(qintptr fd) override
    {
        waiting.push_back(fd);
        if (arrived)
            arrived();
    }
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

TcpServer::TcpServer(QObject *parent)
    : QObject(parent)
    , m_server(new TcpListener(this))
{
    m_server->arrived = [this] { takeNext(); };
    connect(m_server, &QTcpServer::acceptError, this, [this] {
        Q_EMIT failed(QStringLiteral("accepting a connection failed: ") + m_server->errorString());
    });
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
    const qintptr fd = m_server->waiting.front();
    m_server->waiting.pop_front();
    m_client = new QTcpSocket(this);
    if (!m_client->setSocketDescriptor(fd)) {
        Q_EMIT traced(QStringLiteral("a connection could not be taken: ") +
                      m_client->errorString());
        ::close(int(fd));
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
    for (QByteArray last = client->read(ReadChunk); !last.isEmpty();
         last = client->read(ReadChunk))
        Q_EMIT received(last);
    client->deleteLater();
    m_droppedUnread = 0;
    takeNext();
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
