#pragma once

#include "link/PortBackend.h"

// A port name that opens nothing ("None", a missing device): refuses writes, reads nothing.
class NullBackend : public PortBackend
{
public:
    // byDesign: the name means "no port" ("None"), so its refusals are no fault; otherwise
    // the name cannot be opened, for reason.
    explicit NullBackend(QString reason = {}, bool byDesign = true)
        : m_reason(std::move(reason))
        , m_byDesign(byDesign)
    {
    }

    bool open(const QString &) override { return false; }
    void close() override {}
    bool isOpen() const override { return false; }
    void setFlowControl(int) override {}
    qint64 write(const QByteArray &) override { return 0; }
    QByteArray read(int, int, int) override { return {}; }
    void setBreak(bool) override {}
    QString errorText() const override { return m_reason; }
    bool opensNothing() const override { return m_byDesign; }

private:
    QString m_reason;
    bool m_byDesign = true;
};
