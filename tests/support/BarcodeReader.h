#pragma once

#include <QImage>
#include <QStringList>

// What zbarimg (Debian's zbar-tools) reads from an image: "TYPE:data", one a line; nothing
// when the image cannot be saved or zbarimg does not finish.
QStringList barcodesIn(const QImage &image);
