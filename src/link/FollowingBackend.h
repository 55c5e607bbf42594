#pragma once

#include "link/PortBackend.h"
#include "link/PortLister.h"

#include <functional>
#include <memory>

// A device known by something that outlives its kernel path: a /dev/serial/by-id/ link or
// a USB serial number. Each open that finds the line closed looks for the device anew, so
// that a printer replugged on another path is found again; the path it was found on is told.
class FollowingBackend : public PortBackend
{
public:
    // Makes the backend that opens a device by name.
    using Factory = std::function<std::unique_ptr<PortBackend>(const QString &name)>;

    FollowingBackend(QString identity, PortLister lister, Factory make);

    bool open(const QString &mode) override;
    void close() override;
    bool isOpen() const override { return m_inner && m_inner->isOpen(); }
    void setFlowControl(int mode) override;
    qint64 write(const QByteArray &data) override;
    QByteArray read(int count, int firstWaitMs, int gapMs) override;
    QByteArray readSliced(int count, int firstWaitMs, int gapMs, int &slicedAfterMs) override;
    void setBreak(bool on) override;
    QString errorText() const override;
    bool lost() const override { return m_inner && m_inner->lost(); }
    QString identity() const override { return m_inner ? m_inner->identity() : QString(); }
    QString writeRefusal() const override;
    QString breakRefusal() const override;
    QString foundAgainOn() const override { return m_foundAgainOn; }

private:
    QString m_identity;
    PortLister m_lister;
    Factory m_make;
    std::unique_ptr<PortBackend> m_inner;
    // The name the inner backend opens, and the kernel path the device was on last.
    QString m_name;
    QString m_path;
    QString m_foundAgainOn;
    QString m_missing;
};
