#pragma once

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A property that every input must keep: when it does not, the input is a finding, reported
// as a crash so that libFuzzer saves it and the corpus replay fails on it.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition);  \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// The input as bytes, without a copy.
inline QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                   static_cast<qsizetype>(size));
}

// Hands the bytes to write() whole when the seed is 0, and otherwise in pieces of 1 to 16
// bytes chosen by a small linear congruential sequence: the ways a host's writes may cut them.
template<typename Write> void writeInPieces(const QByteArray &bytes, quint32 seed, Write write)
{
    if (seed == 0) {
        write(bytes);
        return;
    }
    for (qsizetype pos = 0; pos < bytes.size();) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype length = qMin<qsizetype>(1 + (seed >> 16) % 16, bytes.size() - pos);
        write(QByteArray::fromRawData(bytes.constData() + pos, length));
        pos += length;
    }
}

// The template of a temporary folder for targets that write files: in memory where the
// system offers it, since a disk's truncations and write-backs would cost most of each run.
inline QString fuzzTempTemplate()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    return base + QStringLiteral("/corvane-fuzz-XXXXXX");
}
