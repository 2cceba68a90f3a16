// Writes one picture as a BMP of any form the reader takes: every header
// size, bottom-up or top-down, palettes of 1 to 8 bits, 16 and 32 bits with
// default or bit-field masks, 24 bits, and RLE8 / RLE4. Our own encoder, so
// that every test image is made here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba&) const = default;
};

// Pixels top row first.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<Rgba> pixels;

    Picture() = default;
    Picture(int32_t w, int32_t h, Rgba fill = {});
    Rgba& at(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
    const Rgba& at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Rgba colour);
};

enum class BmpForm : uint8_t { Core12, Os2_16, Os2_64, Info40, V2_52, V3_56, V4_108, V5_124 };

enum class BmpCode : uint8_t {
    Rgb,             // uncompressed with the depth's fixed layout (or a palette)
    Rle,             // RLE8 at 8 bits, RLE4 at 4 bits; transparent pixels are left unset
    BitFields,       // 16 or 32 bits, the masks below (alpha only in 56+ byte headers)
    AlphaBitFields,  // 16 or 32 bits, four masks
};

struct BmpVariant {
    std::string name;
    BmpForm form = BmpForm::Info40;
    uint16_t bits = 24;
    BmpCode code = BmpCode::Rgb;
    std::array<uint32_t, 4> masks{};  // red, green, blue, alpha
    bool topDown = false;
    bool shortPalette = false;  // write only the colours used, and say so in biClrUsed
};

// The information header size of a form.
uint32_t InfoSize(BmpForm form);

// The BMP bytes. A palette holds the picture's colours in order of first
// appearance; a picture with more than the depth allows throws.
std::string EncodeBmpVariant(const Picture& picture, const BmpVariant& variant);

// The variants that read back exactly: palettes, masks whose channels keep
// 0 and 255, RLE.
std::vector<BmpVariant> ExactVariants();
// Whether the variant has an alpha mask (RLE leaves transparent pixels
// unset, so it carries alpha only when the picture has some).
bool CarriesAlpha(const BmpVariant& variant);

// A channel value written into a field of `bits` bits, as the encoder
// rounds it (the reader's scale-up gives back 0 and 255 exactly).
uint32_t ScaleDown(uint8_t value, int bits);
