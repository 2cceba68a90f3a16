// Run scan: the background colour is the top-left pixel; every row becomes
// the (start, end) pairs of its stretches of other colours, then the row
// terminator, and the list ends with the list terminator.
//
// Pixels are compared as whole 32-bit values straight from Bitmap, several at
// a time where the processor allows; the words go straight into PixelList,
// which grows by doubling and is trimmed to the list at the end.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "detect/stages.h"
#include "work_buffer.h"

namespace {

inline uint32_t LoadPixel(const char* at) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

// The first column from x on whose pixel is not the background, or n.
inline int32_t SkipBackground(const char* row, int32_t x, int32_t n, uint32_t background) {
#if defined(__SSE2__)
    const __m128i bg = _mm_set1_epi32(static_cast<int>(background));
    while (x + 8 <= n) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x + 16));
        const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(a, bg), _mm_cmpeq_epi32(b, bg));
        if (_mm_movemask_epi8(same) != 0xFFFF) break;
        x += 8;
    }
#endif
    while (x < n && LoadPixel(row + 4 * x) == background) ++x;
    return x;
}

// The first column from x on whose pixel is the background, or n.
inline int32_t SkipSprite(const char* row, int32_t x, int32_t n, uint32_t background) {
#if defined(__SSE2__)
    const __m128i bg = _mm_set1_epi32(static_cast<int>(background));
    while (x + 4 <= n) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, bg)) != 0) break;
        x += 4;
    }
#endif
    while (x < n && LoadPixel(row + 4 * x) != background) ++x;
    return x;
}

// A word as the list stores it: most significant byte first.
inline uint32_t BigEndian(int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    char bytes[4];
    PutWord(bytes, static_cast<int32_t>(u));
    uint32_t stored;
    std::memcpy(&stored, bytes, 4);
    return stored;
}

// Appends words straight into PixelList. The block doubles whenever it is
// full, so a long list costs a few dozen resizes, and a block that large
// grows in place by remapping its pages rather than by copying them; at the
// end it is trimmed to the list. No second copy of the list is ever held.
class ListWriter {
public:
    explicit ListWriter(RunState& run, size_t words) : run_(run) { Reserve(words); }

    void Put(uint32_t stored) {
        if (used_ == capacity_) Reserve(capacity_ * 2);
        std::memcpy(run_.PixelList + 4 * used_, &stored, 4);
        ++used_;
    }

    void Finish() {
        run_.PixelListSize = static_cast<int32_t>(4 * used_);
        AdjustRam(&run_.PixelList, run_.PixelListSize);
        run_.PixelListLoc = run_.PixelListSize;
    }

private:
    // A list too long for the 32-bit byte count cannot be held; AdjustRam
    // reports it as memory it could not get.
    void Reserve(size_t words) {
        constexpr size_t kMostWords = static_cast<size_t>(std::numeric_limits<int32_t>::max() - 1) / 4;
        if (words > kMostWords) words = kMostWords;
        if (words <= used_) {
            run_.PixelListSize = -1;
            AdjustRam(&run_.PixelList, run_.PixelListSize);
        }
        run_.PixelListSize = static_cast<int32_t>(4 * words);
        AdjustRam(&run_.PixelList, run_.PixelListSize);
        capacity_ = words;
    }

    RunState& run_;
    size_t used_ = 0;
    size_t capacity_ = 0;
};

}  // namespace

void FindSpriteCoordinates(RunState& run) {
    std::fputs(" -> Finding Sprite Co-ordinates\n", run.Console);

    run.PaletteSize += 4;
    AdjustRam(&run.Palette, run.PaletteSize);
    std::memcpy(run.Palette, run.Bitmap, 4);
    const uint32_t background = LoadPixel(run.Palette);

    const int32_t rows = run.BitmapSize / run.BitmapLine;
    const int32_t rowLength = run.BitmapLine / 4;
    const uint32_t rowEnd = BigEndian(kRowEnd);

    ListWriter words(run, static_cast<size_t>(rows) * 3 + 1);
    const char* row = run.Bitmap;
    for (int32_t y = 0; y < rows; ++y, row += run.BitmapLine) {
        int32_t x = 0;
        for (;;) {
            x = SkipBackground(row, x, rowLength, background);
            if (x == rowLength) break;
            words.Put(BigEndian(x));
            x = SkipSprite(row, x + 1, rowLength, background);
            words.Put(BigEndian(x - 1));
            if (x == rowLength) break;
        }
        words.Put(rowEnd);
    }
    words.Put(BigEndian(kListEnd));
    run.BitmapLoc = run.BitmapSize;
    words.Finish();
}
