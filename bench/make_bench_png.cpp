// The PNG versions of the benchmark sheets: a sheet of make_bench_sheet as
// an image editor saves a sprite sheet with a transparent background. Every
// pixel of the top-left colour becomes fully transparent, keeping its colour
// under the alpha as editors do; the sprites stay opaque. Written through
// libpng with its defaults, as most tools save: zlib level 6 and libpng's
// adaptive choice of filter per row, not interlaced.
//
//   make_bench_png SHEET.bmp OUT.png
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }

bool ReadWhole(const char* path, std::vector<unsigned char>& into) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    unsigned char chunk[1 << 16];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) into.insert(into.end(), chunk, chunk + got);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_bench_png SHEET.bmp OUT.png\n");
        return 2;
    }
    std::vector<unsigned char> bmp;
    if (!ReadWhole(argv[1], bmp) || bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') {
        std::fprintf(stderr, "make_bench_png: cannot read %s\n", argv[1]);
        return 1;
    }
    const auto width = static_cast<int32_t>(Le32(&bmp[18]));
    const auto height = static_cast<int32_t>(Le32(&bmp[22]));
    const size_t offset = Le32(&bmp[10]);
    const size_t fileRow = (size_t(width) * 3 + 3) / 4 * 4;
    if (width < 1 || height < 1 || bmp[28] != 24 || offset + fileRow * size_t(height) > bmp.size()) {
        std::fprintf(stderr, "make_bench_png: %s is not a bottom-up 24-bit sheet\n", argv[1]);
        return 1;
    }
    // Bottom-up: the top-left pixel is the first of the last row.
    const unsigned char* corner = &bmp[offset + fileRow * size_t(height - 1)];
    const unsigned char background[3] = {corner[0], corner[1], corner[2]};

    FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "make_bench_png: cannot write %s\n", argv[2]);
        return 1;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        std::fprintf(stderr, "make_bench_png: libpng failed on %s\n", argv[2]);
        return 1;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row(size_t(width) * 4);
    for (int32_t y = 0; y < height; ++y) {
        const unsigned char* in = &bmp[offset + fileRow * size_t(height - 1 - y)];
        for (int32_t x = 0; x < width; ++x, in += 3) {
            unsigned char* p = &row[size_t(x) * 4];
            p[0] = in[2];
            p[1] = in[1];
            p[2] = in[0];
            p[3] = std::memcmp(in, background, 3) == 0 ? 0 : 255;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "make_bench_png: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
