// Run scan: the background colour is the top-left pixel, or the value the
// run's rule picked; every row becomes the (start, end) pairs of its
// stretches of other pixels, then the row terminator, and the list ends with
// the list terminator.
//
// By default pixels are compared as whole 32-bit values straight from
// Bitmap, several at a time where the processor allows; a rule with a
// tolerance or an alpha threshold classifies them through BackgroundTest
// (core/background.h), sixteen at a time. The words go straight into
// PixelList, which grows by doubling and is trimmed to the list at the end.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/background.h"
#include "core/list_layout.h"
#include "core/progress.h"
#include "core/work_buffer.h"
#include "detect/stages.h"

namespace {

inline uint32_t LoadPixel(const char* at) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

// Bit i set where the pixel at column x + i differs from the background,
// for the count (at most 16) pixels from column x on.
inline uint32_t SpriteMask(const char* row, int32_t x, int32_t count, uint32_t background) {
#if defined(__SSE2__)
    if (count == 16) {
        const __m128i bg = _mm_set1_epi32(static_cast<int>(background));
        const auto* at = reinterpret_cast<const __m128i*>(row + 4 * x);
        uint32_t same = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i equal = _mm_cmpeq_epi32(_mm_loadu_si128(at + k), bg);
            same |= static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(equal))) << (4 * k);
        }
        return ~same & 0xFFFFu;
    }
#endif
    uint32_t mask = 0;
    for (int32_t i = 0; i < count; ++i) mask |= uint32_t{LoadPixel(row + 4 * (x + i)) != background} << i;
    return mask;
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

    // Words are stored through a uint32_t pointer, which cannot alias the
    // writer's own fields, so the cursor stays in a register.
    void Put(uint32_t stored) {
        if (cursor_ == limit_) Reserve(2 * Capacity());
        *cursor_++ = stored;
    }

    void Finish() {
        ResizeList(&run_.PixelList, run_.PixelListSize, kWordBytes * Used());
        run_.PixelListLoc = run_.PixelListSize;
    }

private:
    size_t Used() const { return static_cast<size_t>(cursor_ - Base()); }
    size_t Capacity() const { return static_cast<size_t>(limit_ - Base()); }
    uint32_t* Base() const { return reinterpret_cast<uint32_t*>(run_.PixelList); }

    // Room for `words` words, or as many as a list can hold; a list that
    // needs more fails in ResizeList.
    void Reserve(size_t words) {
        constexpr size_t kMostWords = kMostListBytes / kWordBytes;
        const size_t used = cursor_ ? Used() : 0;
        words = std::max(std::min(words, kMostWords), used + 1);
        ResizeList(&run_.PixelList, run_.PixelListSize, kWordBytes * words);
        cursor_ = Base() + used;
        limit_ = Base() + run_.PixelListSize / kWordBytes;
    }

    RunState& run_;
    uint32_t* cursor_ = nullptr;
    uint32_t* limit_ = nullptr;
};

// Every row's runs into words; spriteMask(row, x, count) gives bit i set
// where the pixel at column x + i is not background.
template <class Mask>
void ScanRows(RunState& run, ListWriter& words, Mask&& spriteMask) {
    const int32_t rows = run.BitmapSize / run.BitmapLine;
    const int32_t rowLength = run.BitmapLine / 4;
    const uint32_t rowEnd = BigEndian(kRowEnd);
    StageProgress progress(run.Progress, ProgressStage::Scan, rows);
    const char* row = run.Bitmap;
    for (int32_t y = 0; y < rows; ++y, row += run.BitmapLine) {
        progress.Advance(y);
        // Sixteen pixels at a time: a bit of edges marks a column whose pixel
        // starts a run (it is inside, the one before is not) or follows one
        // (the other way round). Edges alternate, so inRun tells which.
        uint32_t inRun = 0;
        for (int32_t x = 0; x < rowLength; x += 16) {
            const int32_t count = rowLength - x < 16 ? rowLength - x : 16;
            const uint32_t mask = spriteMask(row, x, count);
            uint32_t edges = (mask ^ ((mask << 1) | inRun)) & ((uint32_t{1} << count) - 1);
            while (edges != 0) {
                // A start is its own column, an end the column before.
                words.Put(BigEndian(x + std::countr_zero(edges) - static_cast<int32_t>(inRun)));
                inRun ^= 1;
                edges &= edges - 1;
            }
        }
        if (inRun) words.Put(BigEndian(rowLength - 1));
        words.Put(rowEnd);
    }
}

}  // namespace

void FindSpriteCoordinates(RunState& run) {
    std::fputs(" -> Finding Sprite Co-ordinates\n", run.Console);

    run.PaletteSize += 4;
    AdjustRam(&run.Palette, run.PaletteSize);
    std::memcpy(run.Palette, BackgroundBytes(run), 4);
    const uint32_t background = LoadPixel(run.Palette);

    const int32_t rows = run.BitmapSize / run.BitmapLine;
    ListWriter words(run, static_cast<size_t>(rows) * 3 + 1);
    if (run.Background.ExactCompare()) {
        ScanRows(run, words, [background](const char* row, int32_t x, int32_t count) {
            return SpriteMask(row, x, count, background);
        });
    } else {
        const BackgroundTest test(reinterpret_cast<const unsigned char*>(run.Palette), run.Background.tolerance,
                                  run.Background.alphaThreshold);
        ScanRows(run, words, [&test](const char* row, int32_t x, int32_t count) {
            return test.SpriteMask(row + size_t{4} * static_cast<size_t>(x), count);
        });
    }
    words.Put(BigEndian(kListEnd));
    run.BitmapLoc = run.BitmapSize;
    words.Finish();
}
