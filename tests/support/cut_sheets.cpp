/*
 * Builds small test sheets from a seed, most of them together with the boxes a cut should find.
 * Each generator draws its numbers from one SheetRng, paints with them and records the boxes from
 * the same values, row by row, so picture and answer cannot drift apart. The order of the draws is
 * therefore part of the result: an added or moved draw changes everything after it for the same
 * seed. PutRgbaSheet loads a sheet straight into the run state, while Opaque and Flatten convert
 * between the forms with and without alpha.
 */
#include "support/cut_sheets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/work_buffer.h"
#include "support/sheet_gen.h"

namespace {

uint8_t Clamp(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// The colour off by up to `noise` in each channel.
Rgb Jitter(SheetRng& rng, Rgb c, int32_t noise) {
    // Rgb is filled in the order blue, green, red. Braces evaluate from left to right, so the
    // three draws come in a fixed order, which separate function arguments would not guarantee.
    return {Clamp(c.b + rng.Range(-noise, noise)), Clamp(c.g + rng.Range(-noise, noise)),
            Clamp(c.r + rng.Range(-noise, noise))};
}

// Far from the lossy sheet's background in at least one channel by 100.
constexpr Rgb kLossyBackground{0x50, 0x80, 0xB0};
// Each colour is at least 120 from that background in some channel, and noise of 8 still leaves
// 112, well beyond a tolerance of 40. The other generators pick from the same list.
constexpr Rgb kFarColours[] = {{40, 200, 20}, {200, 20, 230}, {30, 30, 30}, {120, 250, 250}};

}  // namespace

RgbaSheet::RgbaSheet(int32_t w, int32_t h, Rgba fill)
    : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}

void PutRgbaSheet(RunState& run, const RgbaSheet& sheet) {
    ReleaseBuffer(run.Bitmap, run.BitmapSize, run.BitmapLoc);
    // Rows are packed at 4 bytes a pixel with no padding, so the loop below can write the pixels
    // in one run.
    run.BitmapLine = 4 * sheet.width;
    run.BitmapSize = run.BitmapLine * sheet.height;
    AdjustRam(&run.Bitmap, run.BitmapSize);
    // Cleared first because the loop only ORs into it, and a value left from an earlier sheet
    // would stay set.
    run.SheetAlpha = false;
    auto* out = reinterpret_cast<unsigned char*>(run.Bitmap);
    for (const Rgba& p : sheet.pixels) {
        // Alpha is stored inverted and comes first: red 10, green 20, blue 30, alpha 200 becomes
        // the bytes 55, 30, 20, 10.
        const unsigned char pixel[4] = {static_cast<unsigned char>(255 - p.a), p.b, p.g, p.r};
        static const unsigned char kClear[4] = {0xFF, 0, 0, 0};
        // A pixel of alpha 0 loses its hidden colour here, so two sheets that differ only in such
        // colours fill the buffer alike.
        std::memcpy(out, p.a == 0 ? kClear : pixel, 4);
        run.SheetAlpha |= p.a != 255;
        out += 4;
    }
}

RgbaSheet Opaque(const Sheet& sheet) {
    RgbaSheet out(sheet.width, sheet.height);
    for (size_t i = 0; i < sheet.pixels.size(); ++i) {
        const Rgb& p = sheet.pixels[i];
        out.pixels[i] = {p.r, p.g, p.b, 255};
    }
    return out;
}

Sheet Flatten(const RgbaSheet& sheet, int threshold, Rgb key) {
    // The sheet starts as all key colour, and only pixels that reach the threshold are written
    // over it. Nothing is blended: at threshold 128, alpha 127 becomes the key and alpha 128 keeps
    // its full colour. A kept pixel that has the key's own colour can't be told from background
    // afterwards.
    Sheet out(sheet.width, sheet.height, key);
    for (size_t i = 0; i < sheet.pixels.size(); ++i) {
        const Rgba& p = sheet.pixels[i];
        if (p.a >= threshold) out.pixels[i] = {p.b, p.g, p.r};
    }
    return out;
}

// Works in two passes. The first only notes in `owner` which sprite each pixel belongs to, the
// second paints. The ringing looks at neighbours to the right and below as well, so the whole map
// must stand before the first pixel is coloured.
CutSheet<Sheet> LossySheet(uint64_t seed) {
    SheetRng rng(seed);
    CutSheet<Sheet> cut;
    Sheet clean(160, 100, kLossyBackground);
    // Where each pixel's colour comes from: -1 the background, else a sprite.
    std::vector<int> owner(clean.pixels.size(), -1);
    std::vector<Rgb> colours;
    for (int32_t row = 0; row < 2; ++row) {
        const int32_t top = 6 + 50 * row;
        for (int32_t slot = 0; slot < 4; ++slot) {
            // Slots are 40 wide, a sprite starts at most 10 into its slot and is at most 24 wide,
            // so at least 12 background columns part two neighbours. The last one ends by column
            // 153 of 160.
            const int32_t left = 40 * slot + 6 + rng.Range(0, 4);
            const SheetBox box{left, top, left + rng.Range(9, 23), top + rng.Range(9, 29)};
            const int k = static_cast<int>(colours.size());
            colours.push_back(kFarColours[rng.Range(0, 3)]);
            for (int32_t y = box.y0; y <= box.y1; ++y)
                for (int32_t x = box.x0; x <= box.x1; ++x) owner[static_cast<size_t>(y) * clean.width + x] = k;
            // The washed column is the sixth, so a width of 12 leaves 5 columns to its left and at
            // least 6 to its right. The recorded box still spans both halves, since the expected
            // answer is the rejoined sprite.
            if (box.w() >= 12 && rng.Chance(1, 2)) {
                // A column washed out to the background's colour.
                for (int32_t y = box.y0; y <= box.y1; ++y)
                    owner[static_cast<size_t>(y) * clean.width + box.x0 + 5] = -1;
            }
            cut.boxes.push_back(box);
        }
    }
    cut.sheet = clean;
    for (int32_t y = 0; y < clean.height; ++y) {
        for (int32_t x = 0; x < clean.width; ++x) {
            const int k = owner[static_cast<size_t>(y) * clean.width + x];
            if (k >= 0) {
                cut.sheet.at(x, y) = Jitter(rng, colours[static_cast<size_t>(k)], 8);
                continue;
            }
            Rgb c = kLossyBackground;
            // Ringing: within 2 pixels of a sprite, pulled up to 20 toward it.
            for (int32_t dy = -2; dy <= 2; ++dy) {
                for (int32_t dx = -2; dx <= 2; ++dx) {
                    const int32_t nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= clean.width || ny >= clean.height) continue;
                    const int n = owner[static_cast<size_t>(ny) * clean.width + nx];
                    // Once a pull has changed the colour, further sprite pixels nearby are
                    // ignored, so pulls don't add up. The drift stays within 20, plus 8 of noise:
                    // 28 at most, under the tolerance of 40.
                    if (n < 0 || c != kLossyBackground) continue;
                    const Rgb s = colours[static_cast<size_t>(n)];
                    auto pull = [&](uint8_t from, uint8_t to) {
                        // The step toward the sprite is capped at 20 and then scaled by a random
                        // percentage: from 80 toward 200 at 50 percent gives 80 + 20 * 50 / 100 =
                        // 90.
                        return Clamp(from + std::clamp(to - from, -20, 20) * rng.Range(0, 100) / 100);
                    };
                    c = {pull(c.b, s.b), pull(c.g, s.g), pull(c.r, s.r)};
                }
            }
            cut.sheet.at(x, y) = Jitter(rng, c, 8);
        }
    }
    return cut;
}

CutSheet<RgbaSheet> ShadowSheet(uint64_t seed) {
    SheetRng rng(seed);
    CutSheet<RgbaSheet> cut;
    cut.sheet = RgbaSheet(120, 70, {0, 0, 0, 0});
    RgbaSheet& s = cut.sheet;
    // No more than 16 pixels between two sprites, which their shadows cover.
    for (int32_t row = 0; row < 2; ++row) {
        const int32_t top = 5 + 30 * row;
        for (int32_t slot = 0; slot < 4; ++slot) {
            // With slots 27 apart and sprites 14 to 19 wide, the gap between neighbours is 5 to 16
            // columns, so two shadows of 8 pixels always meet.
            const int32_t left = 5 + 27 * slot + rng.Range(0, 3);
            cut.boxes.push_back({left, top, left + rng.Range(13, 18), top + rng.Range(13, 18)});
        }
    }
    // The shadows first: alpha 20 next to a sprite, 2 less a pixel out, to 8
    // pixels away.
    for (int32_t y = 0; y < s.height; ++y) {
        for (int32_t x = 0; x < s.width; ++x) {
            int32_t nearest = 99;
            for (const SheetBox& b : cut.boxes) {
                // Each difference is 0 while the pixel lies within the box's span and otherwise
                // counts the pixels outside it. For a box over columns 5 to 20, x = 23 gives 3.
                // The larger of dx and dy is the distance, so the shadows have square corners.
                const int32_t dx = std::max({b.x0 - x, 0, x - b.x1}), dy = std::max({b.y0 - y, 0, y - b.y1});
                nearest = std::min(nearest, std::max(dx, dy));
            }
            // Distance 1 gives alpha 20 and distance 8 gives 6, all under the threshold of 32.
            // Distance 0 is inside a sprite and is left to the next loop.
            if (nearest >= 1 && nearest <= 8) s.at(x, y) = {0, 0, 0, static_cast<uint8_t>(22 - 2 * nearest)};
        }
    }
    for (const SheetBox& b : cut.boxes) {
        const Rgb c = kFarColours[rng.Range(0, 3)];
        for (int32_t y = b.y0; y <= b.y1; ++y) {
            for (int32_t x = b.x0; x <= b.x1; ++x) {
                // About one sprite pixel in ten is translucent, yet 100 is still far above the
                // shadows' 20, so a threshold of 32 keeps the sprites whole.
                const auto alpha = static_cast<uint8_t>(rng.Chance(1, 10) ? rng.Range(100, 254) : 255);
                s.at(x, y) = {c.r, c.g, c.b, alpha};
            }
        }
    }
    return cut;
}

// Only sprites go into the box list. The loose specks are painted but not recorded, so a cut that
// keeps them gives too many boxes.
CutSheet<Sheet> SpeckSheet(uint64_t seed) {
    SheetRng rng(seed);
    CutSheet<Sheet> cut;
    const Rgb background{0xF0, 0xF0, 0xF0};
    cut.sheet = Sheet(140, 80, background);
    Sheet& s = cut.sheet;
    for (int32_t row = 0; row < 2; ++row) {
        const int32_t top = 4 + 36 * row;
        for (int32_t slot = 0; slot < 5; ++slot) {
            const int32_t left = 4 + 27 * slot + rng.Range(0, 3);
            // In the second row, one sprite is a line 2 wide: narrow, not short.
            const bool line = row == 1 && slot == 2;
            // The line is 2 wide and 10 high, and its box is expected in the result, so a minimum
            // size of 4 must not reject a box for its width alone.
            SheetBox box{left, top, left + (line ? 1 : rng.Range(5, 13)), top + (line ? 9 : rng.Range(5, 13))};
            s.Fill(box.x0, box.y0, box.x1, box.y1, kFarColours[rng.Range(0, 3)]);
            if (row == 0 && slot == 0) {
                // A 2 x 2 speck against the sprite's right edge joins it.
                s.Fill(box.x1 + 1, box.y0 + 2, box.x1 + 2, box.y0 + 3, kFarColours[rng.Range(0, 3)]);
                // Widened only after the speck is drawn, because the fill counts from the old
                // edge: with x1 = 15 the speck covers columns 16 and 17, and the box then ends at
                // 17.
                box.x1 += 2;
            }
            cut.boxes.push_back(box);
        }
        // Specks in a band of their own below the row, 4 to 8 pixels apart.
        for (int32_t x = 2 + rng.Range(0, 3); x < s.width - 3; x += rng.Range(7, 11)) {
            // Sprites end by top + 13 and specks lie between top + 21 and top + 27, while the next
            // row starts at top + 36, so no loose speck touches a sprite. Along the band, the
            // smallest step of 7 less the greatest width of 3 leaves 4 clear columns.
            const int32_t y = top + 21 + rng.Range(0, 4), w = rng.Range(1, 3), h = rng.Range(1, 3);
            s.Fill(x, y, x + w - 1, y + h - 1, kFarColours[rng.Range(0, 3)]);
        }
    }
    return cut;
}

// Reading the background from pixel 0,0 would pick up a sprite's colour. Sprites cover at most 83
// of the 316 edge pixels (three tops of 21 and 20 more down the left side), so the background
// remains the commonest colour there.
CutSheet<Sheet> CornerSpriteSheet(uint64_t seed) {
    SheetRng rng(seed);
    CutSheet<Sheet> cut;
    const Rgb background{0xC8, 0x78, 0x3C};
    cut.sheet = Sheet(100, 60, background);
    for (int32_t row = 0; row < 2; ++row) {
        const int32_t top = row == 0 ? 0 : 30;
        for (int32_t slot = 0; slot < 3; ++slot) {
            // The first sprite stands on the top-left pixel.
            const int32_t left = row == 0 && slot == 0 ? 0 : 4 + 32 * slot + rng.Range(0, 4);
            const SheetBox box{left, top, left + rng.Range(6, 20), top + rng.Range(6, 20)};
            cut.sheet.Fill(box.x0, box.y0, box.x1, box.y1, kFarColours[rng.Range(0, 3)]);
            cut.boxes.push_back(box);
        }
    }
    return cut;
}

TileSheet ExtrudedTiles(uint64_t seed) {
    SheetRng rng(seed);
    TileSheet tiles;
    // Four whole columns and three whole rows of cells, and part of a fifth
    // column and a fourth row.
    constexpr int32_t kCell = 32, kStep = 34, kOffset = 4;
    // This makes 150 x 118 pixels: the fifth column starts at 140 with 10 pixels left, the fourth
    // row at 106 with 12 left. Of the 20 cells 12 are whole, and the 8 part cells less the empty
    // corner give a cutOff of 7.
    tiles.sheet = RgbaSheet(kOffset + 4 * kStep + 10, kOffset + 3 * kStep + 12, {255, 255, 255, 0});
    // Every part cell holds a tile but the last, which is a margin.
    tiles.cutOff = 5 * 4 - 4 * 3 - 1;
    RgbaSheet& s = tiles.sheet;
    enum Kind { Full, Part, Empty, Faint };
    // Read as 4 * j + i, row by row. The layout is fixed and the seed changes only colours, insets
    // and glow pixels, so eight cells are tiled for any seed.
    const Kind kinds[12] = {Full, Full, Part, Empty, Full, Faint, Full, Full, Empty, Part, Faint, Full};
    // A tile's pixels: a noisy pattern in one hue, opaque.
    auto tile = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        const Rgb hue = kFarColours[rng.Range(0, 3)];
        for (int32_t y = y0; y <= std::min(y1, s.height - 1); ++y)
            for (int32_t x = x0; x <= std::min(x1, s.width - 1); ++x) {
                const Rgb c = Jitter(rng, hue, 30);
                s.at(x, y) = {c.r, c.g, c.b, 255};
            }
    };
    for (int32_t j = 0; j < 4; ++j) {
        for (int32_t i = 0; i < 5; ++i) {
            const int32_t x0 = kOffset + kStep * i, y0 = kOffset + kStep * j;
            const SheetBox cell{x0, y0, x0 + kCell - 1, y0 + kCell - 1};
            if (i == 4 || j == 3) {  // cut off by the edges: a tile all the same
                // Part cells are painted, with tile() stopping at the sheet's edge, but they enter
                // none of the lists, which keep to the 12 whole cells.
                if (i != 4 || j != 3) tile(cell.x0, cell.y0, cell.x1, cell.y1);
                continue;
            }
            const Kind kind = kinds[4 * j + i];
            SheetBox content = cell;
            if (kind == Full) {
                tile(cell.x0, cell.y0, cell.x1, cell.y1);
                // Extruded: the edge rows and columns copied one pixel out.
                for (int32_t y = cell.y0; y <= cell.y1; ++y) {
                    s.at(cell.x0 - 1, y) = s.at(cell.x0, y);
                    s.at(cell.x1 + 1, y) = s.at(cell.x1, y);
                }
                // Runs one pixel past the cell on both sides, which fills the corners from the
                // columns copied just before; done first, it would copy background into them. The
                // first cell then reaches column 36 and its neighbour starts at 37, so the two
                // touch.
                for (int32_t x = cell.x0 - 1; x <= cell.x1 + 1; ++x) {
                    s.at(x, cell.y0 - 1) = s.at(x, cell.y0);
                    s.at(x, cell.y1 + 1) = s.at(x, cell.y1);
                }
            } else if (kind == Part) {
                // Insets of 1 to 8 on each side leave a tile of 16 to 30 pixels each way inside
                // its cell.
                content = {cell.x0 + rng.Range(1, 8), cell.y0 + rng.Range(1, 8), cell.x1 - rng.Range(1, 8),
                           cell.y1 - rng.Range(1, 8)};
                tile(content.x0, content.y0, content.x1, content.y1);
            } else if (kind == Faint) {
                // A few pixels of a faint glow, alpha 1 to 127.
                for (int n = 0; n < 6; ++n) {
                    const int32_t x = cell.x0 + 10 + rng.Range(0, 12), y = cell.y0 + 5 + rng.Range(0, 12);
                    s.at(x, y) = {200, 200, 255, static_cast<uint8_t>(rng.Range(1, 127))};
                    // The first pixel replaces the whole-cell box set above, and the later ones
                    // widen it. Growing from the cell box instead would never shrink it to the
                    // glow.
                    content = n == 0 ? SheetBox{x, y, x, y}
                                     : SheetBox{std::min(content.x0, x), std::min(content.y0, y),
                                                std::max(content.x1, x), std::max(content.y1, y)};
                }
            }
            // The four lists grow together, one entry a cell, so one index fits them all. An empty
            // cell keeps the whole cell as its trimmed box.
            tiles.cells.push_back(cell);
            tiles.tiled.push_back(kind == Full || kind == Part);
            tiles.faint.push_back(kind == Faint);
            tiles.trimmed.push_back(content);
        }
    }
    return tiles;
}

RgbaSheet AntiAliasedSheet(uint64_t seed, Rgb key) {
    SheetRng rng(seed);
    RgbaSheet s(150, 90, {255, 255, 255, 0});
    for (int n = 0; n < 14; ++n) {
        // A disc reaches r + 1, at most 8, from its centre, so centres kept 8 or more from each
        // edge need no bounds check below.
        const int32_t cx = rng.Range(8, s.width - 9), cy = rng.Range(8, s.height - 9), r = rng.Range(2, 7);
        Rgb c;
        do {
            // Drawn again until it differs from the key, so that flattening can't turn a sprite
            // pixel into background by its colour.
            c = {static_cast<uint8_t>(rng.Next()), static_cast<uint8_t>(rng.Next()),
                 static_cast<uint8_t>(rng.Range(0xA0, 0xFF))};
        } while (c == key);
        // A faint smudge, every pixel below half alpha, now and then.
        const bool faint = n % 5 == 4;
        for (int32_t y = cy - r - 1; y <= cy + r + 1; ++y) {
            for (int32_t x = cx - r - 1; x <= cx + r + 1; ++x) {
                const int32_t d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                int32_t alpha = 0;
                // Squared distances avoid roots. For r = 5, d2 up to 16 is the solid core, up to
                // 36 the soft rim, and beyond that alpha stays 0.
                if (d2 <= (r - 1) * (r - 1)) {
                    alpha = faint ? rng.Range(1, 127) : 255;
                } else if (d2 <= (r + 1) * (r + 1)) {
                    alpha = faint ? rng.Range(0, 127) : rng.Range(0, 254);
                }
                // Where discs overlap the higher alpha wins, and a tie keeps the earlier one.
                // Alpha 0 is never written, so the background keeps its hidden white.
                if (alpha > s.at(x, y).a) s.at(x, y) = {c.r, c.g, c.b, static_cast<uint8_t>(alpha)};
            }
        }
    }
    return s;
}
