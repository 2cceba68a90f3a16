#include "output/png_encoder.h"

#include <spng.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/hidden_colours.h"
#include "format/spng_context.h"
#include "output/png_frame_settings.h"

namespace {

// The four bytes of value in the other order; compilers make one
// instruction of it.
constexpr uint32_t SwapBytes(uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

int WriteToSink(spng_ctx*, void* user, void* data, size_t length) {
    return static_cast<ByteSink*>(user)->Write(data, length) ? 0 : SPNG_IO_ERROR;
}

// Red, green, blue of count opaque pixels (Bitmap: 0, blue, green, red), 3
// bytes each. Each pixel goes out as one 4-byte store whose last byte the
// next pixel overwrites, so out must have one byte to spare.
void RgbRow(const unsigned char* in, unsigned char* out, size_t count) {
    for (size_t i = 0; i < count; ++i, in += 4, out += 3) {
        if constexpr (std::endian::native == std::endian::little) {
            uint32_t pixel;
            std::memcpy(&pixel, in, 4);
            pixel = SwapBytes(pixel);  // red, green, blue, 0
            std::memcpy(out, &pixel, 4);
        } else {
            out[0] = in[3];
            out[1] = in[2];
            out[2] = in[1];
        }
    }
}

// Red, green, blue, alpha of count pixels (Bitmap: 255 - alpha, blue,
// green, red). Returns whether any of them is fully transparent: its colour
// is then still the 0 0 0 that Bitmap holds for it.
bool RgbaRow(const unsigned char* in, unsigned char* out, size_t count) {
    bool anyClear = false;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = in + 4 * i;
        unsigned char* q = out + 4 * i;
        if constexpr (std::endian::native == std::endian::little) {
            uint32_t pixel;
            std::memcpy(&pixel, p, 4);
            // red, green, blue, 255 - alpha; and 255 - v is v ^ 255.
            pixel = SwapBytes(pixel) ^ 0xFF000000u;
            std::memcpy(q, &pixel, 4);
        } else {
            q[0] = p[3];
            q[1] = p[2];
            q[2] = p[1];
            q[3] = static_cast<unsigned char>(255 - p[0]);
        }
        anyClear |= IsTransparentPixel(p);
    }
    return anyClear;
}

// A row of the sheet's pixels from (x, y) on, each transparent one with the
// colour it hid.
void SheetRgbaRow(const RunState& run, int32_t x, int32_t y, const unsigned char* in, unsigned char* out,
                  size_t count) {
    if (!RgbaRow(in, out, count)) return;
    for (size_t i = 0; i < count; ++i)
        if (IsTransparentPixel(in + 4 * i)) HiddenColourAt(run, x + static_cast<int32_t>(i), y, out + 4 * i);
}

// Pixels around the box: a transparent one takes the colour that the
// sheet's transparent pixels hid (run.HiddenColour, the one that all or most
// of them hide), so that the margin looks like the sheet's own background.
void BlankRgbaRow(const RunState& run, const unsigned char* in, unsigned char* out, size_t count) {
    if (!RgbaRow(in, out, count)) return;
    for (size_t i = 0; i < count; ++i)
        if (IsTransparentPixel(in + 4 * i)) std::memcpy(out + 4 * i, run.HiddenColour, 3);
}

}  // namespace

bool PngEncoder::Encode(const RunState& run, const Frame& frame, ByteSink& sink, std::string& reason) {
    const FramePlacement& place = frame.place;
    // The format's own limit on each side.
    if (place.width > INT32_MAX || place.height > INT32_MAX) {
        reason = "its " + std::to_string(place.width) + " x " + std::to_string(place.height) +
                 " pixels are more than a PNG file can hold";
        return false;
    }
    const auto width = static_cast<uint32_t>(place.width);
    const auto height = static_cast<uint32_t>(place.height);
    const bool alpha = run.SheetAlpha;
    const size_t pixelBytes = alpha ? 4 : 3;
    const size_t rowBytes = pixelBytes * width;
    if (row_.size() < rowBytes + 1) row_.resize(rowBytes + 1);

    SpngContext owner(spng_ctx_new(SPNG_CTX_ENCODER));
    spng_ctx* ctx = owner.get();
    if (ctx == nullptr) {
        reason = "no memory for the PNG encoder";
        return false;
    }
    spng_set_png_stream(ctx, WriteToSink, &sink);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, kPngFrameZlibLevel);
    spng_set_option(ctx, SPNG_FILTER_CHOICE, kPngFrameFilter);
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = alpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    int error = spng_set_ihdr(ctx, &ihdr);
    if (error == 0)
        error = spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);

    // One row of pixels, from the sheet (at x, y) or from the blank row.
    unsigned char* out = row_.data();
    const auto put = [&](const unsigned char* in, size_t count, bool sheet, int32_t x, int32_t y) {
        if (!alpha) {
            RgbRow(in, out, count);
        } else if (sheet) {
            SheetRgbaRow(run, x, y, in, out, count);
        } else {
            BlankRgbaRow(run, in, out, count);
        }
        out += pixelBytes * count;
        return true;
    };
    const FrameRows rows(run, frame);
    for (int64_t row = 0; error == 0 && row < int64_t{height}; ++row) {
        out = row_.data();
        rows.Row(row, put);
        error = spng_encode_row(ctx, row_.data(), rowBytes);
    }
    // The last row ends the image and the file.
    if (error == SPNG_EOI) return true;
    // A failed write is the sink's to tell.
    if (error != SPNG_IO_ERROR) reason = std::string("the PNG encoder failed: ") + spng_strerror(error);
    return false;
}
