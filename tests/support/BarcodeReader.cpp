/*
 * Saves the image as a PNG in a temporary directory and runs zbarimg on it, one output line per
 * barcode.
 */
#include "support/BarcodeReader.h"

#include <QProcess>
#include <QTemporaryDir>

QStringList barcodesIn(const QImage &image)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("receipt.png"));
    if (!image.save(path))
        return {};
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), path});
    // Waits at most 30 seconds; a failed save or an unfinished run yields an empty list.
    if (!zbar.waitForFinished(30000))
        return {};
    return QString::fromUtf8(zbar.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
