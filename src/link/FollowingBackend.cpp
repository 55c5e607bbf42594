/*
 * Resolves a lasting device identity to its current kernel path through PortLister on each open
 * that finds the line closed, then forwards I/O to an inner backend that the factory makes for
 * that name. The inner backend is reused while the name stays the same and replaced when it
 * changes. open sets m_missing and m_foundAgainOn, which errorText and foundAgainOn report. Every
 * other call reaches the inner backend only when one exists, or only while it is open.
 */
#include "link/FollowingBackend.h"

#include <QFileInfo>

FollowingBackend::FollowingBackend(QString identity, PortLister lister, Factory make)
    : m_identity(std::move(identity))
    , m_lister(std::move(lister))
    , m_make(std::move(make))
{
}

bool FollowingBackend::open(const QString &mode)
{
    // Cleared on every open, so foundAgainOn reports a move only for the latest open.
    m_foundAgainOn.clear();
    // An open line is not looked up again; the inner backend handles the repeated open.
    if (isOpen())
        return m_inner->open(mode);
    const std::optional<QString> path = m_lister.pathOf(m_identity);
    if (!path) {
        m_missing = QStringLiteral("the printer %1 is not connected: no device has that "
                                   "name now; plug it in (or switch it on) and try again")
                        .arg(m_identity);
        return false;
    }
    m_missing.clear();
    // A link is opened by its own name, so that what is told names the port as chosen.
    const QString name = m_identity.startsWith(QLatin1Char('/')) ? m_identity : *path;
    if (!m_inner || name != m_name) {
        m_inner = m_make(name);
        m_name = name;
    }
    // Only a change from an earlier found path counts. Example: first /dev/ttyUSB0, then
    // /dev/ttyUSB1 gives foundAgainOn /dev/ttyUSB1.
    if (!m_path.isEmpty() && *path != m_path)
        m_foundAgainOn = *path;
    m_path = *path;
    return m_inner->open(mode);
}

void FollowingBackend::close()
{
    if (m_inner)
        m_inner->close();
}

void FollowingBackend::setFlowControl(int mode)
{
    if (m_inner)
        m_inner->setFlowControl(mode);
}

qint64 FollowingBackend::write(const QByteArray &data)
{
    return isOpen() ? m_inner->write(data) : 0;
}

QByteArray FollowingBackend::read(int count, int firstWaitMs, int gapMs)
{
    return isOpen() ? m_inner->read(count, firstWaitMs, gapMs) : QByteArray();
}

QByteArray FollowingBackend::readSliced(int count, int firstWaitMs, int gapMs, int &slicedAfterMs)
{
    // Zeroed first, so a closed line reports 0.
    slicedAfterMs = 0;
    return isOpen() ? m_inner->readSliced(count, firstWaitMs, gapMs, slicedAfterMs) : QByteArray();
}

void FollowingBackend::setBreak(bool on)
{
    if (isOpen())
        m_inner->setBreak(on);
}

QString FollowingBackend::errorText() const
{
    // The not-connected message from the last open takes precedence over the inner backend's
    // error.
    if (!m_missing.isEmpty())
        return m_missing;
    return m_inner ? m_inner->errorText() : QString();
}

QString FollowingBackend::writeRefusal() const
{
    return m_inner ? m_inner->writeRefusal() : QString();
}

QString FollowingBackend::breakRefusal() const
{
    return m_inner ? m_inner->breakRefusal() : QString();
}
