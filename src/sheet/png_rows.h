// A row of a PNG sheet from the library's 8-bit red, green, blue, alpha into
// Bitmap's form; the PNG reader's decode through libspng and its fast decode
// (png_fast_decode.h) both go through it.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/hidden_colours.h"
#include "core/run_state.h"

// Turns one row of Bitmap from red, green, blue, alpha into (255 - alpha),
// blue, green, red in place, and keeps what each fully transparent pixel
// hid. Made before the first row; it clears what an earlier sheet left.
class RowConverter {
public:
    explicit RowConverter(RunState& run) : run_(run), keeper_(run) {}

    void Convert(int32_t y) {
        auto* row = reinterpret_cast<unsigned char*>(run_.Bitmap) + static_cast<size_t>(y) * run_.BitmapLine;
        const int32_t width = run_.SheetWidth();
        uint32_t lowBytes = 0;  // OR of the first bytes: 0 while every pixel is opaque
        bool anyClear = false;
        if constexpr (std::endian::native == std::endian::little) {
            // A pixel as a word, red in its low byte: its bytes swapped, the
            // alpha (now the low byte) flipped, 255 - a being a ^ 255. A loop
            // that compilers make vector code of.
            for (int32_t x = 0; x < width; ++x) {
                unsigned char* p = row + 4 * static_cast<size_t>(x);
                uint32_t word;
                std::memcpy(&word, p, 4);
                word = ((word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24)) ^ 0xFFu;
                std::memcpy(p, &word, 4);
                lowBytes |= word & 0xFFu;
                anyClear |= (word & 0xFFu) == 0xFFu;
            }
        } else {
            for (int32_t x = 0; x < width; ++x) {
                unsigned char* p = row + 4 * static_cast<size_t>(x);
                const unsigned char r = p[0], g = p[1], b = p[2], a = p[3];
                p[0] = static_cast<unsigned char>(255 - a);
                p[1] = b;
                p[2] = g;
                p[3] = r;
                lowBytes |= p[0];
                anyClear |= a == 0;
            }
        }
        if (lowBytes != 0) run_.SheetAlpha = true;
        if (!anyClear) return;
        for (int32_t x = 0; x < width; ++x) {
            unsigned char* p = row + 4 * static_cast<size_t>(x);
            if (!IsTransparentPixel(p)) continue;
            keeper_.Keep(x, y, p[3], p[2], p[1]);
            p[1] = p[2] = p[3] = 0;
        }
    }

private:
    RunState& run_;
    HiddenColourKeeper keeper_;
};
