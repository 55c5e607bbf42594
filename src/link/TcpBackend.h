#pragma once

#include "link/PortBackend.h"
#include "link/TcpAddress.h"

#include <QTcpSocket>

// A network printer's raw port reached over TCP. It behaves as a serial line would: open
// connects (or keeps the connection), close disconnects, writes report what the connection
// took, reads wait as on a serial line; Break, flow control and the line settings mean
// nothing on a connection and are ignored. The printer closing the connection counts as the
// device going away.
class TcpBackend : public PortBackend
{
public:
    // How long a connection may take to be set up (after the host name is looked up)
    // before the printer is taken as unreachable.
    static constexpr int ConnectTimeoutMs = 3000;
    // How often a connection refused for want of a descriptor is tried again.
    static constexpr int ResourceRetryMs = 20;
    // Bytes received but not yet read, kept across a close and the next open (an answer
    // that came in between the command and its reading), and the most held at any time.
    static constexpr qint64 ReadBufferBytes = 256 * 1024;

    explicit TcpBackend(TcpAddress address);
    ~TcpBackend() override;

    bool open(const QString &mode) override;
    void close() override;
    bool isOpen() const override;
    void setFlowControl(int) override {}
    qint64 write(const QByteArray &data) override;
    QByteArray read(int count, int firstWaitMs, int gapMs) override;
    QByteArray readSliced(int count, int firstWaitMs, int gapMs, int &slicedAfterMs) override;
    void setBreak(bool) override {}
    QString errorText() const override { return m_error; }
    bool lost() const override { return m_lost; }
    bool losesAnswersWhenClosed() const override { return true; }

    const TcpAddress &address() const { return m_address; }

private:
    // A read whose first wait ends after sliceMs at most when nothing came (see readSliced).
    QByteArray readFor(int count, int firstWaitMs, int gapMs, int sliceMs, int &slicedAfterMs);
    bool connectToPrinter();
    // The reason a connection could not be made, in words for a technician.
    QString connectFailure() const;
    void onError(QAbstractSocket::SocketError error);
    // True when the printer has closed its end (or reset the connection).
    bool peerClosed() const;
    // Moves what the socket holds (and what has arrived at it) into the carried bytes.
    void keepReceived();
    QByteArray takeCarried(qint64 most);
    void hangUp();

    TcpAddress m_address;
    QTcpSocket m_socket;
    QByteArray m_carried;
    QString m_error;
    bool m_lost = false;
    // Set while this side connects or closes: the socket's reports are then read by the
    // caller, or are no fault at all.
    bool m_ownDoing = false;
};
