#include "receipt/RowAdler.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

uint32_t RowAdler::value()
{
    if (m_rowBytes > MaxFastRow)
        return uint32_t(m_zlib);
    reduce();
    return uint32_t(m_s2 << 16 | m_s1);
}

void RowAdler::rowSums(const uchar *row)
{
    const int n = m_rowBytes;
    int i = 0;
    uint32_t sum = 0;
    uint32_t weighted = 0;
#ifdef __SSE2__
    // In chunks of 16: byte j of chunk c weighs rest + 16 (chunks - 1 - c) + (16 - j),
    // where rest is the bytes after the last whole chunk. The middle term is the sum
    // over chunks of what the chunks before each one hold.
    const __m128i zero = _mm_setzero_si128();
    const __m128i firstHalf = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i secondHalf = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    __m128i sums = zero, before = zero, weights = zero;
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + i));
        before = _mm_add_epi32(before, sums);
        sums = _mm_add_epi32(sums, _mm_sad_epu8(bytes, zero));
        weights = _mm_add_epi32(
            weights, _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), firstHalf),
                                   _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), secondHalf)));
    }
    weights = _mm_add_epi32(weights, _mm_slli_epi32(before, 4));
    alignas(16) uint32_t w[4];
    alignas(16) uint32_t s[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(w), weights);
    _mm_store_si128(reinterpret_cast<__m128i *>(s), sums);
    sum = s[0] + s[2];
    weighted = w[0] + w[1] + w[2] + w[3] + uint32_t(n - i) * sum;
#endif
    for (; i < n; ++i) {
        sum += row[i];
        weighted += uint32_t(n - i) * row[i];
    }
    m_sum = sum;
    m_weighted = weighted;
}
