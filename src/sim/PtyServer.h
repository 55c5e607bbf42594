#pragma once

#include "sim/PseudoTerminal.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

// A pseudo-terminal whose other end any terminal program can open as a serial port. It
// hands on what the far end writes and sends answers back, one write each, and keeps the
// device usable while the far end opens and closes it between operations.
class PtyServer : public QObject
{
    Q_OBJECT
public:
    explicit PtyServer(QObject *parent = nullptr);
    ~PtyServer() override;

    // Creates the pseudo-terminal; false, with errorText(), when the system refuses.
    bool open();
    // The device the far end opens, such as "/dev/pts/3".
    QString devicePath() const { return m_pty.path(); }
    QString errorText() const { return m_pty.errorText(); }

    // Answers the far end has not read are kept up to this much; further ones are dropped
    // whole, as a printer whose output buffer is full loses them.
    static constexpr qsizetype PendingLimit = 64 * 1024;

    void send(const QByteArray &bytes);

Q_SIGNALS:
    void received(const QByteArray &bytes);
    // The pseudo-terminal broke; nothing more will arrive.
    void failed(const QString &reason);
    // Answers began to be dropped, or the far end read again after some were.
    void traced(const QString &description);

private:
    void readMaster();
    void writePending();
    void fail(const QString &what);

    PseudoTerminal m_pty;
    QByteArray m_pending;
    qint64 m_droppedUnread = 0; // since the far end last read everything
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QTimer *m_exclusiveTimer = nullptr;
};
