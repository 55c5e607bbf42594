#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <optional>

// File names as the platform gives them. A name is a string of bytes; the parts that are
// UTF-8 become characters, and every other byte is kept as the lone surrogate U+DC80 +
// (byte - 0x80), so that a name taken from the command line or a directory opens the file it
// came from. Qt's own conversion would turn such bytes into U+FFFD and lose them.
namespace FileNames {

QString fromNative(QByteArrayView bytes);
QByteArray toNative(const QString &name);

// Opens the file for reading; the reason (the platform's text) when it cannot be read.
std::optional<QString> openForReading(QFile &file, const QString &name);
bool exists(const QString &name);
// The absolute path with links resolved, or the absolute path when the file does not exist.
QString canonical(const QString &name);

} // namespace FileNames
