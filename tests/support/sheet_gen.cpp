/*
 * Fills a RunState's bitmap from a sheet and draws pseudo-random sheets from a seed. Each
 * generator sets up its own SheetRng and a sheet in a background colour, then calls shape helpers
 * whose pixels go through Plot, which drops what lies off the sheet. The helpers share that one
 * SheetRng by reference, so adding, removing or moving a draw changes what comes after it for the
 * same seed. PatternSheet works in two steps: IrregularBlob makes a mask, then Kept thins it.
 * FormatLayout and ParseLayout carry its seed and layout as text.
 */
#include "support/sheet_gen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/work_buffer.h"

void PutSheet(RunState& run, const Sheet& sheet) {
    std::free(run.Bitmap);
    // Cleared before AdjustRam gets the pointer's address, so that it does not find the released
    // block there.
    run.Bitmap = nullptr;
    // Rows are packed without padding: a sheet 3 wide and 2 high has lines of 12 bytes and a size
    // of 24.
    run.BitmapLine = 4 * sheet.width;
    run.BitmapSize = run.BitmapLine * sheet.height;
    run.BitmapLoc = 0;
    AdjustRam(&run.Bitmap, run.BitmapSize);
    char* out = run.Bitmap;
    // The buffer is sized from width and height but filled from pixels, so pixels must hold
    // exactly width * height entries.
    for (const Rgb& p : sheet.pixels) {
        out[0] = 0;
        out[1] = static_cast<char>(p.b);
        out[2] = static_cast<char>(p.g);
        out[3] = static_cast<char>(p.r);
        out += 4;
    }
}

// The state moves on by an odd constant and a mixed copy of it is returned, so the mixing never
// feeds back into the state. The upper 32 of the 64 mixed bits are the result.
uint32_t SheetRng::Next() {
    // splitmix64
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

int32_t SheetRng::Range(int32_t lo, int32_t hi) {
    // Unsigned arithmetic wraps where hi - lo could overflow an int32_t. For -2..5 the span is 8;
    // a draw of 13 leaves 5, which gives 3.
    const uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u;
    // The full int32_t range has 2^32 values, which wraps to 0 and would divide by zero below; a
    // raw draw already covers it. A call with hi = lo - 1 lands here too and can return any value,
    // so callers must keep lo <= hi.
    if (span == 0) return static_cast<int32_t>(Next());
    return static_cast<int32_t>(static_cast<uint32_t>(lo) + Next() % span);
}

namespace {

// Sets a pixel if it lies on the sheet; shapes may hang over the edges.
void Plot(Sheet& s, int32_t x, int32_t y, Rgb c) {
    if (x >= 0 && y >= 0 && x < s.width && y < s.height) s.at(x, y) = c;
}

// Both corners are inclusive, hence the "- 1" in the callers. With x1 < x0 or y1 < y0 nothing is
// drawn.
void Rect(Sheet& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Rgb c) {
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) Plot(s, x, y, c);
}

// A colour other than the background; sometimes it differs in one channel only.
Rgb SpriteColour(SheetRng& rng, Rgb bg) {
    Rgb c = bg;
    if (rng.Chance(1, 4)) {
        uint8_t* ch[3] = {&c.b, &c.g, &c.r};
        uint8_t& pick = *ch[rng.Range(0, 2)];
        // Adding 1 to 255 modulo 256 cannot give the old value back, so no retry is needed here:
        // 250 + 10 becomes 4.
        pick = static_cast<uint8_t>(pick + rng.Range(1, 255));
        return c;
    }
    // Three free draws can hit the background by chance, so they are repeated until they differ
    // from it.
    do {
        c = {static_cast<uint8_t>(rng.Next()), static_cast<uint8_t>(rng.Next()), static_cast<uint8_t>(rng.Next())};
    } while (c == bg);
    return c;
}

// A blob: a union of a few overlapping ellipses around (cx, cy), each in one
// of up to three colours.
void Blob(Sheet& s, SheetRng& rng, Rgb bg, int32_t cx, int32_t cy, int32_t r) {
    const Rgb colours[3] = {SpriteColour(rng, bg), SpriteColour(rng, bg), SpriteColour(rng, bg)};
    const int colourCount = rng.Range(1, 3);
    const int parts = rng.Range(1, 4);
    for (int p = 0; p < parts; ++p) {
        // The centre moves by at most r / 2 and the radii are at most r, so a blob stays within r
        // + r / 2 of (cx, cy). Inside relies on this reach.
        const int32_t px = cx + rng.Range(-r / 2, r / 2);
        const int32_t py = cy + rng.Range(-r / 2, r / 2);
        const int32_t rx = rng.Range(0, r);
        const int32_t ry = rng.Range(0, r);
        const Rgb c = colours[rng.Range(0, colourCount - 1)];
        for (int32_t dy = -ry; dy <= ry; ++dy)
            for (int32_t dx = -rx; dx <= rx; ++dx) {
                // inside the ellipse (dx/rx)^2 + (dy/ry)^2 <= 1
                const int64_t a = int64_t{dx} * dx * (int64_t{ry} * ry + 1);
                // The 1 added to each squared radius lets a radius of 0 work: rx = 0 and ry = 2
                // give a vertical line of 5 pixels. With rx = ry = 2, the offset (2, 1) gives 20 +
                // 5 <= 25 and is drawn, while (2, 2) gives 40 and is not. Multiplying out avoids
                // division, and 64 bits hold the products.
                const int64_t b = int64_t{dy} * dy * (int64_t{rx} * rx + 1);
                if (a + b <= (int64_t{rx} * rx + 1) * (int64_t{ry} * ry + 1)) Plot(s, px + dx, py + dy, c);
            }
    }
}

// A V: two arms, `thick` wide, from the top corners of the box to its bottom
// middle. A U: two bars and a floor.
void VShape(Sheet& s, int32_t x, int32_t y, int32_t w, int32_t h, int32_t thick, Rgb c) {
    for (int32_t row = 0; row < h; ++row) {
        // The inset of both arms grows from 0 in the top row to w / 2 in the last: w = 7 and h = 4
        // give 0, 1, 2, 3. A single row would divide by zero, so it takes the final inset at once.
        const int32_t in = h <= 1 ? w / 2 : row * (w / 2) / (h - 1);
        Rect(s, x + in, y + row, x + in + thick - 1, y + row, c);
        // The mirror image of the left arm. With w = 7, thick = 1 and an inset of 3, both arms
        // land on column x + 3.
        Rect(s, x + w - 1 - in - thick + 1, y + row, x + w - 1 - in, y + row, c);
    }
}

// The bars and the floor overlap in the lower corners; they share one colour, so their order does
// not matter.
void UShape(Sheet& s, int32_t x, int32_t y, int32_t w, int32_t h, int32_t thick, Rgb c) {
    Rect(s, x, y, x + thick - 1, y + h - 1, c);
    Rect(s, x + w - thick, y, x + w - 1, y + h - 1, c);
    Rect(s, x, y + h - thick, x + w - 1, y + h - 1, c);
}

// Rectangles in a row, a column or a diagonal, each `gap` pixels after the
// previous one ends (gap 0: touching).
void Chain(Sheet& s, SheetRng& rng, Rgb bg, int32_t x, int32_t y) {
    const int n = rng.Range(2, 4);
    const int dir = rng.Range(0, 2);  // 0: on X, 1: on Y, 2: diagonal
    for (int i = 0; i < n; ++i) {
        const int32_t w = rng.Range(1, 4);
        const int32_t h = rng.Range(1, 4);
        Rect(s, x, y, x + w - 1, y + h - 1, SpriteColour(rng, bg));
        const int32_t gap = rng.Range(0, 4);
        // x and y are the next rectangle's corner. From x = 10 with w = 3 and gap = 2 it moves to
        // 15, leaving columns 13 and 14 blank. On a diagonal both move, so with gap 0 the two
        // touch only at a corner.
        if (dir != 1) x += w + gap;
        if (dir != 0) y += h + gap;
        // A row or column also wavers by up to one pixel across its direction, so its rectangles
        // need not line up.
        if (dir == 0) y += rng.Range(-1, 1);
        if (dir == 1) x += rng.Range(-1, 1);
    }
}

// A holey sprite: a rectangle with pixels dropped in a checkerboard, in
// stripes, or at random.
void Holey(Sheet& s, SheetRng& rng, Rgb bg, int32_t x, int32_t y, int32_t w, int32_t h) {
    const Rgb c = SpriteColour(rng, bg);
    const int mode = rng.Range(0, 3);
    // Used by the stripe modes only, yet drawn in every mode.
    const int32_t step = rng.Range(2, 4);
    for (int32_t dy = 0; dy < h; ++dy)
        for (int32_t dx = 0; dx < w; ++dx) {
            bool on = true;
            switch (mode) {
                case 0: on = (dx + dy) % 2 == 0; break;
                // Counted from the box's own corner, so its first column is a gap: step 3 leaves
                // out columns 0, 3 and 6. A box one pixel wide stays empty in this mode.
                case 1: on = dx % step != 0; break;
                case 2: on = dy % step != 0; break;
                default: on = rng.Chance(2, 3); break;
            }
            if (on) Plot(s, x + dx, y + dy, c);
        }
}

// Hits about perThousand in 1000 pixels, half of them in one shared colour and the rest each in a
// new one. SpriteColour does not return bg, so noise adds or recolours pixels but never punches
// holes. It can also hit the top-left pixel.
void Noise(Sheet& s, SheetRng& rng, Rgb bg, uint32_t perThousand) {
    const Rgb c = SpriteColour(rng, bg);
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x)
            if (rng.Chance(perThousand, 1000)) s.at(x, y) = rng.Chance(1, 2) ? c : SpriteColour(rng, bg);
}

// Keeps an upper bound at 1 or more, so that Range gets lo <= hi on tiny sheets: a width of 1
// halves to 0, which becomes 1.
int32_t Span(int32_t n) { return std::max<int32_t>(1, n); }

}  // namespace

Sheet RandomSheet(uint64_t seed, SheetKind kind, int32_t width, int32_t height) {
    // The kind is mixed into the seed, so one seed gives different draws for different kinds.
    SheetRng rng(seed * 0x2545F4914F6CDD1Dull + static_cast<uint64_t>(kind));
    const Rgb bg{static_cast<uint8_t>(rng.Next()), static_cast<uint8_t>(rng.Next()), static_cast<uint8_t>(rng.Next())};
    Sheet s(width, height, bg);
    const int32_t w = width, h = height;
    // Starting points reach two pixels beyond either side, so some shapes are cut by the edge or
    // miss the sheet.
    auto anyX = [&] { return rng.Range(-2, w + 1); };
    auto anyY = [&] { return rng.Range(-2, h + 1); };
    switch (kind) {
        case SheetKind::Blobs:
            for (int i = rng.Range(1, 8); i > 0; --i)
                Blob(s, rng, bg, anyX(), anyY(), rng.Range(0, Span(std::min(w, h) / 4)));
            break;
        case SheetKind::VandU:
            for (int i = rng.Range(1, 4); i > 0; --i) {
                // The minimum is added to the upper bound as well, so the range is valid at any
                // size: w = 20 gives 3 to 13, w = 1 gives 3 to 4.
                const int32_t bw = rng.Range(3, Span(w / 2) + 3), bh = rng.Range(2, Span(h / 2) + 2);
                const int32_t thick = rng.Range(1, 2);
                if (rng.Chance(1, 2))
                    VShape(s, anyX(), anyY(), bw, bh, thick, SpriteColour(rng, bg));
                else
                    UShape(s, anyX(), anyY(), bw, bh, thick, SpriteColour(rng, bg));
            }
            break;
        case SheetKind::Chains:
            for (int i = rng.Range(1, 5); i > 0; --i) Chain(s, rng, bg, anyX(), anyY());
            break;
        case SheetKind::Edges:
            for (int i = rng.Range(2, 8); i > 0; --i) {
                const int32_t bw = rng.Range(1, 5), bh = rng.Range(1, 5);
                int32_t x = rng.Range(0, w - 1), y = rng.Range(0, h - 1);
                switch (rng.Range(0, 3)) {
                    case 0: x = 0; break;
                    // Puts the sprite's last column on the sheet's last: w = 10 and bw = 3 cover 7
                    // to 9. A sprite wider than the sheet starts at a negative x and is clipped by
                    // Plot.
                    case 1: x = w - bw; break;
                    case 2: y = 0; break;
                    default: y = h - bh; break;
                }
                // The comma keeps both assignments under the if: one sprite in four goes to the
                // bottom right or bottom left corner, whatever edge was chosen above.
                if (rng.Chance(1, 4)) x = rng.Chance(1, 2) ? w - bw : 0, y = h - bh;
                Rect(s, x, y, x + bw - 1, y + bh - 1, SpriteColour(rng, bg));
            }
            // Comes after the loop, since a sprite on the top or left edge may have covered this
            // pixel.
            s.at(0, 0) = bg;
            break;
        case SheetKind::Dither:
            for (int i = rng.Range(1, 4); i > 0; --i)
                Holey(s, rng, bg, anyX(), anyY(), rng.Range(1, Span(w / 2)), rng.Range(1, Span(h / 2)));
            if (rng.Chance(1, 2)) Noise(s, rng, bg, static_cast<uint32_t>(rng.Range(5, 300)));
            break;
        case SheetKind::OneWide:
        // Only the content is chosen here; the sheet keeps the width and height passed in, and the
        // overload without a size sets the side of 1.
        case SheetKind::OneHigh: Noise(s, rng, bg, static_cast<uint32_t>(rng.Range(100, 700))); break;
        case SheetKind::OneColour: break;
        case SheetKind::Mixed:
            for (int i = rng.Range(1, 6); i > 0; --i) {
                switch (rng.Range(0, 3)) {
                    case 0: Blob(s, rng, bg, anyX(), anyY(), rng.Range(0, Span(std::min(w, h) / 5))); break;
                    case 1: Chain(s, rng, bg, anyX(), anyY()); break;
                    case 2: Holey(s, rng, bg, anyX(), anyY(), rng.Range(1, 8), rng.Range(1, 8)); break;
                    default:
                        VShape(s, anyX(), anyY(), rng.Range(3, 12), rng.Range(2, 8), 1, SpriteColour(rng, bg));
                        break;
                }
            }
            if (rng.Chance(1, 3)) Noise(s, rng, bg, static_cast<uint32_t>(rng.Range(1, 60)));
            break;
    }
    return s;
}

Sheet RandomSheet(uint64_t seed) {
    // Seeded differently from the drawing overload, which gets the plain seed, so that the size
    // does not come from the same draws as the picture.
    SheetRng rng(seed ^ 0xA5A5A5A5DEADBEEFull);
    // Consecutive seeds step through the kinds: seed 14 leaves 5, which is OneWide.
    // kSheetKindCount has to follow the enum when a kind is added.
    const auto kind = static_cast<SheetKind>(seed % kSheetKindCount);
    int32_t w = rng.Range(1, 48), h = rng.Range(1, 48);
    if (kind == SheetKind::OneWide) w = 1, h = rng.Range(1, 64);
    if (kind == SheetKind::OneHigh) h = 1, w = rng.Range(1, 64);
    // The conditional yields the variable itself, so one assignment sets whichever side was
    // picked.
    if (rng.Chance(1, 10)) (rng.Chance(1, 2) ? w : h) = rng.Range(1, 3);
    return RandomSheet(seed, kind, w, h);
}

namespace {

// A hollow rectangle, its sides `thick` wide.
void Ring(Sheet& s, int32_t x, int32_t y, int32_t w, int32_t h, int32_t thick, Rgb c) {
    Rect(s, x, y, x + w - 1, y + thick - 1, c);
    Rect(s, x, y + h - thick, x + w - 1, y + h - 1, c);
    Rect(s, x, y, x + thick - 1, y + h - 1, c);
    Rect(s, x + w - thick, y, x + w - 1, y + h - 1, c);
}

// Something in the rectangle x0..x1, y0..y1 (which may be empty): a block,
// a holey block, a blob or a few dots.
void Inside(Sheet& s, SheetRng& rng, Rgb bg, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // Callers shrink the rectangle by walls and gaps, which can turn it inside out; Range must not
    // see such bounds.
    if (x0 > x1 || y0 > y1) return;
    const int32_t ax = rng.Range(x0, x1), ay = rng.Range(y0, y1);
    // The second corner is drawn from the first one onwards, so the box has at least one pixel and
    // stays in the rectangle: with x1 = 8 and ax = 5, bx is 5 to 8.
    const int32_t bx = rng.Range(ax, x1), by = rng.Range(ay, y1);
    switch (rng.Range(0, 3)) {
        case 0: Rect(s, ax, ay, bx, by, SpriteColour(rng, bg)); break;
        case 1: Holey(s, rng, bg, ax, ay, bx - ax + 1, by - ay + 1); break;
        case 2: {
            // Halved again for the call below. A box from 0 to 16 gives r = 8 and a blob radius of
            // 4, which reaches at most 6 from the centre at 8, so columns 2 to 14.
            const int32_t r = std::min(bx - ax, by - ay) / 2;
            // A blob may reach past the rectangle; keep it inside by its centre.
            Blob(s, rng, bg, (ax + bx) / 2, (ay + by) / 2, std::max(r / 2, 0));
            break;
        }
        default:
            for (int i = rng.Range(1, 4); i > 0; --i)
                Plot(s, rng.Range(x0, x1), rng.Range(y0, y1), SpriteColour(rng, bg));
            break;
    }
}

}  // namespace

Sheet OverlapSheet(uint64_t seed, int32_t width, int32_t height) {
    SheetRng rng(seed * 0x9E3779B97F4A7C15ull + 0x0BADCAFEull);
    const Rgb bg{static_cast<uint8_t>(rng.Next()), static_cast<uint8_t>(rng.Next()), static_cast<uint8_t>(rng.Next())};
    Sheet s(width, height, bg);
    for (int i = rng.Range(1, 6); i > 0; --i) {
        // Width 1 still gives a valid range, -2 to -2.
        const int32_t x = rng.Range(-2, width - 3), y = rng.Range(-2, height - 3);
        const int32_t w = rng.Range(5, std::max(width / 2, 6)), h = rng.Range(5, std::max(height / 2, 6));
        const int32_t thick = rng.Range(1, 2), gap = rng.Range(1, 4);
        const Rgb c = SpriteColour(rng, bg);
        switch (rng.Range(0, 3)) {
            case 0:  // a ring with sprites inside
                Ring(s, x, y, w, h, thick, c);
                // Leaves the wall and `gap` blank pixels on each side: w = 12, thick = 1 and gap =
                // 2 leave columns 3 to 8 from x. With w = 5 the same values give 3 to 1, and
                // Inside draws nothing.
                Inside(s, rng, bg, x + thick + gap, y + thick + gap, x + w - 1 - thick - gap, y + h - 1 - thick - gap);
                break;
            case 1:  // a cup, open at the top, with a sprite in it
                UShape(s, x, y, w, h, thick, c);
                // The top has no wall, so the sprite may begin up to two rows above the rim.
                Inside(s, rng, bg, x + thick + gap, y - rng.Range(0, 2), x + w - 1 - thick - gap,
                       y + h - 1 - thick - gap);
                break;
            case 2:  // a V with a sprite between its arms
                VShape(s, x, y, w, h, thick, c);
                // The middle third of the width and the top third of the height, where the arms
                // are still apart. With w = 12, h = 9 and thick = 1, the area covers columns 4 to
                // 8, and in its last row the arms stand at 2 and 9.
                Inside(s, rng, bg, x + w / 2 - w / 6, y, x + w / 2 + w / 6, y + h / 3);
                break;
            default: {
                // An L (up the left, along the bottom) and, reaching into its
                // corner, an L turned round (along the top, down the right).
                Rect(s, x, y, x + thick - 1, y + h - 1, c);
                Rect(s, x, y + h - thick, x + w - 1, y + h - 1, c);
                const Rgb d = SpriteColour(rng, bg);
                // The second L keeps `gap` blank columns from the first one's upright and `gap`
                // blank rows from its floor.
                const int32_t left = x + thick + gap, bottom = y + h - 1 - thick - gap;
                // The far ends vary, so the second L may stick out above and to the right of the
                // first one's box.
                const int32_t right = x + w - 1 + rng.Range(-2, 3), top = y - rng.Range(0, 3);
                const int32_t t = rng.Range(1, 2);
                Rect(s, left, top, right, top + t - 1, d);
                Rect(s, right - t + 1, top, right, bottom, d);
                break;
            }
        }
    }
    // One sheet in eight keeps whatever was drawn over its top-left pixel.
    if (!rng.Chance(1, 8)) s.at(0, 0) = bg;
    return s;
}

Sheet SpriteFieldSheet(uint64_t seed, int32_t width, int32_t height, int32_t sprites) {
    SheetRng rng(seed);
    const Rgb bg{255, 0, 255};
    Sheet s(width, height, bg);
    for (int32_t i = 0; i < sprites; ++i) {
        // The point is the centre for a blob but the top-left corner for the other two shapes.
        // Later sprites paint over earlier ones.
        const int32_t x = rng.Range(0, width - 1), y = rng.Range(0, height - 1);
        const int32_t size = rng.Range(4, 40);
        switch (rng.Range(0, 2)) {
            case 0: Blob(s, rng, bg, x, y, size / 2); break;
            case 1: Rect(s, x, y, x + size - 1, y + rng.Range(4, 40) - 1, SpriteColour(rng, bg)); break;
            default: Holey(s, rng, bg, x, y, size, rng.Range(4, 40)); break;
        }
    }
    s.at(0, 0) = bg;
    return s;
}

Sheet DotSheet(uint64_t seed, int32_t width, int32_t height, int32_t dots) {
    SheetRng rng(seed);
    const Rgb bg{0, 0, 0};
    Sheet s(width, height, bg);
    const Rgb dot{255, 255, 255};
    // x starts at 1, which keeps column 0, and with it the top-left pixel, in the background;
    // width must therefore be at least 2. Dots may fall on the same pixel, so `dots` is an upper
    // limit.
    for (int32_t i = 0; i < dots; ++i) Plot(s, rng.Range(1, width - 1), rng.Range(0, height - 1), dot);
    return s;
}

namespace {

// Smooth noise in [0, 1]: random values on a coarse lattice, blended.
class LatticeNoise {
public:
    LatticeNoise(SheetRng& rng, int32_t cells)
        : cells_(cells), values_(static_cast<size_t>((cells + 1) * (cells + 1))) {
        // Dividing by 2^32 maps a draw to [0, 1). There are cells + 1 points along a side, since
        // each cell needs a value at both its ends.
        for (double& v : values_) v = rng.Next() / 4294967296.0;
    }
    // u, v in [0, 1].
    double At(double u, double v) const {
        const double x = u * cells_, y = v * cells_;
        // At u = 1 the index would be cells_, whose right neighbour does not exist. The clamp
        // takes the last cell with fx = 1 instead, which reads the last point.
        const int32_t ix = std::min<int32_t>(static_cast<int32_t>(x), cells_ - 1);
        const int32_t iy = std::min<int32_t>(static_cast<int32_t>(y), cells_ - 1);
        const double fx = x - ix, fy = y - iy;
        auto value = [&](int32_t i, int32_t j) { return values_[static_cast<size_t>(j * (cells_ + 1) + i)]; };
        // Linear blend along x, then along y below. With 4 cells, u = 0.3 gives x = 1.2: 0.8 of
        // point 1 plus 0.2 of point 2.
        const double top = value(ix, iy) * (1 - fx) + value(ix + 1, iy) * fx;
        const double bottom = value(ix, iy + 1) * (1 - fx) + value(ix + 1, iy + 1) * fx;
        return top * (1 - fy) + bottom * fy;
    }

private:
    int32_t cells_;
    std::vector<double> values_;
};

// An irregular shape in a w x h box: an ellipse whose edge is bent by noise,
// cut down to its largest 8-connected part.
std::vector<uint8_t> IrregularBlob(SheetRng& rng, int32_t w, int32_t h, int32_t roughness) {
    const LatticeNoise coarse(rng, 4), fine(rng, 12);
    const double rough = roughness / 100.0;
    std::vector<uint8_t> on(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Sampled at pixel centres, so a box one pixel wide gives u = 0.5 and dx = 0.
            const double u = (x + 0.5) / w, v = (y + 0.5) / h;
            const double dx = 2 * u - 1, dy = 2 * v - 1;
            // The weights add up to 1, so the result lies between -0.5 and 0.5.
            const double noise = 0.7 * coarse.At(u, v) + 0.3 * fine.At(u, v) - 0.5;
            // Roughness 0 leaves the plain ellipse. At 50 the test is 1 - dx² - dy² + 0.8 * noise
            // > 0.125, so a noise of 0.25 pushes the edge outside the ellipse and -0.25 pulls it
            // in.
            on[static_cast<size_t>(y) * w + x] = (1 - dx * dx - dy * dy) + 1.6 * rough * noise > 0.25 * rough;
        }
    // Label the 8-connected parts and keep the largest.
    std::vector<int32_t> part(on.size(), -1), stack;
    int32_t best = -1;
    size_t bestSize = 0;
    for (size_t start = 0; start < on.size(); ++start) {
        if (!on[start] || part[start] >= 0) continue;
        // A part is named by the index of its first pixel, and -1 means not visited. Indices are
        // held as int32_t, so w * h has to fit in one.
        const auto label = static_cast<int32_t>(start);
        size_t size = 0;
        stack.assign(1, label);
        part[start] = label;
        // A flood fill with its own stack, since recursion could go too deep on a large blob.
        while (!stack.empty()) {
            const int32_t at = stack.back();
            stack.pop_back();
            ++size;
            const int32_t x = at % w, y = at / w;
            for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, h - 1); ++ny)
                for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx) {
                    const size_t next = static_cast<size_t>(ny) * w + nx;
                    if (on[next] && part[next] < 0) {
                        // Marked when pushed, not when popped, so that a pixel with several
                        // neighbours in the part is pushed and counted once.
                        part[next] = label;
                        stack.push_back(static_cast<int32_t>(next));
                    }
                }
        }
        // The strict comparison keeps the first of equally large parts.
        if (size > bestSize) best = label, bestSize = size;
    }
    // With no pixel set, best is still -1 and the mask stays empty.
    for (size_t k = 0; k < on.size(); ++k) on[k] = on[k] && part[k] == best;
    return on;
}

bool Kept(Pattern pattern, int32_t param, int32_t x, int32_t y, SheetRng& rng) {
    switch (pattern) {
        case Pattern::Solid: return true;
        case Pattern::Dither: return (x + y) % 2 == 0;
        // The draw is made only where x and y are both odd, since && stops before it elsewhere.
        case Pattern::OddHoles: return !(x % 2 == 1 && y % 2 == 1 && rng.Chance(static_cast<uint32_t>(param), 100));
        // At least 2, because 0 would divide by zero and 1 would leave out every column. A param
        // of 5 leaves out columns 0, 5, 10 and so on.
        case Pattern::Columns: return x % std::max(param, 2) != 0;
        case Pattern::Rows: return y % std::max(param, 2) != 0;
        case Pattern::Speckle: return rng.Chance(static_cast<uint32_t>(param), 100);
        // PatternSheet replaces Giants by Dither or OddHoles before it calls this.
        case Pattern::Giants: break;
    }
    return true;
}

}  // namespace

Sheet PatternSheet(uint64_t seed, const PatternLayout& layout) {
    SheetRng rng(seed);
    const Rgb bg{0x30, 0x60, 0x90};
    Sheet s(layout.width, layout.height, bg);
    const int32_t across = std::max(layout.across, 1), down = std::max(layout.down, 1);
    // Whole pixels only: 256 across 3 gives cells of 85, and the column left over at the right
    // gets no blob.
    const int32_t cellW = layout.width / across, cellH = layout.height / down;
    for (int32_t i = 0; i < across * down; ++i) {
        // With a cell of 85 and 90 percent, 76 less 0 or 1. The blob's box then lands at random in
        // what is left of the cell.
        const int32_t w =
            std::max<int32_t>(1, cellW * layout.fillPercent / 100 - rng.Range(0, std::max(cellW / 50, 1)));
        const int32_t h =
            std::max<int32_t>(1, cellH * layout.fillPercent / 100 - rng.Range(0, std::max(cellH / 50, 1)));
        const int32_t x0 = (i % across) * cellW + rng.Range(0, std::max(cellW - w, 0));
        const int32_t y0 = (i / across) * cellH + rng.Range(0, std::max(cellH - h, 0));
        Pattern pattern = layout.pattern;
        int32_t param = layout.param;
        if (pattern == Pattern::Giants) {
            // Blobs 0, 3, 6 and so on are dithered. param is drawn for these too, though Dither
            // ignores it.
            pattern = i % 3 == 0 ? Pattern::Dither : Pattern::OddHoles;
            param = rng.Range(30, 90);
        }
        const std::vector<uint8_t> on = IrregularBlob(rng, w, h, layout.roughness);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const int32_t sx = x0 + x, sy = y0 + y;
                // The mask is tested first, so Kept draws only for pixels inside the blob. It gets
                // sheet coordinates, so the dither and stripes of different blobs line up.
                if (!on[static_cast<size_t>(y) * w + x] || !Kept(pattern, param, sx, sy, rng)) continue;
                // A new colour for every pixel, so neighbours inside one blob usually differ.
                Plot(s, sx, sy, SpriteColour(rng, bg));
            }
    }
    if (layout.noisePerMille > 0) Noise(s, rng, bg, static_cast<uint32_t>(layout.noisePerMille));
    // Comes after Noise, which may have hit this pixel.
    s.at(0, 0) = bg;
    return s;
}

std::string FormatLayout(uint64_t seed, const PatternLayout& layout) {
    char text[160];
    // The longest line fits: 20 digits for the seed, nine numbers of up to 11 characters, nine
    // commas and the terminator make 129. A default layout with seed 7 gives
    // "7,256,256,2,2,90,50,6,50,0".
    std::snprintf(text, sizeof text, "%llu,%d,%d,%d,%d,%d,%d,%d,%d,%d", static_cast<unsigned long long>(seed),
                  layout.width, layout.height, layout.across, layout.down, layout.fillPercent, layout.roughness,
                  static_cast<int>(layout.pattern), layout.param, layout.noisePerMille);
    return text;
}

bool ParseLayout(const std::string& text, uint64_t& seed, PatternLayout& layout) {
    unsigned long long s = 0;
    int pattern = 0;
    char tail = 0;
    // The final %c catches anything after the tenth number: a clean line gives 10 fields, one with
    // a trailing character, even a newline, gives 11. The numbers go straight into layout, so a
    // refused line may leave it partly changed.
    const int fields = std::sscanf(text.c_str(), "%llu,%d,%d,%d,%d,%d,%d,%d,%d,%d%c", &s, &layout.width, &layout.height,
                                   &layout.across, &layout.down, &layout.fillPercent, &layout.roughness, &pattern,
                                   &layout.param, &layout.noisePerMille, &tail);
    // The count is tested first. The area is computed in 64 bits and may be at most 2^28 pixels,
    // such as 16384 x 16384; across <= width and down <= height keep a cell at least one pixel on
    // a side.
    if (fields != 10 || pattern < 0 || pattern >= kPatternCount || layout.width < 1 || layout.height < 1 ||
        int64_t{layout.width} * layout.height > (int64_t{1} << 28) || layout.across < 1 || layout.down < 1 ||
        layout.across > layout.width || layout.down > layout.height || layout.fillPercent < 1 ||
        layout.fillPercent > 100 || layout.roughness < 0 || layout.roughness > 100 || layout.param < 0 ||
        layout.param > 100 || layout.noisePerMille < 0 || layout.noisePerMille > 1000) {
        return false;
    }
    // seed and pattern are stored only now, so a refused line leaves both as they were.
    seed = s;
    layout.pattern = static_cast<Pattern>(pattern);
    return true;
}
