#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What a USB printer-class device tells about itself: its IEEE 1284 device ID and its port
// status. The decoding is pure; the two queries ask an open device and give nothing when it
// does not answer them (any device other than a printer-class one).
namespace PrinterClass {

struct DeviceId
{
    QString maker;
    QString model;
    QString serialNumber;
    // "Maker Model", or whichever of the two is known.
    QString text() const;
};

// Reads "MFG:...;MDL:...;SN:...;" (the long keys MANUFACTURER, MODEL and SERIALNUMBER too,
// any letter case). A device ID as the kernel returns it starts with a two-byte length,
// big-endian and counting itself; it is dropped when present.
DeviceId parseDeviceId(const QByteArray &id);

// The fault the status byte of the printer port reports ("paper out", "offline", "error"),
// several joined by ", "; empty when it reports none.
QString faultOf(int status);

std::optional<int> queryStatus(int fd);
// The device ID with its length prefix removed; empty when the device gives none.
QByteArray queryDeviceId(int fd);

} // namespace PrinterClass
