#pragma once

#include "link/PortBackend.h"

// A device opened as a plain file of bytes, with no terminal calls: a USB printer-class
// device such as /dev/usb/lp0. Writes and reads wait as on a serial line; there are no line
// settings, no flow control and no Break. Where the device answers the printer-class
// requests, its device ID is read at open and its status names why a write failed.
class RawDeviceBackend : public PortBackend
{
public:
    explicit RawDeviceBackend(QString devicePath);
    ~RawDeviceBackend() override;

    bool open(const QString &mode) override;
    void close() override;
    bool isOpen() const override { return m_fd >= 0; }
    void setFlowControl(int) override {}
    qint64 write(const QByteArray &data) override;
    QByteArray read(int count, int firstWaitMs, int gapMs) override;
    QByteArray readSliced(int count, int firstWaitMs, int gapMs, int &slicedAfterMs) override;
    void setBreak(bool) override {}
    QString errorText() const override { return m_error; }
    bool lost() const override { return m_lost; }
    QString identity() const override { return m_identity; }
    QString writeRefusal() const override { return m_refusal; }
    QString breakRefusal() const override;

    QString devicePath() const { return m_path; }

private:
    QByteArray readFor(int count, int firstWaitMs, int gapMs, int sliceMs, int &slicedAfterMs);
    QByteArray take(qint64 most);
    bool waitForMore(int ms);
    QString openFailure(int error) const;
    // The printer's own report of a fault, in words; empty when it reports none or cannot.
    QString statusFault() const;
    void hangUp(const QString &reason);

    QString m_path;
    int m_fd = -1;
    QString m_error;
    QString m_identity;
    QString m_refusal;
    bool m_lost = false;
    // The device takes bytes but sends none back (a printer without a read channel).
    bool m_writeOnly = false;
};
