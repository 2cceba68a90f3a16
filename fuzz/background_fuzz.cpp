// Fuzzes the cut's options against their literal forms in
// tests/reference/reference_background.h: which pixels are background
// (sixteen at a time against one at a time), the background chosen from the
// edges, the run scan through the rule followed by the other stages and the
// small boxes dropped (the scan on one thread or in bands of rows on
// several), the background cleared, and the grid's cells. Both
// sides run on the same sheet; any difference aborts with what differed.
//
// The input:
//   byte 0      bits 0-1 the background's pick (corner, auto, transparent, a
//               colour), bit 2 the grid instead of detection, bits 3-4 the
//               distance (0 to 3)
//   byte 1      the tolerance; byte 2 the alpha threshold
//   byte 3      the width less 1 (up to 64)
//   bytes 4-7   the colour, as Bitmap holds a pixel (255 - alpha, blue,
//               green, red)
//   byte 8      the cell's width less 1 (low 4 bits) and height less 1
//   byte 9      the offset (bits 0-1 across, 2-3 down) and the spacing
//               (bits 4-5 across, 6-7 down)
//   byte 10     bit 0 keep empty cells, bit 1 trim; bits 2-4 the minimum size;
//               bits 5-7 the jobs of the fast side less 1: above 1, its run
//               scan goes in bands of rows, as many as the jobs and rows
//   then one byte a pixel, row after row (at most 64 rows): bits 0-2 its
//               base (the colour, the colour at the threshold's alpha and
//               one below it, fully transparent, or one of four others),
//               bits 3-4 a channel, bits 5-7 how far that channel moves
//               (0, 1 or the tolerance and one more, either way, or 128).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/background.h"
#include "core/list_layout.h"
#include "core/run_state.h"
#include "core/work_buffer.h"
#include "detect/grid_cut.h"
#include "detect/small_boxes.h"
#include "detect/stages.h"
#include "reference/reference_background.h"
#include "reference/reference_stages.h"

namespace {

constexpr int32_t kMaxSide = 64;
constexpr size_t kHeaderBytes = 11;

FILE* g_console = nullptr;

[[noreturn]] void Differs(const char* what) {
    std::fprintf(stderr, "background_fuzz: %s differs\n", what);
    std::abort();
}

std::string Bytes(const char* block, int32_t size) {
    return block == nullptr ? std::string("(null)") : std::string(block, static_cast<size_t>(size) + 1);
}

void SameList(const char* what, const char* a, int32_t aSize, int32_t aLoc, const char* b, int32_t bSize,
              int32_t bLoc) {
    if (aSize != bSize || aLoc != bLoc || Bytes(a, aSize) != Bytes(b, bSize)) Differs(what);
}

// The pixel that a byte of the input stands for.
void MakePixel(uint8_t code, const unsigned char colour[4], int32_t tolerance, int32_t threshold,
               unsigned char out[4]) {
    static const unsigned char kOthers[4][4] = {{0, 0, 0, 0}, {0, 255, 255, 255}, {128, 10, 20, 30}, {0, 10, 20, 31}};
    std::memcpy(out, colour, 4);
    switch (code & 7) {
        case 0: break;
        case 1: out[0] = static_cast<unsigned char>(255 - threshold); break;
        case 2: out[0] = static_cast<unsigned char>(std::min(255, 256 - threshold)); break;
        case 3: std::memset(out, 0, 4), out[0] = 0xFF; break;
        default: std::memcpy(out, kOthers[(code & 7) - 4], 4); break;
    }
    const int32_t moves[8] = {0, 1, -1, tolerance, -tolerance, tolerance + 1, -tolerance - 1, 128};
    const int channel = (code >> 3) & 3;
    out[channel] = static_cast<unsigned char>(std::clamp(out[channel] + moves[code >> 5], 0, 255));
    // As the readers leave every fully transparent pixel.
    if (out[0] == 0xFF) out[1] = out[2] = out[3] = 0;
}

void PutBitmap(RunState& run, const std::string& bitmap, int32_t width) {
    run.BitmapSize = static_cast<int32_t>(bitmap.size());
    AdjustRam(&run.Bitmap, run.BitmapSize);
    std::memcpy(run.Bitmap, bitmap.data(), bitmap.size());
    run.BitmapLine = 4 * width;
}

void Detect(RunState& fast, RunState& literal, int32_t minSize) {
    ChooseBackground(fast);
    // With fast.jobs above 1, in bands of rows as small as one row.
    FindSpriteCoordinatesInBands(fast, 1);
    ReferenceClassifiedRunScan(literal);
    SameList("Palette after the run scan", fast.Palette, fast.PaletteSize, 0, literal.Palette, literal.PaletteSize, 0);
    SameList("PixelList after the run scan", fast.PixelList, fast.PixelListSize, fast.PixelListLoc, literal.PixelList,
             literal.PixelListSize, literal.PixelListLoc);
    OrganiseCoordinatesOnX(fast);
    FindSpritePositions(fast);
    FuseSimilarSprites(fast);
    PredictOrder(fast);
    ReferenceRunMerge(literal);
    ReferenceBoxBuild(literal);
    ReferenceBoxFusing(literal);
    ReferenceOrderPrediction(literal);
    SameList("Coordinate after the stages", fast.Coordinate, fast.CoordinateSize, fast.CoordinateLoc,
             literal.Coordinate, literal.CoordinateSize, literal.CoordinateLoc);
    if (DropSmallBoxes(fast, minSize) != ReferenceDropSmallBoxes(literal, minSize)) Differs("the boxes dropped");
    SameList("Coordinate after the small boxes", fast.Coordinate, fast.CoordinateSize, fast.CoordinateLoc,
             literal.Coordinate, literal.CoordinateSize, literal.CoordinateLoc);

    // The background cleared: exactly the pixels the literal test takes.
    unsigned char background[4];
    ReferenceBackground(literal, background);
    const std::string before(literal.Bitmap, static_cast<size_t>(literal.BitmapSize));
    ClearBackground(fast);
    for (int32_t at = 0; at < fast.BitmapSize; at += 4) {
        const auto* was = reinterpret_cast<const unsigned char*>(before.data() + at);
        const bool clear =
            ReferenceIsBackground(was, background, literal.Background.tolerance, literal.Background.alphaThreshold);
        static const char kClear[4] = {static_cast<char>(0xFF), 0, 0, 0};
        if (std::memcmp(fast.Bitmap + at, clear ? kClear : before.data() + at, 4) != 0) Differs("a cleared pixel");
    }
}

void Grid(RunState& fast, RunState& literal, const GridLayout& grid) {
    if (!grid.Fits(fast.SheetWidth(), fast.SheetHeight())) return;
    ChooseBackground(fast);
    std::vector<FrameBox> fastCells, literalCells;
    const GridCount a = CutGrid(fast, grid, &fastCells);
    const GridCount b = ReferenceGridCut(literal, grid, &literalCells);
    if (a.cells != b.cells || a.empty != b.empty || a.cutOff != b.cutOff) Differs("the grid's counts");
    SameList("Coordinate of the grid", fast.Coordinate, fast.CoordinateSize, fast.CoordinateLoc, literal.Coordinate,
             literal.CoordinateSize, literal.CoordinateLoc);
    if (fastCells.size() != literalCells.size()) Differs("the number of cells");
    for (size_t i = 0; i < fastCells.size(); ++i) {
        const FrameBox& p = fastCells[i];
        const FrameBox& q = literalCells[i];
        if (p.xStart != q.xStart || p.xEnd != q.xEnd || p.yStart != q.yStart || p.yEnd != q.yEnd) Differs("a cell");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_console = std::fopen("/dev/null", "w");
    if (g_console == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size <= kHeaderBytes) return 0;
    BackgroundRule rule;
    rule.pick = static_cast<BackgroundPick>(data[0] & 3);
    rule.tolerance = data[1];
    rule.alphaThreshold = data[2];
    std::memcpy(rule.value, data + 4, 4);
    if (rule.value[0] == 0xFF) rule.value[1] = rule.value[2] = rule.value[3] = 0;
    if (rule.pick == BackgroundPick::Transparent) std::memcpy(rule.value, "\xFF\0\0\0", 4);
    const int32_t width = (data[3] % kMaxSide) + 1;
    const size_t pixels = size - kHeaderBytes;
    const int32_t height = static_cast<int32_t>(std::min<size_t>(pixels / static_cast<size_t>(width), kMaxSide));
    if (height == 0) return 0;

    std::string bitmap;
    for (int32_t k = 0; k < width * height; ++k) {
        unsigned char pixel[4];
        MakePixel(data[kHeaderBytes + static_cast<size_t>(k)], rule.value, rule.tolerance, rule.alphaThreshold, pixel);
        bitmap.append(reinterpret_cast<const char*>(pixel), 4);
    }
    try {
        RunState fast, literal;
        for (RunState* r : {&fast, &literal}) {
            r->Console = g_console;
            r->SpriteDistance = (data[0] >> 3) & 3;
            r->Background = rule;
            PutBitmap(*r, bitmap, width);
        }
        fast.jobs = 1 + (data[10] >> 5);
        if (data[0] & 4) {
            GridLayout grid;
            grid.cellWidth = (data[8] & 15) + 1;
            grid.cellHeight = (data[8] >> 4) + 1;
            grid.offsetX = data[9] & 3;
            grid.offsetY = (data[9] >> 2) & 3;
            grid.spacingX = (data[9] >> 4) & 3;
            grid.spacingY = data[9] >> 6;
            grid.keepEmpty = (data[10] & 1) != 0;
            grid.trim = (data[10] & 2) != 0;
            Grid(fast, literal, grid);
        } else {
            Detect(fast, literal, (data[10] >> 2) & 7);
        }
    } catch (const MemoryLost&) {
        std::abort();  // the lists here are small
    }
    return 0;
}
