#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <optional>

class QSocketNotifier;
class QTcpSocket;
class QTimer;
class TcpListener;

// A listening socket that serves the virtual printer as a network printer's raw port does:
// one connection at a time (the next waits until it ends), what the far end sends handed on,
// answers sent back on the connection of the moment. A connection that waits is left
// untouched until its turn, so that one whose host has already shut its sending side still
// gets the answers to what it sent. Each waiting connection holds a descriptor: at most
// waitingLimit() of them wait here, and beyond that, or when the system has no descriptor
// left, the server stops accepting (later hosts wait in the system's queue) and serves the
// connections it has, accepting again once one has been taken or has ended.
class TcpServer : public QObject
{
    Q_OBJECT
public:
    struct Endpoint
    {
        QHostAddress address;
        quint16 port = 0;
    };
    // "[ADDRESS:]PORT": a numeric address (loopback when none is given) and a port, 0 for
    // any free one; IPv6 addresses in brackets. nullopt when it is neither.
    static std::optional<Endpoint> parseEndpoint(const QString &text);

    explicit TcpServer(QObject *parent = nullptr);
    ~TcpServer() override;

    // Starts listening; false, with errorText(), when the system refuses.
    bool listen(const Endpoint &endpoint);
    // Where it listens, "127.0.0.1:9100" ("[::1]:9100" for IPv6).
    QString listeningAt() const;
    QString errorText() const { return m_error; }

    // Answers the far end has not read are kept up to this much; further ones are dropped
    // whole, as a printer whose output buffer is full loses them.
    static constexpr qsizetype PendingLimit = 64 * 1024;
    // What the connection holds at most before the printer takes it, and the most one
    // received() hands on.
    static constexpr qint64 ReadChunk = 64 * 1024;

    // Connections that wait for their turn at most, fewer when the descriptor limit leaves
    // less room (DescriptorReserve descriptors are kept for the program's own files).
    static constexpr int MaxWaiting = 32;
    static constexpr int DescriptorReserve = 24;
    // How long accepting rests after the system refused a connection (no descriptor left)
    // when no connection is open whose end would free one.
    static constexpr int AcceptRetryMs = 1000;

    // Sent on the current connection; dropped when there is none.
    void send(const QByteArray &bytes);

Q_SIGNALS:
    void received(const QByteArray &bytes);
    // A new connection is served: whatever the last host left unfinished is over.
    void connectionStarted();
    // The listening socket broke; no connection will come any more.
    void failed(const QString &reason);
    void traced(const QString &description);

private:
    void acceptWaiting();
    void acceptFailed(int error);
    void takeNext();
    void readClient();
    void clientGone();

    TcpListener *m_server = nullptr;
    QTcpSocket *m_client = nullptr;
    QString m_error;
    qint64 m_droppedUnread = 0;
    int m_waitingLimit = MaxWaiting;
    bool m_acceptRefused = false; // the system refused a connection; waiting for a free one
    QTimer *m_acceptRetry = nullptr;
    QSocketNotifier *m_acceptNotifier = nullptr;
};
