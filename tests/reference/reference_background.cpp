/*
 * Sorts pixels into background and sprite one at a time, and turns the result into a list of runs
 * or of grid boxes. The run scan and the grid cut both settle the 4 background bytes first, then
 * put the pixels they visit through the same tolerance and alpha test. The scan fills PixelList
 * and the cut fills Coordinate, each list growing word by word with its size and write position
 * kept level. Dropping small boxes works on the finished records in Coordinate and does not look
 * at the Bitmap.
 */
#include "reference/reference_background.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/background_rule.h"
#include "core/list_layout.h"
#include "core/work_buffer.h"

namespace {

// Signed, so that the difference of two channels can go below zero before its absolute value is
// taken.
struct Channels {
    int32_t red, green, blue, alpha;
};

// The first byte holds alpha inverted: 255 there gives alpha 0, and 0 gives alpha 255. Blue, green
// and red follow it.
Channels ChannelsOf(const unsigned char* pixel) { return {pixel[3], pixel[2], pixel[1], 255 - pixel[0]}; }

// Callers must keep x and y inside the sheet, as the address comes from the row stride and 4 bytes
// per pixel alone.
const unsigned char* PixelAt(const RunState& run, int32_t x, int32_t y) {
    return reinterpret_cast<const unsigned char*>(run.Bitmap) + y * run.BitmapLine + 4 * x;
}

// The block grows before the write so that the word has room. On entry loc must equal the old size
// for the word to land at the end; WriteWord moves loc on, which keeps the two level for the next
// call.
void AppendWord(char*& list, int32_t& size, int32_t& loc, int32_t word) {
    size += kWordBytes;
    AdjustRam(&list, size);
    WriteWord(list, loc, word);
}

}  // namespace

bool ReferenceIsBackground(const unsigned char* pixel, const unsigned char* background, int32_t tolerance,
                           int32_t alphaThreshold) {
    const Channels p = ChannelsOf(pixel), b = ChannelsOf(background);
    // Tested before the colours, so a nearly transparent pixel is background whatever its colour.
    // Alpha is never below 0, so a threshold of 0 turns this test off.
    if (p.alpha < alphaThreshold) return true;
    return std::abs(p.red - b.red) <= tolerance && std::abs(p.green - b.green) <= tolerance &&
           std::abs(p.blue - b.blue) <= tolerance && std::abs(p.alpha - b.alpha) <= tolerance;
}

void ReferenceBackground(const RunState& run, unsigned char background[4]) {
    if (run.Background.pick == BackgroundPick::Corner) {
        std::memcpy(background, run.Bitmap, 4);
        return;
    }
    if (run.Background.pick != BackgroundPick::Auto) {
        std::memcpy(background, run.Background.value, 4);
        return;
    }
    // Every edge pixel once, clockwise from the top-left: its (x, y).
    const int32_t w = run.SheetWidth(), h = run.SheetHeight();
    std::vector<std::pair<int32_t, int32_t>> edge;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // A single condition for all four sides, so a corner, which lies on two of them, is
            // still added once.
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) edge.emplace_back(x, y);
        }
    }
    // Clockwise: by the side it lies on, then along that side.
    auto key = [w, h](const std::pair<int32_t, int32_t>& p) -> int64_t {
        // Corners go to the first side that matches, which keeps the keys distinct. On a 4 x 3
        // sheet the top row gets 0 to 3, the right side 5 and 6, the bottom 8 to 10 from right to
        // left, and the left side 12.
        const auto [x, y] = p;
        if (y == 0) return x;
        if (x == w - 1) return int64_t{w} + y;
        if (y == h - 1) return int64_t{w} + h + (w - 1 - x);
        return 2 * int64_t{w} + h + (h - 1 - y);
    };
    // Insertion sort by key: the pixels were gathered row by row, and the order decides which
    // value is met first.
    for (size_t i = 1; i < edge.size(); ++i) {
        for (size_t j = i; j > 0 && key(edge[j]) < key(edge[j - 1]); --j) std::swap(edge[j], edge[j - 1]);
    }
    // The values in the order first met, with their counts.
    std::vector<std::pair<uint32_t, int32_t>> counts;
    for (const auto& [x, y] : edge) {
        uint32_t value;
        // Values are compared as whole 4-byte words without the tolerance, so two nearly equal
        // colours are counted apart.
        std::memcpy(&value, PixelAt(run, x, y), 4);
        bool found = false;
        for (auto& [known, count] : counts) {
            if (known == value) {
                ++count;
                found = true;
            }
        }
        if (!found) counts.emplace_back(value, 1);
    }
    size_t best = 0;
    for (size_t i = 1; i < counts.size(); ++i) {
        // Strictly greater, so the earlier value wins a tie: counts of 3, 5, 5 pick the second.
        if (counts[i].second > counts[best].second) best = i;
    }
    std::memcpy(background, &counts[best].first, 4);
}

void ReferenceClassifiedRunScan(RunState& run) {
    std::fputs(" -> Finding Sprite Co-ordinates\n", run.Console);
    unsigned char background[4];
    ReferenceBackground(run, background);
    run.PaletteSize += 4;
    AdjustRam(&run.Palette, run.PaletteSize);
    std::memcpy(run.Palette, background, 4);

    run.PixelListSize = 0;
    run.PixelListLoc = 0;
    AdjustRam(&run.PixelList, run.PixelListSize);
    const int32_t rows = run.SheetHeight(), rowLength = run.SheetWidth();
    for (int32_t y = 0; y < rows; ++y) {
        bool inRun = false;
        for (int32_t x = 0; x < rowLength; ++x) {
            const bool sprite = !ReferenceIsBackground(PixelAt(run, x, y), background, run.Background.tolerance,
                                                       run.Background.alphaThreshold);
            // Writes a word only where the row changes between background and sprite. With sprite
            // pixels at x = 1, 2 and 5 in a row of 6, the words are 1, 2, 5, 5 and then kRowEnd;
            // both ends are inclusive.
            if (sprite != inRun) {
                AppendWord(run.PixelList, run.PixelListSize, run.PixelListLoc, sprite ? x : x - 1);
                inRun = sprite;
            }
        }
        // A run that touches the right edge meets no background pixel to close it, so its end is
        // written here.
        if (inRun) AppendWord(run.PixelList, run.PixelListSize, run.PixelListLoc, rowLength - 1);
        AppendWord(run.PixelList, run.PixelListSize, run.PixelListLoc, kRowEnd);
    }
    AppendWord(run.PixelList, run.PixelListSize, run.PixelListLoc, kListEnd);
    run.BitmapLoc = run.BitmapSize;
}

GridCount ReferenceGridCut(RunState& run, const GridLayout& grid, std::vector<FrameBox>* cells) {
    std::fprintf(run.Console, " -> Cutting the sheet into cells of %d x %d pixels (offset %d,%d, spacing %d,%d)\n",
                 grid.cellWidth, grid.cellHeight, grid.offsetX, grid.offsetY, grid.spacingX, grid.spacingY);
    unsigned char background[4];
    ReferenceBackground(run, background);
    if (cells != nullptr) cells->clear();
    ReleaseBuffer(run.Coordinate, run.CoordinateSize, run.CoordinateLoc);
    AdjustRam(&run.Coordinate, run.CoordinateSize);
    GridCount count;
    const int64_t w = run.SheetWidth(), h = run.SheetHeight();
    // The 64-bit positions keep the step from overflowing near the sheet's edge. Cell size plus
    // spacing must be positive on both axes, or the loops would not advance.
    for (int64_t top = grid.offsetY; top < h; top += int64_t{grid.cellHeight} + grid.spacingY) {
        for (int64_t left = grid.offsetX; left < w; left += int64_t{grid.cellWidth} + grid.spacingX) {
            const int64_t right = left + grid.cellWidth - 1, bottom = top + grid.cellHeight - 1;
            // The last column and row are inclusive: with a width of 40 and cells of 16, the cell
            // at 32 would end at 47 and is cut off. Such a cell yields no record.
            if (right >= w || bottom >= h) {
                // Counted when a pixel of it inside the sheet is a sprite's.
                bool sprite = false;
                for (int64_t y = top; y <= std::min(bottom, h - 1); ++y)
                    for (int64_t x = left; x <= std::min(right, w - 1); ++x)
                        sprite |=
                            !ReferenceIsBackground(PixelAt(run, static_cast<int32_t>(x), static_cast<int32_t>(y)),
                                                   background, run.Background.tolerance, run.Background.alphaThreshold);
                count.cutOff += sprite ? 1 : 0;
                continue;
            }
            ++count.cells;
            bool any = false;
            // Starts inside out, so the first sprite pixel sets all four sides and later ones only
            // widen them.
            int64_t x0 = right, x1 = left, y0 = bottom, y1 = top;
            for (int64_t y = top; y <= bottom; ++y) {
                for (int64_t x = left; x <= right; ++x) {
                    if (ReferenceIsBackground(PixelAt(run, static_cast<int32_t>(x), static_cast<int32_t>(y)),
                                              background, run.Background.tolerance, run.Background.alphaThreshold))
                        continue;
                    any = true;
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
            }
            if (!any) {
                ++count.empty;
                if (!grid.keepEmpty) continue;
            }
            const FrameBox cell{static_cast<int32_t>(left), static_cast<int32_t>(right), static_cast<int32_t>(top),
                                static_cast<int32_t>(bottom)};
            // A kept empty cell has no sprite extent to trim to, so it goes in whole even with
            // trim on.
            const FrameBox box = grid.trim && any ? FrameBox{static_cast<int32_t>(x0), static_cast<int32_t>(x1),
                                                             static_cast<int32_t>(y0), static_cast<int32_t>(y1)}
                                                  : cell;
            for (const int32_t word : {box.xStart, box.xEnd, box.yStart, box.yEnd})
                AppendWord(run.Coordinate, run.CoordinateSize, run.CoordinateLoc, word);
            // Pushed once per record written, so cells[i] belongs to record i of Coordinate.
            if (grid.trim && cells != nullptr) cells->push_back(cell);
        }
    }
    return count;
}

int32_t ReferenceDropSmallBoxes(RunState& run, int32_t minSize) {
    int32_t dropped = 0;
    for (int32_t at = 0; at + kBoxRecordBytes <= run.CoordinateSize;) {
        // Ends are inclusive, hence the + 1: a box from 10 to 12 is 3 wide.
        const int64_t width = int64_t{GetWord(run.Coordinate + at + kXEndAt)} - GetWord(run.Coordinate + at) + 1;
        const int64_t height =
            int64_t{GetWord(run.Coordinate + at + kYEndAt)} - GetWord(run.Coordinate + at + kYStartAt) + 1;
        // One side long enough saves the box: with minSize 4, a 3 x 10 box stays and a 3 x 3 box
        // goes.
        if (width >= minSize || height >= minSize) {
            at += kBoxRecordBytes;
            continue;
        }
        // The next record slides into this place, so the offset stays put and that record is
        // tested next.
        std::memmove(run.Coordinate + at, run.Coordinate + at + kBoxRecordBytes,
                     static_cast<size_t>(run.CoordinateSize - at - kBoxRecordBytes));
        run.CoordinateSize -= kBoxRecordBytes;
        AdjustRam(&run.Coordinate, run.CoordinateSize);
        ++dropped;
    }
    if (run.CoordinateLoc > run.CoordinateSize) run.CoordinateLoc = run.CoordinateSize;
    return dropped;
}
