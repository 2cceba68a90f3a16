/*
 * Cuts the sheet into a regular grid and makes the kept cells the run's boxes, band by band from
 * the top and from the left within a band. Each band is scanned in pixel rows, gathering in one
 * CellState per column whether the cell holds sprite pixels and, when trimming, their bounds. The
 * states are then turned into frames, and BandStarts notes where each band's frames begin. Cells
 * that the sheet's edge cuts off never become frames; they are only counted.
 */
#include "detect/grid_cut.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "core/background.h"
#include "core/list_layout.h"
#include "core/work_buffer.h"

namespace {

// What one cell of the band being scanned has shown so far.
struct CellState {
    // The bounds below mean something only once this is set; their ends are inclusive.
    bool any = false;  // a sprite pixel was seen
    int32_t xStart = 0, xEnd = 0, yStart = 0, yEnd = 0;
};

}  // namespace

// With trim, cells gets the whole cell of each frame, index for index with the frames. Without
// trim it is left empty, as the frames are whole cells already.
GridCount CutGrid(RunState& run, const GridLayout& grid, std::vector<FrameBox>* cells) {
    std::fprintf(run.Console, " -> Cutting the sheet into cells of %d x %d pixels (offset %d,%d, spacing %d,%d)\n",
                 grid.cellWidth, grid.cellHeight, grid.offsetX, grid.offsetY, grid.spacingX, grid.spacingY);
    if (cells != nullptr) cells->clear();
    const int32_t width = run.SheetWidth(), height = run.SheetHeight();
    // The band scan does not clamp to the sheet, so each of these across by down cells must lie
    // wholly inside it.
    const int64_t across = GridLayout::WholeCells(width, grid.offsetX, grid.cellWidth, grid.spacingX);
    const int64_t down = GridLayout::WholeCells(height, grid.offsetY, grid.cellHeight, grid.spacingY);
    GridCount count;
    count.cells = static_cast<int32_t>(across * down);
    // Started cells include the cut-off ones. With 2 by 1 whole and 3 by 2 started, the cutOff
    // loop visits column 2 of row 0 and columns 0 to 2 of row 1.
    const int64_t startedAcross = GridLayout::StartedCells(width, grid.offsetX, grid.cellWidth, grid.spacingX);
    const int64_t startedDown = GridLayout::StartedCells(height, grid.offsetY, grid.cellHeight, grid.spacingY);

    const BackgroundTest test(run);
    const char* const sheetEnd = run.Bitmap + run.BitmapSize;
    const size_t line = static_cast<size_t>(run.BitmapLine);
    // The sprite pixels among count (1 to 16) pixels from `at` on; a short
    // piece is loaded sixteen wide where Bitmap goes on that far.
    auto spriteMask = [&](const char* at, int32_t pieces) {
        // Sixteen pixels are 64 bytes. The extra ones may belong to the next cell or row, so their
        // bits are cleared: 5 pieces keep the bits of 31.
        if (pieces < 16 && sheetEnd - at >= 64) return test.SpriteMask(at, 16) & ((uint32_t{1} << pieces) - 1);
        return test.SpriteMask(at, pieces);
    };

    // Whether the part of a cell inside the sheet holds a sprite pixel.
    auto holdsSprite = [&](int64_t i, int64_t j) {
        // Widened to 64 bits before multiplying. With offset 4, width 32 and spacing 2, cell 2
        // starts at 4 + 2 * 34 = 72.
        const auto left = static_cast<int32_t>(grid.offsetX + i * (int64_t{grid.cellWidth} + grid.spacingX));
        const auto top = static_cast<int32_t>(grid.offsetY + j * (int64_t{grid.cellHeight} + grid.spacingY));
        const auto right = static_cast<int32_t>(std::min<int64_t>(int64_t{left} + grid.cellWidth, width));
        const auto bottom = static_cast<int32_t>(std::min<int64_t>(int64_t{top} + grid.cellHeight, height));
        for (int32_t y = top; y < bottom; ++y) {
            const char* row = run.Bitmap + static_cast<size_t>(y) * line;
            for (int32_t x = left; x < right; x += 16)
                if (spriteMask(row + size_t{4} * static_cast<size_t>(x), std::min(16, right - x)) != 0) return true;
        }
        return false;
    };
    // The cells the right or bottom edge cuts off: counted where they hold
    // sprite pixels (a part cell of background alone is a margin).
    for (int64_t j = 0; j < startedDown; ++j)
        for (int64_t i = j < down ? across : 0; i < startedAcross; ++i) count.cutOff += holdsSprite(i, j) ? 1 : 0;

    std::vector<FrameBox> frames;
    run.BandStarts.clear();
    std::vector<CellState> band(static_cast<size_t>(across));
    for (int64_t j = 0; j < down; ++j) {
        const auto top = static_cast<int32_t>(grid.offsetY + j * (int64_t{grid.cellHeight} + grid.spacingY));
        std::fill(band.begin(), band.end(), CellState{});
        // Row by row through the band, so that Bitmap is read in order.
        for (int32_t y = top; y < top + grid.cellHeight; ++y) {
            const char* row = run.Bitmap + static_cast<size_t>(y) * line;
            for (int64_t i = 0; i < across; ++i) {
                CellState& cell = band[static_cast<size_t>(i)];
                // When trimming, later rows can still widen the bounds, so the scan goes on.
                if (cell.any && !grid.trim) continue;  // known not to be empty
                const auto left = static_cast<int32_t>(grid.offsetX + i * (int64_t{grid.cellWidth} + grid.spacingX));
                const int32_t right = left + grid.cellWidth;  // past the cell
                for (int32_t x = left; x < right; x += 16) {
                    const uint32_t mask = spriteMask(row + size_t{4} * static_cast<size_t>(x), std::min(16, right - x));
                    // The bit counts below need a set bit: for 0 they would give a first pixel
                    // beyond the last.
                    if (mask == 0) continue;
                    const int32_t first = x + std::countr_zero(mask);
                    // Bit k stands for pixel x + k. At x 32 a mask with bits 3, 5 and 6 has 25
                    // leading zeros, so first is 35 and last is 32 + 31 - 25 = 38.
                    const int32_t last = x + 31 - std::countl_zero(mask);
                    if (!cell.any) {
                        cell = {true, first, last, y, y};
                    } else {
                        cell.xStart = std::min(cell.xStart, first);
                        cell.xEnd = std::max(cell.xEnd, last);
                        // Rows come from the top down, so yStart stays as first set and the newest
                        // row is the lowest.
                        cell.yEnd = y;
                    }
                    if (!grid.trim) break;
                }
            }
        }
        const size_t bandStart = frames.size();
        for (int64_t i = 0; i < across; ++i) {
            const CellState& cell = band[static_cast<size_t>(i)];
            const auto left = static_cast<int32_t>(grid.offsetX + i * (int64_t{grid.cellWidth} + grid.spacingX));
            const FrameBox whole{left, left + grid.cellWidth - 1, top, top + grid.cellHeight - 1};
            if (!cell.any) {
                // Counted whether or not the empty cell is kept as a frame.
                ++count.empty;
                if (!grid.keepEmpty) continue;
            }
            // An empty cell that is kept has no bounds to trim to, so it stays whole.
            frames.push_back(cell.any && grid.trim ? FrameBox{cell.xStart, cell.xEnd, cell.yStart, cell.yEnd} : whole);
            if (grid.trim && cells != nullptr) cells->push_back(whole);
        }
        // A band that kept no frame gets no entry: bands of 3, 0 and 2 frames give starts 0 and 3.
        if (frames.size() > bandStart) run.BandStarts.push_back(static_cast<int32_t>(bandStart));
    }

    ReplaceBoxes(run, frames);
    run.CoordinateLoc = run.CoordinateSize;
    return count;
}
