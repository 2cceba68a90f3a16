// Sheets of the kinds that the cut's options are for, each with the boxes a
// right cut gives: a lossy copy, soft shadows, specks, a sprite on the
// corner pixel, extruded tiles in a grid, and transparent sprites with
// anti-aliased edges. Small and deterministic; RGBA sheets are encoded as
// PNG by the tests (support/png_builder.h), RGB ones as BMP.
#pragma once

#include <cstdint>
#include <vector>

#include "core/run_state.h"
#include "support/bmp_builder.h"

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba&) const = default;
};

// A sheet of pixels with alpha, top row first.
struct RgbaSheet {
    int32_t width = 0, height = 0;
    std::vector<Rgba> pixels;

    RgbaSheet() = default;
    RgbaSheet(int32_t w, int32_t h, Rgba fill = {});
    Rgba& at(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
    const Rgba& at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A box, all four edges inclusive.
struct SheetBox {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const SheetBox&) const = default;
    int32_t w() const { return x1 - x0 + 1; }
    int32_t h() const { return y1 - y0 + 1; }
};

// Fills run.Bitmap from the sheet as a reader leaves it: 255 - alpha, blue,
// green, red, every fully transparent pixel FF 00 00 00, and SheetAlpha set
// when a pixel is less than opaque.
void PutRgbaSheet(RunState& run, const RgbaSheet& sheet);

// The sheet with every pixel opaque.
RgbaSheet Opaque(const Sheet& sheet);

// The sheet flattened at the threshold: each pixel of alpha at least
// threshold opaque in its colour, every other one the key colour.
Sheet Flatten(const RgbaSheet& sheet, int threshold, Rgb key);

// A sheet and, in reading order, the boxes of its sprites.
template <class Pixels>
struct CutSheet {
    Pixels sheet;
    std::vector<SheetBox> boxes;
};

// A lossy copy: a background and sprites, every pixel off its colour by up
// to 8 in each channel, and the background near each sprite off by up to
// 20 more (ringing); some sprites split by a column washed close to the
// background, which a distance of 3 joins again. A tolerance of 40 tells
// the background from the sprites; the corner pixel is background.
CutSheet<Sheet> LossySheet(uint64_t seed);

// Opaque sprites on a transparent background, each with a shadow of alpha
// 1 to 20 around it that reaches the next sprite's; some sprite pixels
// half transparent (alpha 100 to 254). An alpha threshold of 32 tells the
// shadows from the sprites.
CutSheet<RgbaSheet> ShadowSheet(uint64_t seed);

// Sprites of 6 to 14 pixels on a side, and specks of 1 to 3 pixels in rows
// of their own between them; one speck touches a sprite, whose box it
// widens by 2 columns. A minimum size of 4 drops every other speck.
CutSheet<Sheet> SpeckSheet(uint64_t seed);

// Sprites on a plain background, one of them over the top-left pixel: the
// commonest edge colour is the background.
CutSheet<Sheet> CornerSpriteSheet(uint64_t seed);

// 32 x 32 tiles at offset 4,4, 2 pixels apart, each extruded by 1 pixel
// into the gaps, so that neighbours touch; a background of alpha 0. The
// boxes are the cells that hold a tile (some cells are empty, some hold
// only pixels of alpha below 128); part cells at the right and bottom
// edges, all but the corner one holding a tile (`cutOff` counts them).
// `cells` holds every whole cell, `faint` says which of them hold
// only pixels of alpha 1 to 127, `trimmed` each tiled cell's sprite box.
struct TileSheet {
    RgbaSheet sheet;
    std::vector<SheetBox> cells;
    std::vector<bool> tiled, faint;
    std::vector<SheetBox> trimmed;
    int32_t cutOff = 0;
};
TileSheet ExtrudedTiles(uint64_t seed);

// Sprites with anti-aliased edges on a transparent background: alpha 255
// inside, 1 to 254 along the edges, 0 elsewhere; the background hides
// white. No sprite pixel is the colour `key`.
RgbaSheet AntiAliasedSheet(uint64_t seed, Rgb key);
