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
// With RunState::jobs above 1, a large sheet is scanned in bands of rows on
// up to that many threads (core/parallel_bands.h), and the bands' lists are
// joined in row order into the same bytes.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/background.h"
#include "core/list_layout.h"
#include "core/parallel_bands.h"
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

// Appends words straight into a list's block (PixelList, or the list of
// one band of rows). The block doubles whenever it is full, so a long list
// costs a few dozen resizes, and a block that large grows in place by
// remapping its pages rather than by copying them; at the end it is trimmed
// to the list. No second copy of the list is ever held.
class ListWriter {
public:
    ListWriter(char*& block, int32_t& size, size_t words) : block_(block), size_(size) { Reserve(words); }

    // Words are stored through a uint32_t pointer, which cannot alias the
    // writer's own fields, so the cursor stays in a register.
    void Put(uint32_t stored) {
        if (cursor_ == limit_) Reserve(2 * Capacity());
        *cursor_++ = stored;
    }

    // Appends the words of another list (bytes, a multiple of 4), with room
    // for one word more behind them; a list that would be longer than a list
    // can be fails in ResizeList, as the words one at a time would.
    void Append(const char* bytes, size_t count) {
        const size_t words = count / kWordBytes;
        if (Capacity() - Used() <= words) {
            const size_t used = Used();
            ResizeList(&block_, size_, kWordBytes * (used + words + 1));
            cursor_ = Base() + used;
            limit_ = Base() + size_ / kWordBytes;
        }
        if (count > 0) std::memcpy(cursor_, bytes, count);
        cursor_ += words;
    }

    // Trims the block to the list; returns its byte count.
    int32_t Finish() {
        ResizeList(&block_, size_, kWordBytes * Used());
        cursor_ = limit_ = nullptr;
        return size_;
    }

private:
    size_t Used() const { return static_cast<size_t>(cursor_ - Base()); }
    size_t Capacity() const { return static_cast<size_t>(limit_ - Base()); }
    uint32_t* Base() const { return reinterpret_cast<uint32_t*>(block_); }

    // Room for `words` words, or as many as a list can hold; a list that
    // needs more fails in ResizeList.
    void Reserve(size_t words) {
        constexpr size_t kMostWords = kMostListBytes / kWordBytes;
        const size_t used = cursor_ ? Used() : 0;
        words = std::max(std::min(words, kMostWords), used + 1);
        ResizeList(&block_, size_, kWordBytes * words);
        cursor_ = Base() + used;
        limit_ = Base() + size_ / kWordBytes;
    }

    char*& block_;
    int32_t& size_;
    uint32_t* cursor_ = nullptr;
    uint32_t* limit_ = nullptr;
};

// The runs of rows [first, end) into words; spriteMask(row, x, count) gives
// bit i set where the pixel at column x + i is not background. With a
// progress, it is told the rows done, row by row.
template <class Mask>
void ScanRows(const RunState& run, ListWriter& words, int32_t first, int32_t end, StageProgress* progress,
              const Mask& spriteMask) {
    const int32_t rowLength = run.BitmapLine / 4;
    const uint32_t rowEnd = BigEndian(kRowEnd);
    const char* row = run.Bitmap + static_cast<size_t>(first) * static_cast<size_t>(run.BitmapLine);
    for (int32_t y = first; y < end; ++y, row += run.BitmapLine) {
        if (progress != nullptr) progress->Advance(y);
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

// The list of one band of rows other than the first, freed with it.
struct BandList {
    BandList() = default;
    BandList(const BandList&) = delete;
    BandList& operator=(const BandList&) = delete;
    ~BandList() { std::free(block); }
    char* block = nullptr;
    int32_t size = 0;
};

// Every row's runs into PixelList. With more than one band, each band of
// rows is scanned into a list of its own and the lists are joined in row
// order, each freed as soon as it is copied, so the list is the same bytes
// whatever the counts; the first band is scanned straight into PixelList.
template <class Mask>
void ScanSheet(RunState& run, int64_t minBandPixels, const Mask& spriteMask) {
    const int32_t rows = run.SheetHeight();
    const int32_t bands = BandsFor(run.jobs, rows, run.SheetWidth(), minBandPixels);
    StageProgress progress(run.Progress, ProgressStage::Scan, rows);
    ListWriter words(run.PixelList, run.PixelListSize, static_cast<size_t>(BandStart(1, bands, rows)) * 3 + 1);
    if (bands == 1) {
        ScanRows(run, words, 0, rows, &progress, spriteMask);
    } else {
        std::vector<BandList> lists(static_cast<size_t>(bands));
        ForEachBand(
            run.jobs, bands, rows,
            [&](int32_t band, int32_t first, int32_t end) {
                if (band == 0) {
                    ScanRows(run, words, first, end, nullptr, spriteMask);
                    return;
                }
                BandList& list = lists[static_cast<size_t>(band)];
                ListWriter own(list.block, list.size, static_cast<size_t>(end - first) * 3);
                ScanRows(run, own, first, end, nullptr, spriteMask);
                own.Finish();
            },
            &progress);
        for (BandList& list : lists) {
            if (list.block == nullptr) continue;
            words.Append(list.block, static_cast<size_t>(list.size));
            std::free(list.block);
            list.block = nullptr;
        }
    }
    words.Put(BigEndian(kListEnd));
    run.BitmapLoc = run.BitmapSize;
    run.PixelListLoc = words.Finish();
}

}  // namespace

void FindSpriteCoordinates(RunState& run) { FindSpriteCoordinatesInBands(run, kScanBandPixels); }

void FindSpriteCoordinatesInBands(RunState& run, int64_t minBandPixels) {
    std::fputs(" -> Finding Sprite Co-ordinates\n", run.Console);

    run.PaletteSize += 4;
    AdjustRam(&run.Palette, run.PaletteSize);
    std::memcpy(run.Palette, BackgroundBytes(run), 4);
    const uint32_t background = LoadPixel(run.Palette);

    if (run.Background.ExactCompare()) {
        ScanSheet(run, minBandPixels, [background](const char* row, int32_t x, int32_t count) {
            return SpriteMask(row, x, count, background);
        });
    } else {
        const BackgroundTest test(reinterpret_cast<const unsigned char*>(run.Palette), run.Background.tolerance,
                                  run.Background.alphaThreshold);
        ScanSheet(run, minBandPixels, [&test](const char* row, int32_t x, int32_t count) {
            return test.SpriteMask(row + size_t{4} * static_cast<size_t>(x), count);
        });
    }
}
