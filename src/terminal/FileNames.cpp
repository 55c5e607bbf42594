/*
 * Converts between file names as byte strings and QString, turning each byte that is not part of
 * well-formed UTF-8 into one character in U+DC80..U+DCFF, and wraps the POSIX calls that take such
 * names. openForReading, exists and canonical pass the name through toNative before it reaches the
 * system, so an escaped byte arrives at the file system as the byte it came from.
 */
#include "terminal/FileNames.h"

#include <QDir>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Byte b is stored as EscapeBase + b; every ASCII byte is well formed, so only bytes from 0x80 up
// are escaped, and 0xE9 becomes U+DCE9.
constexpr char16_t EscapeBase = 0xDC00;

// The length of the well-formed UTF-8 sequence at the start of the bytes, or 0.
qsizetype utf8Length(QByteArrayView bytes)
{
    const auto at = [&](qsizetype i) { return quint8(bytes.at(i)); };
    const quint8 lead = at(0);
    qsizetype length = 0;
    quint8 low = 0x80;
    quint8 high = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    // The size test comes first so at(1) never reads past the end; the narrowed range applies to
    // the second byte only, so E0 80 80 is refused because 0x80 is below 0xA0.
    if (bytes.size() < length || at(1) < low || at(1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (at(i) < 0x80 || at(i) > 0xBF)
            return 0;
    }
    return length;
}

bool isEscapedByte(QChar c)
{
    return c.unicode() >= EscapeBase + 0x80 && c.unicode() <= EscapeBase + 0xFF;
}

} // namespace

QString FileNames::fromNative(QByteArrayView bytes)
{
    QString name;
    qsizetype start = 0; // the well-formed run not yet converted
    qsizetype i = 0;
    while (i < bytes.size()) {
        // Well-formed sequences are only skipped here and converted together later; at a bad byte
        // the pending run is flushed and the byte escaped, so a\xFFb gives 'a', U+DCFF, 'b'.
        const qsizetype length = utf8Length(bytes.sliced(i));
        if (length > 0) {
            i += length;
            continue;
        }
        name += QString::fromUtf8(bytes.sliced(start, i - start));
        name += QChar(char16_t(EscapeBase + quint8(bytes.at(i))));
        start = ++i;
    }
    name += QString::fromUtf8(bytes.sliced(start));
    return name;
}

QByteArray FileNames::toNative(const QString &name)
{
    QByteArray bytes;
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // A low surrogate that completes a pair is a character, not an escaped byte.
        if (!isEscapedByte(c) || (i > 0 && name.at(i - 1).isHighSurrogate()))
            continue;
        bytes += QStringView(name).sliced(start, i - start).toUtf8();
        bytes += char(c.unicode() - EscapeBase);
        start = i + 1;
    }
    bytes += QStringView(name).sliced(start).toUtf8();
    return bytes;
}

std::optional<QString> FileNames::openForReading(QFile &file, const QString &name)
{
    const int fd = ::open(toNative(name).constData(), O_RDONLY | O_CLOEXEC);
    // errno is kept at once, before fstat or close can change it.
    int error = errno;
    if (fd >= 0) {
        struct stat info;
        // Opening a directory read-only succeeds, so it is refused here with EISDIR.
        if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
            ::close(fd);
            error = EISDIR;
        } else if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            return std::nullopt;
        } else {
            ::close(fd);
            return file.errorString();
        }
    }
    return QString::fromLocal8Bit(std::strerror(error));
}

bool FileNames::exists(const QString &name)
{
    struct stat info;
    return ::stat(toNative(name).constData(), &info) == 0;
}

QString FileNames::canonical(const QString &name)
{
    char resolved[PATH_MAX];
    if (::realpath(toNative(name).constData(), resolved))
        return fromNative(resolved);
    // realpath fails when the file is missing; this fallback only joins and tidies the path
    // without resolving links, so d/../x from /tmp gives /tmp/x.
    const QString absolute = QDir::isAbsolutePath(name) ? name : QDir::currentPath() + u'/' + name;
    return QDir::cleanPath(absolute);
}
