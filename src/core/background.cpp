#include "core/background.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace {

uint32_t PixelWord(const RunState& run, int32_t x, int32_t y) {
    uint32_t word;
    std::memcpy(&word, run.Bitmap + static_cast<size_t>(y) * static_cast<size_t>(run.BitmapLine) + size_t{4} * x, 4);
    return word;
}

// Hands every edge pixel's value to visit once, clockwise from the top-left
// pixel: the top row left to right, the right column down, the bottom row
// right to left, the left column up. Stops when visit returns false.
template <class Visit>
void ForEachEdgePixel(const RunState& run, Visit&& visit) {
    const int32_t width = run.SheetWidth(), height = run.SheetHeight();
    for (int32_t x = 0; x < width; ++x)
        if (!visit(PixelWord(run, x, 0))) return;
    for (int32_t y = 1; y < height; ++y)
        if (!visit(PixelWord(run, width - 1, y))) return;
    if (height > 1) {
        for (int32_t x = width - 2; x >= 0; --x)
            if (!visit(PixelWord(run, x, height - 1))) return;
    }
    if (width > 1) {
        for (int32_t y = height - 2; y >= 1; --y)
            if (!visit(PixelWord(run, 0, y))) return;
    }
}

}  // namespace

void ChooseBackground(RunState& run) {
    if (run.Background.pick != BackgroundPick::Auto || run.Bitmap == nullptr || run.SheetWidth() <= 0 ||
        run.SheetHeight() <= 0)
        return;
    // The values sorted, so that each value's count is the length of its run.
    std::vector<uint32_t> values;
    ForEachEdgePixel(run, [&values](uint32_t word) {
        values.push_back(word);
        return true;
    });
    std::sort(values.begin(), values.end());
    size_t most = 0;
    std::vector<uint32_t> tied;  // the values counted `most` times, in order
    for (size_t at = 0; at < values.size();) {
        const size_t end = static_cast<size_t>(
            std::upper_bound(values.begin() + static_cast<std::ptrdiff_t>(at), values.end(), values[at]) -
            values.begin());
        if (end - at > most) {
            most = end - at;
            tied.clear();
        }
        if (end - at == most) tied.push_back(values[at]);
        at = end;
    }
    uint32_t chosen = tied.front();
    if (tied.size() > 1) {
        ForEachEdgePixel(run, [&](uint32_t word) {
            if (!std::binary_search(tied.begin(), tied.end(), word)) return true;
            chosen = word;
            return false;
        });
    }
    std::memcpy(run.Background.value, &chosen, 4);
}

void ClearBackground(RunState& run) {
    if (run.Bitmap == nullptr || run.BitmapLine <= 0) return;
    // Taken before the top-left pixel, which may be the background itself,
    // is cleared.
    unsigned char background[4];
    std::memcpy(background, BackgroundBytes(run), 4);
    const BackgroundTest test(background, run.Background.tolerance, run.Background.alphaThreshold);
    static const unsigned char kClear[4] = {0xFF, 0, 0, 0};
    const int32_t width = run.SheetWidth(), height = run.SheetHeight();
    for (int32_t y = 0; y < height; ++y) {
        char* row = run.Bitmap + static_cast<size_t>(y) * static_cast<size_t>(run.BitmapLine);
        for (int32_t x = 0; x < width; x += 16) {
            const int32_t count = std::min(16, width - x);
            uint32_t clear = ~test.SpriteMask(row + size_t{4} * x, count) & ((uint32_t{1} << count) - 1);
            while (clear != 0) {
                std::memcpy(row + size_t{4} * (x + std::countr_zero(clear)), kClear, 4);
                clear &= clear - 1;
            }
        }
    }
    if (!run.SheetAlpha) {
        // No pixel was transparent before: they all hide the background's colour.
        run.HiddenColour[0] = background[3];
        run.HiddenColour[1] = background[2];
        run.HiddenColour[2] = background[1];
    }
    run.SheetAlpha = true;
    run.Background = BackgroundRule{};
    run.Background.pick = BackgroundPick::Transparent;
    std::memcpy(run.Background.value, kClear, 4);
}
