#include "sheet/png_unfilter.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

uint8_t Paeth(uint8_t a, uint8_t b, uint8_t c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Up needs no pixel to its left: compilers make vector code of this loop.
void Up(const uint8_t* in, uint8_t* out, const uint8_t* above, size_t size) {
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(in[i] + above[i]);
}

#if defined(__SSE2__)

// The vector forms for 3 and 4 bytes a pixel (8-bit RGB and RGBA): a pixel
// at a time in the low lanes of a register, the left pixel kept in another.
// The 3-byte loads and stores go through memcpy, so that nothing is read or
// written past the row.
template <size_t kBytes>
__m128i Load(const uint8_t* p) {
    uint32_t v = 0;
    std::memcpy(&v, p, kBytes);
    return _mm_cvtsi32_si128(static_cast<int>(v));
}

template <size_t kBytes>
void Store(uint8_t* p, __m128i x) {
    const auto v = static_cast<uint32_t>(_mm_cvtsi128_si32(x));
    std::memcpy(p, &v, kBytes);
}

template <size_t kBytes>
void SubVector(const uint8_t* in, uint8_t* out, size_t size) {
    __m128i a = _mm_setzero_si128();
    size_t i = 0;
    if constexpr (kBytes == 4) {
        // Four pixels a step: their running sum within the register, then
        // the last pixel of the step before added to all four.
        for (; i + 16 <= size; i += 16) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
            x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
            x = _mm_add_epi8(x, a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), x);
            a = _mm_shuffle_epi32(x, 0xFF);
        }
    }
    for (; i + kBytes <= size; i += kBytes) {
        a = _mm_add_epi8(Load<kBytes>(in + i), a);
        Store<kBytes>(out + i, a);
    }
}

template <size_t kBytes>
void AverageVector(const uint8_t* in, uint8_t* out, const uint8_t* above, size_t size) {
    const __m128i ones = _mm_set1_epi8(1);
    __m128i a = _mm_setzero_si128();
    for (size_t i = 0; i + kBytes <= size; i += kBytes) {
        const __m128i b = Load<kBytes>(above + i);
        // The rounded-up mean less the bit that rounding added.
        const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), ones));
        a = _mm_add_epi8(Load<kBytes>(in + i), mean);
        Store<kBytes>(out + i, a);
    }
}

__m128i Abs16(__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x)); }

__m128i Select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

template <size_t kBytes>
void PaethVector(const uint8_t* in, uint8_t* out, const uint8_t* above, size_t size) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_set1_epi16(0xFF);
    __m128i a = zero, c = zero;  // 16-bit lanes
    for (size_t i = 0; i + kBytes <= size; i += kBytes) {
        const __m128i b = _mm_unpacklo_epi8(Load<kBytes>(above + i), zero);
        const __m128i x = _mm_unpacklo_epi8(Load<kBytes>(in + i), zero);
        // With p = a + b - c: p - a = b - c, p - b = a - c, p - c = both.
        const __m128i towardA = _mm_sub_epi16(b, c), towardB = _mm_sub_epi16(a, c);
        const __m128i pa = Abs16(towardA), pb = Abs16(towardB), pc = Abs16(_mm_add_epi16(towardA, towardB));
        const __m128i least = _mm_min_epi16(_mm_min_epi16(pa, pb), pc);
        const __m128i nearest = Select(_mm_cmpeq_epi16(least, pa), a, Select(_mm_cmpeq_epi16(least, pb), b, c));
        a = _mm_and_si128(_mm_add_epi16(x, nearest), low);
        c = b;
        Store<kBytes>(out + i, _mm_packus_epi16(a, zero));
    }
}

template <size_t kBytes>
void UnfilterVector(uint8_t filter, const uint8_t* in, uint8_t* out, const uint8_t* above, size_t size) {
    switch (filter) {
        case 1: SubVector<kBytes>(in, out, size); break;
        case 3: AverageVector<kBytes>(in, out, above, size); break;
        default: PaethVector<kBytes>(in, out, above, size); break;
    }
}

#endif

}  // namespace

bool UnfilterRowPlain(uint8_t filter, const uint8_t* in, uint8_t* out, const uint8_t* above, size_t size,
                      size_t pixelBytes) {
    const size_t first = pixelBytes < size ? pixelBytes : size;
    switch (filter) {
        case 0:
            if (out != in) std::memcpy(out, in, size);
            return true;
        case 1:
            for (size_t i = 0; i < first; ++i) out[i] = in[i];
            for (size_t i = first; i < size; ++i) out[i] = static_cast<uint8_t>(in[i] + out[i - pixelBytes]);
            return true;
        case 2:
            for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(in[i] + above[i]);
            return true;
        case 3:
            for (size_t i = 0; i < first; ++i) out[i] = static_cast<uint8_t>(in[i] + (above[i] >> 1));
            for (size_t i = first; i < size; ++i)
                out[i] = static_cast<uint8_t>(in[i] + ((out[i - pixelBytes] + above[i]) >> 1));
            return true;
        case 4:
            for (size_t i = 0; i < first; ++i) out[i] = static_cast<uint8_t>(in[i] + above[i]);
            for (size_t i = first; i < size; ++i)
                out[i] = static_cast<uint8_t>(in[i] + Paeth(out[i - pixelBytes], above[i], above[i - pixelBytes]));
            return true;
        default: return false;
    }
}

bool UnfilterRow(uint8_t filter, const uint8_t* in, uint8_t* out, const uint8_t* above, size_t size,
                 size_t pixelBytes) {
    if (filter > 4) return false;
    if (filter == 0) {
        if (out != in) std::memcpy(out, in, size);
        return true;
    }
    if (filter == 2) {
        Up(in, out, above, size);
        return true;
    }
#if defined(__SSE2__)
    // Rows of whole pixels only; what a row of other bytes is, the plain loop
    // does.
    if (pixelBytes == 4 && size % 4 == 0) {
        UnfilterVector<4>(filter, in, out, above, size);
        return true;
    }
    if (pixelBytes == 3 && size % 3 == 0) {
        UnfilterVector<3>(filter, in, out, above, size);
        return true;
    }
#endif
    return UnfilterRowPlain(filter, in, out, above, size, pixelBytes);
}
