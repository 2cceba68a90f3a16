// Draws the benchmark sheets: 24-bit bottom-up BMPs on a plain background,
// the same bytes on every machine for the same name.
//
//   make_bench_sheet NAME OUT.bmp
//
// NAME is one of
//   S      1024 x 1024,   500 blobs
//   M      4096 x 4096,  5000 blobs
//   L      8192 x 8192, 20000 blobs
//   dots   4096 x 4096, 100000 dots of 1 x 1 and 2 x 2
//   dense  4096 x 4096, 16 dithered blobs of about 900 x 900, full of holes
//   giants 4096 x 4096, 16 irregular blobs of about 900 x 900 in noisy
//          colours, one in three dithered (x + y even), the others with
//          a hole at 30 to 90 percent of the pixels where x and y are odd
//   layout:N,W,H,...  a sheet of the pattern generator (tests/support/
//          sheet_gen.h, FormatLayout), as bench/slow_search.sh keeps them
//
// Blobs are 8 to 96 pixels on a side, of random outline; a tenth are
// dithered (a solid top row over a checkerboard body), a quarter of the
// solid ones have holes. Every sprite keeps at least kGap background pixels
// from every other, so any distance below kGap + 1 finds exactly the sprites
// drawn. The number of sprites is printed on stdout.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/sheet_gen.h"

namespace {

constexpr int kGap = 6;
constexpr uint8_t kBackground[3] = {0x70, 0x20, 0x90};  // blue, green, red

// splitmix64: small, and the same sequence everywhere.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // [lo, hi], both inclusive.
    int Range(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }
    // [0, 1)
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

private:
    uint64_t state_;
};

struct BenchSheet {
    int width, height;
    std::vector<uint8_t> bgr;  // top row first, 3 bytes a pixel

    BenchSheet(int w, int h) : width(w), height(h), bgr(size_t(w) * size_t(h) * 3) {
        for (size_t i = 0; i < bgr.size(); i += 3) std::memcpy(&bgr[i], kBackground, 3);
    }
    void Set(int x, int y, const uint8_t* colour) {
        std::memcpy(&bgr[(size_t(y) * size_t(width) + size_t(x)) * 3], colour, 3);
    }
};

// A colour that is never the background.
void SpriteColour(Rng& rng, uint8_t* colour) {
    do {
        for (int i = 0; i < 3; ++i) colour[i] = static_cast<uint8_t>(rng.Next());
    } while (std::memcmp(colour, kBackground, 3) == 0);
}

// The pixels of one sprite within its w x h box.
struct Mask {
    int w, h;
    std::vector<uint8_t> on;
    Mask(int w_, int h_) : w(w_), h(h_), on(size_t(w_) * size_t(h_)) {}
    uint8_t& at(int x, int y) { return on[size_t(y) * size_t(w) + size_t(x)]; }
    bool inside(int x, int y) const {
        return x >= 0 && y >= 0 && x < w && y < h && on[size_t(y) * size_t(w) + size_t(x)];
    }
};

// A star-shaped outline: an ellipse filling the box, its radius bent by three
// low harmonics, scaled so that it stays inside the box.
Mask Blob(Rng& rng, int w, int h) {
    Mask m(w, h);
    double a[4], phase[4];
    for (int k = 1; k <= 3; ++k) {
        a[k] = 0.12 * rng.Unit() / k;
        phase[k] = 6.283185307179586 * rng.Unit();
    }
    const double peak = 1.0 + a[1] + a[2] + a[3];
    const double rx = w / 2.0, ry = h / 2.0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5 - rx) / rx, dy = (y + 0.5 - ry) / ry;
            const double t = std::atan2(dy, dx);
            double r = 1.0;
            for (int k = 1; k <= 3; ++k) r += a[k] * std::cos(k * t - phase[k]);
            m.at(x, y) = dx * dx + dy * dy <= (r / peak) * (r / peak) ? 1 : 0;
        }
    }
    return m;
}

// Punches a round hole of radius r at (cx, cy) when a margin of 2 pixels
// around it lies within the sprite, so the sprite stays in one piece.
bool Hole(Mask& m, int cx, int cy, int r) {
    const int R = r + 2;
    for (int y = cy - R; y <= cy + R; ++y)
        for (int x = cx - R; x <= cx + R; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= R * R && !m.inside(x, y)) return false;
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) m.at(x, y) = 0;
    return true;
}

void Holes(Rng& rng, Mask& m, int count, int rMin, int rMax) {
    for (int tries = 0; count > 0 && tries < count * 20; ++tries) {
        const int r = rng.Range(rMin, rMax);
        if (Hole(m, rng.Range(0, m.w - 1), rng.Range(0, m.h - 1), r)) --count;
    }
}

// Checkerboard body under a solid top row as wide as the sprite: every
// later row lies within the columns of that row and keeps a pixel, so the
// dots hold together at any distance of 1 or more.
void Dither(Mask& m) {
    int top = -1, left = m.w, right = -1;
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            if (m.at(x, y)) {
                if (top < 0) top = y;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    if (top < 0) return;
    for (int y = top + 1; y < m.h; ++y) {
        // A row left empty would part the rows above and below at distance
        // 1, so a row keeps its first pixel when the pattern takes them all.
        int first = -1, kept = 0;
        for (int x = 0; x < m.w; ++x) {
            if (!m.at(x, y)) continue;
            if (first < 0) first = x;
            if ((x + y) % 2)
                m.at(x, y) = 0;
            else
                ++kept;
        }
        if (first >= 0 && kept == 0) m.at(first, y) = 1;
    }
    for (int x = left; x <= right; ++x) m.at(x, top) = 1;
}

void Paint(Rng& rng, BenchSheet& sheet, const Mask& m, int x0, int y0) {
    uint8_t base[3];
    SpriteColour(rng, base);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            if (!m.on[size_t(y) * size_t(m.w) + size_t(x)]) continue;
            // A little shading, never onto the background colour.
            uint8_t c[3] = {base[0], base[1], static_cast<uint8_t>(base[2] ^ ((x + y) & 7))};
            if (std::memcmp(c, kBackground, 3) == 0) c[0] ^= 1;
            sheet.Set(x0 + x, y0 + y, c);
        }
}

struct Placed {
    int x, y, w, h;
};

// Packs count boxes of random size into the sheet: shelves of boxes of like
// height (tallest first), then the shelves and the boxes within each shelf
// shuffled and spread over the spare room, so the sheet is covered evenly.
// Sizes are 8 + 88 * u^skew, so a larger skew means smaller boxes.
std::vector<Placed> Pack(Rng& rng, int width, int height, int count, double skew) {
    std::vector<Placed> boxes(size_t(count), Placed{});
    for (auto& b : boxes) {
        b.w = 8 + static_cast<int>(88.0 * std::pow(rng.Unit(), skew) + 0.5);
        b.h = 8 + static_cast<int>(88.0 * std::pow(rng.Unit(), skew) + 0.5);
    }
    std::stable_sort(boxes.begin(), boxes.end(), [](const Placed& a, const Placed& b) { return a.h > b.h; });

    struct Shelf {
        int height = 0, used = 0;
        std::vector<size_t> members;
    };
    std::vector<Shelf> shelves;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (shelves.empty() || shelves.back().used + kGap + boxes[i].w > width) shelves.emplace_back();
        Shelf& s = shelves.back();
        s.used += (s.members.empty() ? 0 : kGap) + boxes[i].w;
        s.height = std::max(s.height, boxes[i].h);
        s.members.push_back(i);
    }
    int total = 0;
    for (const Shelf& s : shelves) total += s.height;
    total += kGap * (static_cast<int>(shelves.size()) - 1);
    if (total > height) {
        std::fprintf(stderr, "make_bench_sheet: %d boxes do not fit %d x %d\n", count, width, height);
        std::exit(1);
    }

    // Shuffle the shelves, then hand out the spare rows between them.
    for (size_t i = shelves.size(); i > 1; --i) std::swap(shelves[i - 1], shelves[size_t(rng.Range(0, int(i) - 1))]);
    const int spareRows = height - total;
    int y = 0, given = 0;
    for (size_t k = 0; k < shelves.size(); ++k) {
        Shelf& s = shelves[k];
        const int share = static_cast<int>(int64_t(spareRows) * int64_t(k + 1) / int64_t(shelves.size() + 1)) - given;
        given += share;
        y += share;
        for (size_t i = s.members.size(); i > 1; --i)
            std::swap(s.members[i - 1], s.members[size_t(rng.Range(0, int(i) - 1))]);
        const int spareCols = width - s.used;
        int x = 0, givenX = 0;
        for (size_t j = 0; j < s.members.size(); ++j) {
            Placed& b = boxes[s.members[j]];
            const int shareX =
                static_cast<int>(int64_t(spareCols) * int64_t(j + 1) / int64_t(s.members.size() + 1)) - givenX;
            givenX += shareX;
            x += shareX;
            b.x = x;
            b.y = y + rng.Range(0, s.height - b.h);
            x += b.w + kGap;
        }
        y += s.height + kGap;
    }
    return boxes;
}

int Blobs(Rng& rng, BenchSheet& sheet, int count, double skew) {
    for (const Placed& b : Pack(rng, sheet.width, sheet.height, count, skew)) {
        Mask m = Blob(rng, b.w, b.h);
        const int kind = rng.Range(0, 19);
        if (kind < 2) {
            Dither(m);
        } else if (kind < 7 && std::min(b.w, b.h) >= 16) {
            Holes(rng, m, rng.Range(1, 4), 1, std::min(b.w, b.h) / 10);
        }
        Paint(rng, sheet, m, b.x, b.y);
    }
    return count;
}

// One dot of 1 x 1 or 2 x 2 in each of count cells of a 12-pixel grid.
int Dots(Rng& rng, BenchSheet& sheet, int count) {
    constexpr int kCell = 12;
    const int across = sheet.width / kCell, down = sheet.height / kCell;
    std::vector<int> cells(size_t(across) * size_t(down));
    std::iota(cells.begin(), cells.end(), 0);
    for (size_t i = cells.size(); i > 1; --i) std::swap(cells[i - 1], cells[size_t(rng.Range(0, int(i) - 1))]);
    cells.resize(size_t(count));
    std::sort(cells.begin(), cells.end());
    for (int cell : cells) {
        const int size = rng.Range(1, 2);
        const int x0 = (cell % across) * kCell + 1 + rng.Range(0, kCell - kGap - 3);
        const int y0 = (cell / across) * kCell + 1 + rng.Range(0, kCell - kGap - 3);
        uint8_t c[3];
        SpriteColour(rng, c);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) sheet.Set(x0 + x, y0 + y, c);
    }
    return count;
}

// 16 sprites of about 900 x 900 in a 4 x 4 grid: checkerboard bodies with
// hundreds of holes, so every row holds very many runs.
int Dense(Rng& rng, BenchSheet& sheet) {
    const int cell = sheet.width / 4;
    for (int i = 0; i < 16; ++i) {
        const int w = rng.Range(880, 920), h = rng.Range(880, 920);
        Mask m = Blob(rng, w, h);
        Holes(rng, m, 400, 2, 12);
        Dither(m);
        const int x0 = (i % 4) * cell + rng.Range(kGap, cell - w - kGap);
        const int y0 = (i / 4) * cell + rng.Range(kGap, cell - h - kGap);
        Paint(rng, sheet, m, x0, y0);
    }
    return 16;
}

void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

bool WriteBmp(const BenchSheet& sheet, const char* path) {
    const uint32_t row = uint32_t(sheet.width) * 3, pad = uint32_t(sheet.width) % 4;
    const uint32_t data = (row + pad) * uint32_t(sheet.height);
    uint8_t head[54] = {'B', 'M'};
    Put32(head + 2, 54 + data);
    Put32(head + 10, 54);
    Put32(head + 14, 40);
    Put32(head + 18, uint32_t(sheet.width));
    Put32(head + 22, uint32_t(sheet.height));
    Put16(head + 26, 1);
    Put16(head + 28, 24);
    Put32(head + 34, data);
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(head, 1, 54, f) == 54;
    const uint8_t zeros[4] = {};
    for (int y = sheet.height - 1; ok && y >= 0; --y) {
        ok = std::fwrite(&sheet.bgr[size_t(y) * row], 1, row, f) == row && std::fwrite(zeros, 1, pad, f) == pad;
    }
    return std::fclose(f) == 0 && ok;
}

// A sheet of the pattern generator; `sprites` is printed, 0 where nobody counted them.
int PatternMain(uint64_t seed, const PatternLayout& layout, const char* path, int sprites) {
    const ::Sheet sheet = PatternSheet(seed, layout);
    FILE* f = std::fopen(path, "wb");
    const std::string bytes = EncodeBmp(sheet);
    const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (!f || std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "make_bench_sheet: cannot write %s\n", path);
        return 1;
    }
    std::printf("%d\n", sprites);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_bench_sheet S|M|L|dots|dense|giants|layout:... OUT.bmp\n");
        return 2;
    }
    const std::string name = argv[1];
    if (name == "giants") {
        PatternLayout layout;
        layout.width = layout.height = 4096;
        layout.across = layout.down = 4;
        layout.fillPercent = 88;
        layout.roughness = 60;
        layout.pattern = Pattern::Giants;
        return PatternMain(0x6A, layout, argv[2], 16);
    }
    if (name.rfind("layout:", 0) == 0) {
        uint64_t seed = 0;
        PatternLayout layout;
        if (!ParseLayout(name.substr(7), seed, layout)) {
            std::fprintf(stderr, "make_bench_sheet: bad layout %s\n", name.c_str());
            return 2;
        }
        return PatternMain(seed, layout, argv[2], 0);
    }
    uint64_t seed = 0xCBF29CE484222325ull;  // FNV-1a of the name
    for (unsigned char c : name) seed = (seed ^ c) * 0x100000001B3ull;
    Rng rng(seed);
    int sprites = 0;
    BenchSheet sheet(name == "S" ? 1024 : name == "L" ? 8192 : 4096, name == "S" ? 1024 : name == "L" ? 8192 : 4096);
    if (name == "S") {
        sprites = Blobs(rng, sheet, 500, 3.0);
    } else if (name == "M") {
        sprites = Blobs(rng, sheet, 5000, 2.0);
    } else if (name == "L") {
        sprites = Blobs(rng, sheet, 20000, 2.0);
    } else if (name == "dots") {
        sprites = Dots(rng, sheet, 100000);
    } else if (name == "dense") {
        sprites = Dense(rng, sheet);
    } else {
        std::fprintf(stderr, "make_bench_sheet: unknown sheet %s\n", name.c_str());
        return 2;
    }
    // Leave the top-left pixel to the background: it names the background colour.
    if (std::memcmp(sheet.bgr.data(), kBackground, 3) != 0) {
        std::fprintf(stderr, "make_bench_sheet: a sprite covers the top-left pixel\n");
        return 1;
    }
    if (!WriteBmp(sheet, argv[2])) {
        std::fprintf(stderr, "make_bench_sheet: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%d\n", sprites);
    return 0;
}
