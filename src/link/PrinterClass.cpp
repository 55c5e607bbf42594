#include "link/PrinterClass.h"

#include <QStringList>

#include <linux/lp.h>
#include <sys/ioctl.h>

namespace {

// The usblp driver's device-ID request: the buffer's length is part of the request number.
constexpr int DeviceIdBytes = 1024;
constexpr unsigned long GetDeviceId = _IOC(_IOC_READ, 'P', 1, DeviceIdBytes);

// A two-byte length prefix is told from text by its first byte: no key starts below "0".
QByteArray withoutLength(const QByteArray &id)
{
    if (id.size() < 2 || quint8(id.at(0)) >= '0')
        return id;
    const int length = (quint8(id.at(0)) << 8) | quint8(id.at(1));
    return id.mid(2, qMax(0, length - 2));
}

} // namespace

namespace PrinterClass {

QString DeviceId::text() const
{
    if (model.startsWith(maker, Qt::CaseInsensitive))
        return model;
    return (maker + QLatin1Char(' ') + model).trimmed();
}

DeviceId parseDeviceId(const QByteArray &id)
{
    DeviceId parsed;
    const QString text = QString::fromLatin1(withoutLength(id));
    for (const QString &field : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = field.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString key = field.left(colon).trimmed().toUpper();
        const QString value = field.mid(colon + 1).trimmed();
        if (key == QLatin1String("MFG") || key == QLatin1String("MANUFACTURER"))
            parsed.maker = value;
        else if (key == QLatin1String("MDL") || key == QLatin1String("MODEL"))
            parsed.model = value;
        else if (key == QLatin1String("SN") || key == QLatin1String("SERIALNUMBER"))
            parsed.serialNumber = value;
    }
    return parsed;
}

QString faultOf(int status)
{
    // The port's status lines: paper-empty is active high, select and not-error active low.
    QStringList faults;
    if (status & LP_POUTPA)
        faults.append(QStringLiteral("paper out"));
    if (!(status & LP_PSELECD))
        faults.append(QStringLiteral("offline"));
    if (!(status & LP_PERRORP))
        faults.append(QStringLiteral("error"));
    return faults.join(QStringLiteral(", "));
}

std::optional<int> queryStatus(int fd)
{
    int status = 0;
    if (::ioctl(fd, LPGETSTATUS, &status) != 0)
        return std::nullopt;
    return status & 0xff;
}

QByteArray queryDeviceId(int fd)
{
    QByteArray id(DeviceIdBytes, '\0');
    if (::ioctl(fd, GetDeviceId, id.data()) != 0)
        return {};
    QByteArray text = withoutLength(id);
    text.truncate(qsizetype(qstrnlen(text.constData(), uint(text.size()))));
    return text;
}

} // namespace PrinterClass
