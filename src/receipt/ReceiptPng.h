#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <vector>

// Encodes a 1-bit receipt image as a PNG file, fast: a receipt is mostly blank rows, rows
// equal to the row above and short strokes of ink, so each row is packed as one copy of the
// row above when it repeats it, and otherwise as copies of the bytes above and runs of one
// byte, with Huffman codes made for each block of the image. Rows are compared and copied a
// whole row or word at a time, not searched byte by byte as a general compressor does.
class ReceiptPng
{
public:
    // image is Format_Mono or Format_MonoLSB with two colours, written as a palette image of
    // bit depth 1; the PNG file's bytes. Any other format is converted first.
    QByteArray encode(const QImage &image);

private:
    // A literal byte (distance 0) or a copy of length bytes from distance bytes back.
    struct Token
    {
        uint16_t length;
        uint16_t distance;
    };

    void packRow(const uchar *row, const uchar *above, int before);
    void repeatRows(const uchar *row, qsizetype bytes);
    void literal(uchar byte);
    void copy(int length, int distance);
    void writeBlock(bool last);

    int m_lineBytes = 0; // a row as the stream holds it: the filter byte, then the pixels
    std::vector<Token> m_tokens;
    size_t m_tokenCount = 0;
    uint32_t m_litLengthCounts[286] = {};
    uint32_t m_distanceCounts[30] = {};
    QByteArray m_out;
    // Bits written after the last whole 32-bit word of m_out, the first in the lowest bit.
    uint64_t m_bits = 0;
    int m_bitCount = 0;
};
