#include "receipt/ReceiptPng.h"

#include "receipt/RowAdler.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// Deflate's limits: a copy is 3 to 258 bytes long and reaches at most 32 KiB back.
constexpr int MinCopy = 3;
constexpr int MaxCopy = 258;
constexpr int Window = 32768;
// Tokens in one compressed block: each block has codes of its own, and the buffer stays
// small however tall the receipt.
constexpr size_t BlockTokens = 1 << 15;
constexpr int EndOfBlock = 256;

constexpr std::array<uint16_t, 29> LengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                 15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> LengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> DistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};

constexpr int distanceExtra(int code)
{
    return code < 4 ? 0 : code / 2 - 1;
}

int lengthCode(int length)
{
    static const std::array<uint8_t, MaxCopy + 1> codes = [] {
        std::array<uint8_t, MaxCopy + 1> table{};
        int code = 0;
        for (int length = MinCopy; length <= MaxCopy; ++length) {
            while (code + 1 < int(LengthBase.size()) && LengthBase[code + 1] <= length)
                ++code;
            table[length] = uint8_t(code);
        }
        return table;
    }();
    return codes[length];
}

// Two codes for each doubling of the distance, told apart by the bit below the highest.
int distanceCode(int distance)
{
    const unsigned v = unsigned(distance - 1);
    if (v < 4)
        return int(v);
    const int high = 31 - __builtin_clz(v);
    return 2 * high + int((v >> (high - 1)) & 1);
}

// The number of bytes from the start on which a and b agree, up to max.
int agreeing(const uchar *a, const uchar *b, int max)
{
    int n = 0;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    for (; n + 8 <= max; n += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y)
            return n + __builtin_ctzll(x ^ y) / 8;
    }
#endif
    while (n < max && a[n] == b[n])
        ++n;
    return n;
}

// The number of bytes from the start equal to byte, up to max.
int repeating(const uchar *a, uchar byte, int max)
{
    int n = 0;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const uint64_t all = 0x0101010101010101ULL * byte;
    for (; n + 8 <= max; n += 8) {
        uint64_t x;
        std::memcpy(&x, a + n, 8);
        if (x != all)
            return n + __builtin_ctzll(x ^ all) / 8;
    }
#endif
    while (n < max && a[n] == byte)
        ++n;
    return n;
}

// Huffman code lengths of at most maxBits for the symbols' counts: a symbol never used
// gets none. At least two symbols must be used.
void codeLengths(const uint32_t *counts, int symbols, int maxBits, uint8_t *lengths)
{
    std::array<std::pair<uint32_t, int>, 286> used;
    int n = 0;
    for (int s = 0; s < symbols; ++s) {
        lengths[s] = 0;
        if (counts[s] > 0)
            used[n++] = {counts[s], s};
    }
    std::sort(used.begin(), used.begin() + n);
    // The tree built from two queues: the leaves by count, and the inner nodes as they are
    // made, which come in order of weight too.
    std::array<uint64_t, 2 * 286> weight;
    std::array<int, 2 * 286> parent;
    for (int k = 0; k < n; ++k)
        weight[k] = used[k].first;
    int leaf = 0, inner = n;
    for (int next = n; next < 2 * n - 1; ++next) {
        int pair[2];
        for (int &p : pair)
            p = leaf < n && (inner >= next || weight[leaf] <= weight[inner]) ? leaf++ : inner++;
        weight[next] = weight[pair[0]] + weight[pair[1]];
        parent[pair[0]] = parent[pair[1]] = next;
    }
    std::array<int, 2 * 286> depth;
    depth[2 * n - 2] = 0;
    std::array<int, 17> perLength{};
    for (int k = 2 * n - 3; k >= 0; --k) {
        depth[k] = depth[parent[k]] + 1;
        if (k < n)
            ++perLength[std::min(depth[k], maxBits)];
    }
    // Codes deeper than maxBits moved up to it; then the code is made whole again by
    // moving the deepest codes up and others down, one slot at a time.
    uint32_t total = 0;
    for (int bits = 1; bits <= maxBits; ++bits)
        total += uint32_t(perLength[bits]) << (maxBits - bits);
    while (total > (1u << maxBits)) {
        --perLength[maxBits];
        for (int bits = maxBits - 1; bits > 0; --bits) {
            if (perLength[bits] > 0) {
                --perLength[bits];
                perLength[bits + 1] += 2;
                break;
            }
        }
        --total;
    }
    // The rarest symbols get the longest codes.
    int k = 0;
    for (int bits = maxBits; bits > 0; --bits) {
        for (int i = 0; i < perLength[bits]; ++i)
            lengths[used[k++].second] = uint8_t(bits);
    }
}

// Canonical codes for the lengths, bit-reversed as deflate sends them first bit first.
void codesFor(const uint8_t *lengths, int symbols, uint16_t *codes)
{
    std::array<int, 16> perLength{};
    for (int s = 0; s < symbols; ++s)
        ++perLength[lengths[s]];
    perLength[0] = 0;
    std::array<uint32_t, 16> next{};
    uint32_t code = 0;
    for (int bits = 1; bits < 16; ++bits) {
        code = (code + uint32_t(perLength[bits - 1])) << 1;
        next[bits] = code;
    }
    for (int s = 0; s < symbols; ++s) {
        const int bits = lengths[s];
        if (bits == 0)
            continue;
        uint32_t c = next[bits]++;
        uint32_t reversed = 0;
        for (int b = 0; b < bits; ++b, c >>= 1)
            reversed = reversed << 1 | (c & 1);
        codes[s] = uint16_t(reversed);
    }
}

// At least two symbols used, so that each code is a whole tree every decoder takes.
void atLeastTwo(uint32_t *counts, int symbols)
{
    const int used = int(std::count_if(counts, counts + symbols, [](uint32_t c) { return c > 0; }));
    for (int s = 0; s < 2 && used < 2; ++s) {
        if (counts[s] == 0)
            counts[s] = 1;
    }
}

// Bits go out first bit first, 32 at a time; the room for them is made before a block is
// written. A block's writer keeps one as a local: members would be read again after every
// store, since a store through a byte pointer may be to them as far as the compiler knows.
struct BitWriter
{
    uchar *at;
    uint64_t held;
    int heldCount;

    void put(uint32_t bits, int count)
    {
        held |= uint64_t(bits) << heldCount;
        heldCount += count;
        if (heldCount >= 32) {
            qToLittleEndian(uint32_t(held), at);
            at += 4;
            held >>= 32;
            heldCount -= 32;
        }
    }
};

void appendBigEndian(QByteArray &out, uint32_t value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void appendChunk(QByteArray &out, const char *type, const QByteArray &data)
{
    appendBigEndian(out, uint32_t(data.size()));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    appendBigEndian(out, uint32_t(crc32(crc32(0, nullptr, 0),
                                        reinterpret_cast<const Bytef *>(out.constData() + start),
                                        uInt(out.size() - start))));
}

} // namespace

inline void ReceiptPng::literal(uchar byte)
{
    m_tokens[m_tokenCount++] = {byte, 0};
    ++m_litLengthCounts[byte];
}

inline void ReceiptPng::copy(int length, int distance)
{
    m_tokens[m_tokenCount++] = {uint16_t(length), uint16_t(distance)};
    ++m_litLengthCounts[257 + lengthCode(length)];
    ++m_distanceCounts[distanceCode(distance)];
}

QByteArray ReceiptPng::encode(const QImage &source)
{
    const QImage image = source.format() == QImage::Format_Mono
                             ? source
                             : source.convertToFormat(QImage::Format_Mono);
    const int width = image.width();
    const int height = image.height();
    const int rowBytes = (width + 7) / 8;
    m_lineBytes = rowBytes + 1;

    m_out.clear();
    m_out.append("\x89PNG\r\n\x1a\n", 8);
    QByteArray header(13, '\0');
    qToBigEndian(uint32_t(width), header.data());
    qToBigEndian(uint32_t(height), header.data() + 4);
    header[8] = 1; // bit depth
    header[9] = 3; // a palette
    appendChunk(m_out, "IHDR", header);
    QByteArray palette;
    for (int i = 0; i < 2; ++i) {
        const QRgb colour = image.color(i);
        palette.append(char(qRed(colour))).append(char(qGreen(colour))).append(char(qBlue(colour)));
    }
    appendChunk(m_out, "PLTE", palette);

    // The image data: its length and type now, the length filled in at the end.
    const qsizetype dataStart = m_out.size();
    m_out.append("\0\0\0\0IDAT\x78\x01", 10);
    m_bits = 0;
    m_bitCount = 0;
    // A block ends after the row that fills it: room for one more row of tokens.
    m_tokens.resize(BlockTokens + size_t(m_lineBytes));
    m_tokenCount = 0;

    // Each row as the stream holds it: filter byte 0 (none), then the pixels, with the
    // bits past the width cleared so that equal rows compare equal.
    std::vector<uchar> lines(size_t(2 * m_lineBytes), 0);
    uchar *row = lines.data();
    uchar *above = lines.data() + m_lineBytes;
    const uchar lastMask = uchar(0xFF << ((8 - width % 8) % 8));
    const bool copiesAbove = m_lineBytes <= Window;
    RowAdler adler(m_lineBytes);
    qsizetype repeated = 0;
    for (int y = 0; y < height; ++y) {
        std::memcpy(row + 1, image.constScanLine(y), size_t(rowBytes));
        if (rowBytes > 0)
            row[rowBytes] &= lastMask;
        if (y > 0 && copiesAbove && std::memcmp(row, above, size_t(m_lineBytes)) == 0) {
            repeated += m_lineBytes;
            adler.add(row, true);
            continue;
        }
        if (repeated > 0) {
            repeatRows(above, repeated);
            repeated = 0;
        }
        packRow(row, y > 0 && copiesAbove ? above : nullptr, y > 0 ? above[m_lineBytes - 1] : -1);
        adler.add(row, false);
        std::swap(row, above);
        if (m_tokenCount >= BlockTokens)
            writeBlock(false);
    }
    if (repeated > 0)
        repeatRows(above, repeated);
    writeBlock(true);
    while (m_bitCount > 0) {
        m_out.append(char(m_bits & 0xFF));
        m_bits >>= 8;
        m_bitCount -= 8;
    }
    m_bits = 0;
    m_bitCount = 0;
    appendBigEndian(m_out, adler.value());

    const qsizetype dataLength = m_out.size() - dataStart - 8;
    qToBigEndian(uint32_t(dataLength), m_out.data() + dataStart);
    appendBigEndian(
        m_out, uint32_t(crc32(crc32(0, nullptr, 0),
                              reinterpret_cast<const Bytef *>(m_out.constData() + dataStart + 4),
                              uInt(dataLength + 4))));
    appendChunk(m_out, "IEND", {});
    return m_out;
}

// A row as copies of the bytes above it, runs of the byte before and the bytes between;
// above is null for the first row, before the byte before the row or -1.
void ReceiptPng::packRow(const uchar *row, const uchar *above, int before)
{
    // Kept in locals: stores through the tokens could otherwise be the members themselves.
    Token *token = m_tokens.data() + m_tokenCount;
    uint32_t *counts = m_litLengthCounts;
    const int end = m_lineBytes;
    int previous = before;
    for (int i = 0; i < end;) {
        const uchar byte = row[i];
        // Most bytes of ink repeat neither the byte before nor the byte above.
        if (byte != previous && (above == nullptr || byte != above[i])) {
            *token++ = {byte, 0};
            ++counts[byte];
            previous = byte;
            ++i;
            continue;
        }
        const int max = std::min(end - i, MaxCopy);
        const int up = above != nullptr && byte == above[i] ? agreeing(row + i, above + i, max) : 0;
        const int run = byte == previous ? repeating(row + i, byte, max) : 0;
        if (up >= MinCopy || run >= MinCopy) {
            const int length = std::max(up, run);
            const int distance = up >= run ? end : 1;
            *token++ = {uint16_t(length), uint16_t(distance)};
            ++counts[257 + lengthCode(length)];
            ++m_distanceCounts[distanceCode(distance)];
            i += length;
        } else {
            *token++ = {byte, 0};
            ++counts[byte];
            ++i;
        }
        previous = row[i - 1];
    }
    m_tokenCount = size_t(token - m_tokens.data());
}

// bytes (whole rows) each a copy of the row above, which is row.
void ReceiptPng::repeatRows(const uchar *row, qsizetype bytes)
{
    if (bytes < MinCopy) {
        for (qsizetype i = 0; i < bytes; ++i)
            literal(row[i % m_lineBytes]);
        return;
    }
    // Blank paper copies the zero before it: the nearest distance has the shortest code.
    const int distance = repeating(row, 0, m_lineBytes) == m_lineBytes ? 1 : m_lineBytes;
    while (bytes > 0) {
        qsizetype length = std::min<qsizetype>(bytes, MaxCopy);
        if (bytes - length > 0 && bytes - length < MinCopy)
            length = bytes - MinCopy;
        copy(int(length), distance);
        bytes -= length;
        if (m_tokenCount >= BlockTokens)
            writeBlock(false);
    }
}

// The tokens so far as one block with codes made for them: the code lengths, themselves
// coded, then the tokens and the end of the block.
void ReceiptPng::writeBlock(bool last)
{
    // Room for the most a block can take: its codes, and each token at 48 bits.
    const qsizetype used = m_out.size();
    m_out.resize(used + 1024 + qsizetype(m_tokenCount + 1) * 6);
    BitWriter sink{reinterpret_cast<uchar *>(m_out.data()) + used, m_bits, m_bitCount};
    ++m_litLengthCounts[EndOfBlock];
    atLeastTwo(m_litLengthCounts, 286);
    atLeastTwo(m_distanceCounts, 30);
    std::array<uint8_t, 286> litLengthLengths{};
    std::array<uint8_t, 30> distanceLengths{};
    codeLengths(m_litLengthCounts, 286, 15, litLengthLengths.data());
    codeLengths(m_distanceCounts, 30, 15, distanceLengths.data());
    int litLengths = 286;
    while (litLengths > 257 && litLengthLengths[litLengths - 1] == 0)
        --litLengths;
    int distances = 30;
    while (distances > 1 && distanceLengths[distances - 1] == 0)
        --distances;
    std::array<uint8_t, 286 + 30> lengths{};
    std::copy_n(litLengthLengths.data(), litLengths, lengths.data());
    std::copy_n(distanceLengths.data(), distances, lengths.data() + litLengths);

    // The lengths with runs shortened: 16 repeats the length before 3 to 6 times, 17 and 18
    // stand for 3 to 10 and 11 to 138 zeros.
    std::array<std::pair<uint8_t, uint8_t>, 286 + 30> runs;
    int runCount = 0;
    std::array<uint32_t, 19> lengthCounts{};
    const auto add = [&](int symbol, int extra) {
        runs[runCount++] = {uint8_t(symbol), uint8_t(extra)};
        ++lengthCounts[symbol];
    };
    const int total = litLengths + distances;
    for (int i = 0; i < total;) {
        const uint8_t value = lengths[i];
        int run = 1;
        while (i + run < total && lengths[i + run] == value)
            ++run;
        i += run;
        if (value == 0) {
            for (; run >= 11; run -= std::min(run, 138))
                add(18, std::min(run, 138) - 11);
            if (run >= 3) {
                add(17, run - 3);
                run = 0;
            }
        } else {
            add(value, 0);
            --run;
            for (; run >= 3; run -= std::min(run, 6))
                add(16, std::min(run, 6) - 3);
        }
        for (; run > 0; --run)
            add(value, 0);
    }
    atLeastTwo(lengthCounts.data(), 19);
    std::array<uint8_t, 19> lengthLengths{};
    codeLengths(lengthCounts.data(), 19, 7, lengthLengths.data());
    std::array<uint16_t, 19> lengthCodes{};
    codesFor(lengthLengths.data(), 19, lengthCodes.data());
    static constexpr std::array<uint8_t, 19> Order = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                      11, 4,  12, 3, 13, 2, 14, 1, 15};
    int sent = 19;
    while (sent > 4 && lengthLengths[Order[sent - 1]] == 0)
        --sent;

    sink.put(last ? 1 : 0, 1);
    sink.put(2, 2); // codes of its own
    sink.put(uint32_t(litLengths - 257), 5);
    sink.put(uint32_t(distances - 1), 5);
    sink.put(uint32_t(sent - 4), 4);
    for (int i = 0; i < sent; ++i)
        sink.put(lengthLengths[Order[i]], 3);
    static constexpr std::array<uint8_t, 19> RunExtra = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                         0, 0, 0, 0, 0, 0, 2, 3, 7};
    for (int i = 0; i < runCount; ++i) {
        const auto [symbol, extra] = runs[i];
        sink.put(lengthCodes[symbol], lengthLengths[symbol]);
        if (RunExtra[symbol] > 0)
            sink.put(extra, RunExtra[symbol]);
    }

    std::array<uint16_t, 286> litLengthCodes{};
    std::array<uint16_t, 30> distanceCodes{};
    codesFor(litLengthLengths.data(), 286, litLengthCodes.data());
    codesFor(distanceLengths.data(), 30, distanceCodes.data());
    // Each literal and each copy length with its extra bits as one string of bits.
    std::array<uint32_t, 256 + MaxCopy + 1> bits;
    std::array<uint8_t, 256 + MaxCopy + 1> bitCounts;
    for (int byte = 0; byte < 256; ++byte) {
        bits[byte] = litLengthCodes[byte];
        bitCounts[byte] = litLengthLengths[byte];
    }
    for (int length = MinCopy; length <= MaxCopy; ++length) {
        const int lc = lengthCode(length);
        const int codeBits = litLengthLengths[257 + lc];
        bits[256 + length] = litLengthCodes[257 + lc] | uint32_t(length - LengthBase[lc])
                                                            << codeBits;
        bitCounts[256 + length] = uint8_t(codeBits + LengthExtra[lc]);
    }
    const Token *const tokens = m_tokens.data();
    const size_t tokenCount = m_tokenCount;
    for (size_t i = 0; i < tokenCount; ++i) {
        const Token token = tokens[i];
        if (token.distance == 0) {
            // Ink is mostly literals: two go out as one string of at most 30 bits.
            if (i + 1 < tokenCount && tokens[i + 1].distance == 0) {
                const Token next = tokens[++i];
                sink.put(bits[token.length] | bits[next.length] << bitCounts[token.length],
                         bitCounts[token.length] + bitCounts[next.length]);
            } else {
                sink.put(bits[token.length], bitCounts[token.length]);
            }
            continue;
        }
        sink.put(bits[256 + token.length], bitCounts[256 + token.length]);
        const int dc = distanceCode(token.distance);
        sink.put(distanceCodes[dc] | uint32_t(token.distance - DistanceBase[dc])
                                         << distanceLengths[dc],
                 distanceLengths[dc] + distanceExtra(dc));
    }
    sink.put(litLengthCodes[EndOfBlock], litLengthLengths[EndOfBlock]);
    m_out.resize(sink.at - reinterpret_cast<uchar *>(m_out.data()));
    m_bits = sink.held;
    m_bitCount = sink.heldCount;

    m_tokenCount = 0;
    std::fill(std::begin(m_litLengthCounts), std::end(m_litLengthCounts), 0);
    std::fill(std::begin(m_distanceCounts), std::end(m_distanceCounts), 0);
}
