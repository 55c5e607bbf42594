#pragma once

#include <QByteArray>
#include <QString>

// One way of reaching a printer: a serial line, the built-in virtual printer, or nothing.
// The printer-port control chooses a backend by port name and forwards its operations.
// No operation blocks longer than the waits it is given.
class PortBackend
{
public:
    virtual ~PortBackend() = default;

    // Opens (or reopens) with a mode text; false when the port cannot be used.
    virtual bool open(const QString &mode) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // 0 none, 1 Xon/Xoff, 2 hardware.
    virtual void setFlowControl(int mode) = 0;
    // Writes from the start of data; returns how many bytes the line took (0 when refused).
    virtual qint64 write(const QByteArray &data) = 0;
    // Up to count bytes: waits at most firstWaitMs for the first, then gapMs for each next.
    virtual QByteArray read(int count, int firstWaitMs, int gapMs) = 0;
    // As read, but a long wait for the first byte may end after only a slice of it, so that
    // the caller can look for a request to stop: nothing is returned, slicedAfterMs says how
    // long the read waited, and the caller waits again for the rest. slicedAfterMs is 0 when
    // the whole wait was spent or bytes came. By default the whole wait is one read.
    virtual QByteArray readSliced(int count, int firstWaitMs, int gapMs, int &slicedAfterMs)
    {
        slicedAfterMs = 0;
        return read(count, firstWaitMs, gapMs);
    }
    virtual void setBreak(bool on) = 0;
    // Why the last open failed, or why an open line closed, in words for a technician.
    virtual QString errorText() const { return {}; }
    // True when the device went away (or failed) while open; cleared by the next open.
    virtual bool lost() const { return false; }
    // True for a name that opens nothing by design ("None"): its refusals are no fault.
    virtual bool opensNothing() const { return false; }
    // True when the far end loses what it sends while the port is closed (a network
    // connection): such a port stays open through the close between a command and the
    // reading of its answer.
    virtual bool losesAnswersWhenClosed() const { return false; }
    // What the device says it is (maker and model), when it says.
    virtual QString identity() const { return {}; }
    // Why the last write took nothing while the line stayed open, when the device says.
    virtual QString writeRefusal() const { return {}; }
    // Why a Break is refused; empty when the port takes (or ignores) one.
    virtual QString breakRefusal() const { return {}; }
    // The device path a port known by a stable name was found on at the last open, when it
    // differs from the path before; empty otherwise.
    virtual QString foundAgainOn() const { return {}; }
};
