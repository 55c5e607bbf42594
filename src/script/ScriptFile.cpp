/*
 * Reads a script or graphic file through a 64 KB buffer, as lines or as blocks, and records why
 * reading stopped early. open() notes the size fstat reports for a regular file. endOfReads() is
 * called when a read returns nothing; it turns a read error, or a shortfall against that size,
 * into m_failure. next() hands out one byte at a time as 0 to 255, or -1 once the file is
 * exhausted.
 */
#include "script/ScriptFile.h"

#include "terminal/FileNames.h"

#include <sys/stat.h>

std::optional<QString> ScriptFile::open(const QString &path)
{
    if (auto reason = FileNames::openForReading(m_file, path))
        return reason;
    struct stat info;
    // A file in /proc says 0 however much it holds: only a size above 0 is believed.
    if (::fstat(m_file.handle(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        m_expected = qint64(info.st_size);
    return std::nullopt;
}

void ScriptFile::endOfReads()
{
    // Once the end is met, refill() returns false without reading again.
    m_endMet = true;
    if (m_file.error() != QFileDevice::NoError)
        m_failure = m_file.errorString();
    else if (m_expected && m_read < *m_expected)
        m_failure = QStringLiteral("the file ended after %1 of its %2 bytes (it was cut short "
                                   "while being read)")
                        .arg(m_read)
                        .arg(*m_expected);
}

bool ScriptFile::refill()
{
    if (m_endMet)
        return false;
    // A read error also gives an empty buffer, so both the end of the file and an error go through
    // endOfReads().
    m_buffer = m_file.read(64 * 1024);
    m_pos = 0;
    if (m_buffer.isEmpty()) {
        endOfReads();
        return false;
    }
    m_read += m_buffer.size();
    return true;
}

int ScriptFile::next()
{
    if (m_pos >= m_buffer.size() && !refill())
        return -1;
    return static_cast<unsigned char>(m_buffer.at(m_pos++));
}

QByteArray ScriptFile::readLine()
{
    int c = next();
    // Control characters before a line's first printable byte are skipped, so blank lines and the
    // LF of a CR LF pair give no empty lines.
    while (c >= 0 && c < 32)
        c = next();
    QByteArray line;
    while (c >= 0) {
        // Bytes past LineKept are read and dropped. The control character that ends the line is
        // kept when there is room for it.
        if (line.size() < LineKept)
            line.append(static_cast<char>(c));
        if (c < 32)
            break;
        c = next();
    }
    return line;
}

QByteArray ScriptFile::readBlock(qsizetype max)
{
    QByteArray block;
    block.reserve(max);
    while (block.size() < max) {
        if (m_pos >= m_buffer.size() && !refill())
            break;
        // Copies as much as the buffer holds, up to what the block still needs, so one block can
        // span several refills.
        const qsizetype take = qMin(max - block.size(), m_buffer.size() - m_pos);
        block.append(m_buffer.constData() + m_pos, take);
        m_pos += take;
    }
    return block;
}
