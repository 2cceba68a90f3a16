// Writes the seed corpus of the fuzzers:
//   make_corpus DIR   ->   DIR/loader/*.bmp, DIR/cut/*, DIR/detect/* and DIR/background/*
// Loader seeds: small valid sheets of every header form, depth and coding
// (palettes, bit-field masks, RLE), and one file of each kind of malformed
// sheet that the loader refuses. Cut seeds: a distance line followed by a
// valid sheet with a few sprites. Detect seeds (the input form is described
// in detect_fuzz.cpp): the same sprites as colour numbers at a few
// distances, and run lists with runs that overlap, stand out of order, lie
// behind their start or at negative columns. Background seeds (the input
// form is described in background_fuzz.cpp): sprites with soft edges on a
// background a pixel code away, under each pick of the background, in
// detection and in a grid.
#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/bmp_variants.h"

namespace {

constexpr Rgb kBack{255, 255, 255};

// A few sprites: two pieces a distance of 2 joins, one on the right edge,
// one dithered, one in a second colour over the first.
Sheet Sprites(int32_t w, int32_t h) {
    Sheet sheet(w, h, kBack);
    auto put = [&](int32_t x, int32_t y, Rgb c) {
        if (x >= 0 && x < w && y >= 0 && y < h) sheet.at(x, y) = c;
    };
    for (int32_t y = 1; y <= 3; ++y)
        for (int32_t x = 1; x <= 2; ++x) put(x, y, {0, 0, 200});
    for (int32_t y = 1; y <= 2; ++y) put(5, y, {0, 0, 200});
    for (int32_t y = 4; y < h; ++y) put(w - 1, y, {0, 150, 0});
    for (int32_t y = 6; y < 10; ++y)
        for (int32_t x = 2; x < 7; ++x)
            if ((x + y) % 2 == 0) put(x, y, {10, 20, 30});
    put(4, 8, {90, 90, 90});
    return sheet;
}

void Write(const std::string& path, const std::string& bytes) { WriteFileBytes(path, bytes); }

struct Seed {
    std::string name;
    std::string bytes;
};

std::vector<Seed> ValidSheets() {
    const Sheet sprites = Sprites(12, 11);
    Sheet onePixel(1, 1, {1, 2, 3});
    Sheet oneWide(1, 9, kBack);
    oneWide.at(0, 3) = oneWide.at(0, 4) = oneWide.at(0, 7) = {0, 0, 0};
    Sheet oneHigh(10, 1, kBack);
    oneHigh.at(2, 0) = oneHigh.at(3, 0) = oneHigh.at(8, 0) = {0, 0, 0};
    return {
        {"classic", EncodeBmp(sprites)},
        {"v4-108", EncodeBmp(sprites, {108, false, 0})},
        {"v5-124", EncodeBmp(sprites, {124, false, 0})},
        {"top-down", EncodeBmp(sprites, {40, true, 0})},
        {"gap-before-pixels", EncodeBmp(sprites, {40, false, 6})},
        {"one-by-one", EncodeBmp(onePixel)},
        {"one-wide", EncodeBmp(oneWide)},
        {"one-high", EncodeBmp(oneHigh)},
    };
}

// A small picture of at most `colours` colours, with a transparent
// background (and a pixel hiding another colour) when asked.
Picture SpritePicture(int colours, bool transparent) {
    const Rgba inks[] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    auto ink = [&](int i) { return inks[i % (colours - 1)]; };
    Picture p(12, 9, transparent ? Rgba{255, 255, 255, 0} : Rgba{255, 255, 255});
    p.Fill(1, 1, 2, 3, ink(0));
    p.Fill(5, 1, 5, 2, ink(1));
    for (int32_t x = 3; x < 10; ++x) p.at(x, 6) = ink(x);
    p.Fill(11, 4, 11, 8, ink(2));
    if (transparent) p.at(8, 2) = {0, 0, 255, 0};
    return p;
}

// Every form the reader takes, of one small picture.
std::vector<Seed> FormSheets() {
    std::vector<Seed> seeds;
    for (const BmpVariant& v : ExactVariants()) {
        const int colours = v.bits == 1 ? 2 : v.bits == 2 ? 4 : 8;
        seeds.push_back(
            {"form-" + v.name, EncodeBmpVariant(SpritePicture(colours, CarriesAlpha(v) || v.code == BmpCode::Rle), v)});
    }
    return seeds;
}

std::vector<Seed> MalformedSheets() {
    const std::string good = EncodeBmp(Sprites(5, 4));
    auto with32 = [&](size_t offset, uint32_t value) {
        std::string b = good;
        PutLe32(b, offset, value);
        return b;
    };
    auto with16 = [&](size_t offset, uint16_t value) {
        std::string b = good;
        PutLe16(b, offset, value);
        return b;
    };
    std::string noBm = good;
    noBm[0] = 'M';
    noBm[1] = 'B';
    std::vector<Seed> seeds = {
        {"empty", ""},
        {"header-cut-at-30", good.substr(0, 30)},
        {"no-bm", noBm},
        {"info-size-0", with32(14, 0)},
        {"info-size-12", with32(14, 12)},
        {"info-size-39", with32(14, 39)},
        {"width-0", with32(18, 0)},
        {"width-minus-1", with32(18, UINT32_MAX)},
        {"width-int-min", with32(18, 0x80000000u)},
        {"width-int-max", with32(18, INT_MAX)},
        {"height-0", with32(22, 0)},
        {"height-int-min", with32(22, 0x80000000u)},
        {"pixels-overflow",
         [&] {
             std::string b = with32(18, 40000);
             PutLe32(b, 22, 20000);
             return b;
         }()},
        {"offset-past-end", with32(10, static_cast<uint32_t>(good.size()) + 1)},
        {"offset-inside-headers", with32(10, 20)},
        {"rows-short-by-a-byte", good.substr(0, good.size() - 1)},
        {"rows-short-by-a-row", good.substr(0, good.size() - 16)},
    };
    for (uint16_t bits : {1, 4, 8, 16, 32}) seeds.push_back({"bits-" + std::to_string(bits), with16(28, bits)});
    for (uint32_t method = 1; method <= 6; ++method)
        seeds.push_back({"compression-" + std::to_string(method), with32(30, method)});
    // The methods that mean something else after an OS/2 2.x header: 3 is
    // Huffman 1D, 4 RLE24.
    for (uint32_t method = 3; method <= 4; ++method) {
        std::string b = with32(14, 64);
        PutLe32(b, 10, 14 + 64);
        PutLe32(b, 30, method);
        seeds.push_back({"os2-compression-" + std::to_string(method), b});
    }
    // RLE8 that declares far more pixels than the pixel budget: 23170 x 23170
    // from a 256-colour palette and one end-of-bitmap code.
    {
        std::string b = with32(10, 14 + 40 + 1024);
        b.resize(14 + 40 + 1024);
        PutLe32(b, 18, 23170);
        PutLe32(b, 22, 23170);
        PutLe16(b, 28, 8);
        PutLe32(b, 30, 1);
        PutLe32(b, 46, 0);
        b += std::string("\x00\x01", 2);
        PutLe32(b, 2, static_cast<uint32_t>(b.size()));
        seeds.push_back({"rle8-past-the-budget", b});
    }
    return seeds;
}

// The sprites' pixels as the detect fuzzer's colour numbers, one byte each:
// 0 for the background, 1 and 2 for the two colours most used, 3 for the rest.
std::string ColourNumbers(const Sheet& sheet) {
    std::string bytes(1, static_cast<char>(sheet.width - 1));
    for (int32_t y = 0; y < sheet.height; ++y) {
        for (int32_t x = 0; x < sheet.width; ++x) {
            const Rgb c = sheet.at(x, y);
            bytes += static_cast<char>(c == kBack ? 0 : c.r == 200 ? 1 : c.g == 150 ? 2 : 3);
        }
    }
    return bytes;
}

// Runs for the detect fuzzer's list mode: (control, start, end) each.
std::string RunTokens(const std::vector<std::vector<int16_t>>& runs) {
    std::string bytes;
    for (const std::vector<int16_t>& r : runs) {
        bytes += static_cast<char>(r[0]);
        for (size_t k = 1; k < 3; ++k) {
            bytes += static_cast<char>(static_cast<uint16_t>(r[k]) >> 8);
            bytes += static_cast<char>(r[k] & 0xFF);
        }
    }
    return bytes;
}

std::vector<Seed> DetectSeeds() {
    std::vector<Seed> seeds;
    const std::string sprites = ColourNumbers(Sprites(12, 11));
    for (const uint8_t d : {0, 1, 2, 3, 0x40, 0x41, 0x43})
        seeds.push_back({"sheet-d" + std::to_string(d), std::string(1, static_cast<char>(d)) + sprites});
    // 1 keeps the row, 6 closes it first, 0x81 shifts the columns up.
    const std::string lists[] = {
        RunTokens({{1, 0, 3}, {1, 2, 6}, {6, 1, 1}, {1, 8, 9}, {6, 0, 9}}),
        RunTokens({{1, 5, 9}, {1, 0, 2}, {6, -4, -1}, {1, 7, 3}, {6, 2, 2}}),
        RunTokens({{0x81, 0x7FFF, 0x7FFF}, {1, 0, 4}, {6, -0x8000, 0x7FFF}, {0x81, 1, 2}}),
    };
    for (size_t k = 0; k < std::size(lists); ++k) {
        for (const uint8_t d : {0x80, 0x81, 0x83, 0xC2}) {
            seeds.push_back({"list" + std::to_string(k) + "-d" + std::to_string(d & 0x7F),
                             std::string(1, static_cast<char>(d)) + lists[k]});
        }
    }
    return seeds;
}

// The background fuzzer's pixel codes: a 16 x 12 sheet of the colour (code
// 0) with two sprites of other colours (codes 4 to 7), their edges at and
// below the threshold's alpha (1, 2), a transparent corner (3), noise one
// off and the tolerance off (codes with a move), and a speck.
std::string BackgroundPixels() {
    std::string codes;
    for (int32_t y = 0; y < 12; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            uint8_t code = 0;
            if (x >= 2 && x <= 6 && y >= 2 && y <= 8) code = x == 2 || y == 8 ? 1 : 6;
            if (x >= 9 && x <= 14 && y >= 3 && y <= 6) code = x == 14 ? 2 : 7;
            if (x < 2 && y < 2) code = 3;
            if ((x + 3 * y) % 7 == 0 && code == 0)
                code = static_cast<uint8_t>(((x + y) % 2 == 0 ? 1 : 5) << 5 | 1 << 3);
            if (x == 12 && y == 10) code = 4;
            codes += static_cast<char>(code);
        }
    }
    return codes;
}

std::vector<Seed> BackgroundSeeds() {
    std::vector<Seed> seeds;
    const std::string pixels = BackgroundPixels();
    const char* picks[] = {"corner", "auto", "transparent", "colour"};
    for (uint8_t pick = 0; pick < 4; ++pick) {
        for (const bool grid : {false, true}) {
            // Tolerance 3, threshold 64, width 16, a colour of alpha 255;
            // cells of 5 x 4 at 1,1, one pixel apart; trimmed; min size 2.
            const uint8_t header[11] = {static_cast<uint8_t>(pick | (grid ? 4 : 0) | 1 << 3),
                                        3,
                                        64,
                                        15,
                                        0,
                                        0x40,
                                        0x80,
                                        0xC0,
                                        0x34,
                                        0x15,
                                        2 | 2 << 2};
            seeds.push_back({std::string(picks[pick]) + (grid ? "-grid" : "-detect"),
                             std::string(reinterpret_cast<const char*>(header), sizeof header) + pixels});
        }
    }
    return seeds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus DIR\n");
        return 2;
    }
    const std::string root = argv[1];
    for (const std::string& dir : {root, root + "/loader", root + "/cut", root + "/detect", root + "/background"})
        mkdir(dir.c_str(), 0777);
    for (const Seed& seed : ValidSheets()) Write(root + "/loader/" + seed.name + ".bmp", seed.bytes);
    for (const Seed& seed : MalformedSheets()) Write(root + "/loader/" + seed.name + ".bmp", seed.bytes);
    for (const Seed& seed : FormSheets()) {
        Write(root + "/loader/" + seed.name + ".bmp", seed.bytes);
        if (seed.name == "form-info-rle4" || seed.name == "form-info-8" || seed.name == "form-v5-32-alpha" ||
            seed.name == "form-info-16-565")
            Write(root + "/cut/" + seed.name + "-d1", "1\n" + seed.bytes);
    }
    // Distances: the initial 1, none, the sample's 3, and the extremes whose
    // signed comparisons wrap.
    const char* distances[] = {"1", "0", "3", "7FFFFFFF", "80000000", "FFFFFFFF"};
    for (const Seed& seed : ValidSheets())
        for (const char* d : distances)
            if (seed.name == "classic" || d[0] == '1' || d[0] == '3')
                Write(root + "/cut/" + seed.name + "-d" + d, std::string(d) + "\n" + seed.bytes);
    for (const Seed& seed : DetectSeeds()) Write(root + "/detect/" + seed.name, seed.bytes);
    for (const Seed& seed : BackgroundSeeds()) Write(root + "/background/" + seed.name, seed.bytes);
    return 0;
}
