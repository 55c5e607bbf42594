#pragma once

#include <QtGlobal>

#include <zlib.h>

#include <cstdint>

// The Adler-32 of a zlib stream made of rows of one length, kept a row at a time. zlib's
// adds a byte at a time; a row's sums here take a few vector steps, and a row equal to the
// one before costs nothing.
class RowAdler
{
public:
    explicit RowAdler(int rowBytes)
        : m_rowBytes(rowBytes)
    {
    }

    // row holds the row's bytes; again when they equal the last row's.
    void add(const uchar *row, bool again)
    {
        if (m_rowBytes > MaxFastRow) {
            m_zlib = adler32(m_zlib, row, uInt(m_rowBytes));
            return;
        }
        if (!again)
            rowSums(row);
        // Each byte adds s1 to s2 as it is added to s1: over the row, s2 gains the row's
        // length times s1 before it, and each byte times the bytes from it to the end.
        m_s2 += uint64_t(m_rowBytes) * m_s1 + m_weighted;
        m_s1 += m_sum;
        if (++m_rows % RowsBetweenReductions == 0)
            reduce();
    }

    uint32_t value();

private:
    // A row's weighted sum stays within 32 bits up to this length.
    static constexpr int MaxFastRow = 4096;
    // 64-bit sums stay far from overflow over this many rows of MaxFastRow bytes.
    static constexpr int RowsBetweenReductions = 64;
    static constexpr uint32_t Base = 65521;

    void reduce()
    {
        m_s1 %= Base;
        m_s2 %= Base;
    }
    void rowSums(const uchar *row);

    int m_rowBytes;
    uint64_t m_s1 = 1;
    uint64_t m_s2 = 0;
    // The last row's sum of bytes, and the sum of each byte times its distance from the
    // row's end (the last byte times 1).
    uint32_t m_sum = 0;
    uint32_t m_weighted = 0;
    int m_rows = 0;
    uLong m_zlib = adler32(0, nullptr, 0);
};
