#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/types.h>

// The waits every kind of line shares: a write that reports what the line took rather than
// hang, and a read with a wait for the first byte and a gap that ends the answer.
namespace LineTransfer {

inline int remainingMs(const QDeadlineTimer &deadline)
{
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

struct Written
{
    qint64 bytes = 0;
    // Why the line failed while writing; empty while it works.
    QString failure;
};

// Writes data to a non-blocking descriptor through put (write or send), from the start. A
// stalled line (flow control held, buffer full) is waited for at most stallMs without
// progress and wholeMs in all.
template<typename Put>
Written write(int fd, const QByteArray &data, int stallMs, int wholeMs, Put put)
{
    const QDeadlineTimer whole(wholeMs);
    QDeadlineTimer stall(stallMs);
    Written result;
    while (result.bytes < data.size()) {
        const ssize_t n =
            put(fd, data.constData() + result.bytes, size_t(data.size() - result.bytes));
        if (n > 0) {
            result.bytes += n;
            stall.setRemainingTime(stallMs);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            result.failure = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        const int wait = qMin(remainingMs(stall), remainingMs(whole));
        if (wait <= 0)
            break;
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, wait);
        if (ready < 0 && errno != EINTR) {
            result.failure = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT)) {
            result.failure = QStringLiteral("the line hung up");
            break;
        }
    }
    return result;
}

// Up to count bytes: waits at most firstWaitMs for the first, cut into slices of sliceMs
// (slicedAfterMs then says how long a read that got nothing waited, 0 when it waited all of
// firstWaitMs or bytes came), then gapMs for each next, and returns after maxReadMs once
// bytes came however fast they keep coming. take(most) returns what has arrived,
// waitForMore(ms) waits for more, isOpen() tells whether the line is still there.
template<typename Take, typename WaitForMore, typename IsOpen>
QByteArray read(int count, int firstWaitMs, int gapMs, int sliceMs, int maxReadMs,
                int &slicedAfterMs, Take take, WaitForMore waitForMore, IsOpen isOpen)
{
    QByteArray got;
    slicedAfterMs = 0;
    if (!isOpen() || count <= 0)
        return got;
    const int firstWait = qMax(0, firstWaitMs);
    const int slice = qMin(firstWait, sliceMs);
    QDeadlineTimer deadline(slice);
    QDeadlineTimer whole = QDeadlineTimer::Forever;
    for (;;) {
        const qsizetype before = got.size();
        got += take(count - got.size());
        if (got.size() >= count || !isOpen())
            break;
        if (!got.isEmpty() && whole.isForever())
            whole.setRemainingTime(maxReadMs);
        if (!got.isEmpty() && whole.hasExpired())
            break;
        // Bytes already buffered count as an arrival: from them on only the gap is waited.
        if (got.size() > before)
            deadline.setRemainingTime(qMin(qMax(0, gapMs), remainingMs(whole)));
        // Asked even when the wait is over: bytes the device holds reach the buffer only
        // through a wait. A line that went away is taken from once more, at the top.
        const bool arrived = waitForMore(remainingMs(deadline));
        if (isOpen() && !arrived && deadline.hasExpired())
            break;
    }
    if (got.isEmpty() && isOpen() && slice < firstWait)
        slicedAfterMs = slice;
    return got;
}

} // namespace LineTransfer
