// Draws the sample sheet that the repository ships, samples/sheet.bmp:
// a few sprites of different sizes on a plain background, one made of
// pieces that a distance of 2 or 3 joins, one touching the right edge.
//
//   make_sample_sheet OUTPUT.bmp
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Canvas {
    int w, h;
    std::vector<uint8_t> bgr;  // top row first
    Canvas(int width, int height) : w(width), h(height), bgr(static_cast<size_t>(width) * height * 3) {}
    void Put(int x, int y, uint32_t rgb) {
        uint8_t* p = &bgr[(static_cast<size_t>(y) * w + x) * 3];
        p[0] = rgb & 0xFF;
        p[1] = (rgb >> 8) & 0xFF;
        p[2] = (rgb >> 16) & 0xFF;
    }
    void Box(int x0, int y0, int x1, int y1, uint32_t rgb) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Put(x, y, rgb);
    }
    void Disc(int cx, int cy, int r, uint32_t rgb) {
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Put(x, y, rgb);
    }
};

void PutLe(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_sheet OUTPUT.bmp\n");
        return 2;
    }
    const uint32_t background = 0xFF00FF;  // magenta
    Canvas c(64, 40);
    c.Box(0, 0, c.w - 1, c.h - 1, background);

    // A round slime, 11 x 11.
    c.Disc(8, 8, 5, 0x30A030);
    c.Put(6, 7, 0x000000);
    c.Put(10, 7, 0x000000);
    // A small coin, 4 x 4.
    c.Box(20, 4, 23, 7, 0xE0C020);
    // A sword in pieces: blade, guard and grip with 2 background columns
    // between them, which a distance of 3 joins into one sprite and a
    // distance of 2 leaves apart.
    c.Box(30, 5, 41, 6, 0xC0C0C0);   // blade
    c.Box(44, 3, 45, 8, 0x804020);   // guard
    c.Box(48, 5, 51, 6, 0x402010);   // grip
    // A tall torch touching the right edge.
    c.Box(60, 12, 63, 27, 0x603010);
    c.Box(59, 10, 63, 12, 0xFF8000);
    // A house, 14 x 12, with a door of background colour.
    c.Box(6, 24, 19, 35, 0xA05030);
    c.Box(11, 30, 13, 35, background);
    // A one-pixel spark.
    c.Put(30, 30, 0xFFFFFF);
    // Two dots one pixel apart on a diagonal: one sprite at distance 1 or more.
    c.Put(40, 26, 0x2020FF);
    c.Put(41, 27, 0x2020FF);

    const int pad = c.w % 4;
    const int rowSize = c.w * 3 + pad;
    std::string out = "BM";
    PutLe(out, static_cast<uint32_t>(54 + rowSize * c.h), 4);
    PutLe(out, 0, 4);
    PutLe(out, 54, 4);
    PutLe(out, 40, 4);
    PutLe(out, static_cast<uint32_t>(c.w), 4);
    PutLe(out, static_cast<uint32_t>(c.h), 4);
    PutLe(out, 1, 2);
    PutLe(out, 24, 2);
    PutLe(out, 0, 4);
    PutLe(out, static_cast<uint32_t>(rowSize * c.h), 4);
    PutLe(out, 2835, 4);
    PutLe(out, 2835, 4);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    for (int y = c.h - 1; y >= 0; --y) {
        out.append(reinterpret_cast<const char*>(&c.bgr[static_cast<size_t>(y) * c.w * 3]), static_cast<size_t>(c.w) * 3);
        out.append(static_cast<size_t>(pad), '\0');
    }
    FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "make_sample_sheet: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
