// Sheets for the detection tests and benchmarks: a Sheet put straight into a
// RunState's Bitmap (as the loader leaves it, without a file), and
// deterministic generators of random sheets.
#pragma once

#include <cstdint>
#include <string>

#include "core/run_state.h"
#include "support/bmp_builder.h"

// Fills run.Bitmap, BitmapSize and BitmapLine from the sheet: 4 bytes per
// pixel (0, blue, green, red), top row first, through AdjustRam. BitmapLoc is
// left at 0. Any Bitmap the run held before is released.
void PutSheet(RunState& run, const Sheet& sheet);

// A small, fast random generator whose sequence is the same on every platform
// and standard library (unlike the std distributions).
class SheetRng {
public:
    explicit SheetRng(uint64_t seed) : state_(seed) {}
    uint32_t Next();
    // A value in [lo, hi], both inclusive; lo <= hi.
    int32_t Range(int32_t lo, int32_t hi);
    // True with probability num / den.
    bool Chance(uint32_t num, uint32_t den) { return Next() % den < num; }

private:
    uint64_t state_;
};

enum class SheetKind {
    Blobs,      // random blob shapes, some in several colours
    VandU,      // V and U shapes whose arms meet only at the bottom
    Chains,     // touching and near pairs and chains, on X, on Y and diagonal
    Edges,      // sprites on every edge and in the corners
    Dither,     // dithered and holey sprites, scattered noise
    OneWide,    // a sheet one pixel wide
    OneHigh,    // a sheet one pixel high
    OneColour,  // nothing but the background
    Mixed,      // a bit of everything, sometimes over the top-left pixel
};
constexpr int kSheetKindCount = 9;

// A sheet of the given kind and size (width, height >= 1) drawn from seed.
Sheet RandomSheet(uint64_t seed, SheetKind kind, int32_t width, int32_t height);

// A small sheet (up to about 48 x 48) whose kind and size come from the seed;
// every kind turns up as the seed runs through consecutive values.
Sheet RandomSheet(uint64_t seed);

// A sheet of sprites whose boxes overlap or nest (width, height >= 1):
// rings and cups with sprites inside, V shapes with one between their arms,
// and pairs of interlocking L shapes, the pieces 1 to 4 pixels apart, so
// that small distances keep them apart and larger ones join them.
Sheet OverlapSheet(uint64_t seed, int32_t width, int32_t height);

// Large sheets for timing: `sprites` filled blobs and rectangles (some
// holey) of sizes 4 to 40 scattered over the sheet; or `dots` single pixels.
Sheet SpriteFieldSheet(uint64_t seed, int32_t width, int32_t height, int32_t sprites);
Sheet DotSheet(uint64_t seed, int32_t width, int32_t height, int32_t dots);

// Sheets of large noisy sprites with fine patterns, for the benchmark, its
// search for slow sheets and the tests. A grid of `across` x `down` cells
// each holds one irregular blob (the largest 8-connected part of a noisy
// shape, `fillPercent` of the cell on a side, bent by `roughness` 0..100)
// painted in noisy colours, its pixels thinned by the pattern; scattered
// single pixels (`noisePerMille` of the sheet) lie between them.
enum class Pattern {
    Solid,
    Dither,    // only the pixels where x + y is even
    OddHoles,  // each pixel where x and y are both odd is a hole with `param` percent
    Columns,   // every `param`-th column left out
    Rows,      // every `param`-th row left out
    Speckle,   // each pixel kept with `param` percent
    Giants,    // one blob in three dithered, the others with odd holes of 30 to 90 percent
};
constexpr int kPatternCount = 7;

struct PatternLayout {
    int32_t width = 256, height = 256;
    int32_t across = 2, down = 2;
    int32_t fillPercent = 90;
    int32_t roughness = 50;
    Pattern pattern = Pattern::Giants;
    int32_t param = 50;
    int32_t noisePerMille = 0;
};

Sheet PatternSheet(uint64_t seed, const PatternLayout& layout);

// A seed and layout as one line of ten comma-separated numbers (seed, width,
// height, across, down, fillPercent, roughness, pattern, param,
// noisePerMille), and back; false for a line that is not one.
std::string FormatLayout(uint64_t seed, const PatternLayout& layout);
bool ParseLayout(const std::string& text, uint64_t& seed, PatternLayout& layout);
