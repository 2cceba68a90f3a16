// Fuzzes the PNG reader over arbitrary file bytes. A sheet it accepts must
// hold every pixel as a one-shot decode of the same bytes gives it (a path
// through the library apart from the reader's row by row decode): colour and
// alpha, the colour under a transparent pixel included, every transparent
// pixel stored as FF 00 00 00, and the alpha flag set exactly when some
// pixel is less than opaque.
#include <spng.h>

#include <cstddef>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hidden_colours.h"
#include "png_reader.h"
#include "run_state.h"
#include "sheet_file.h"
#include "work_buffer.h"

namespace {

// Large images are only checked for their invariants: the one-shot decode
// would double the memory.
constexpr size_t kCompareLimit = size_t{64} << 20;

// Sheets whose header declares more pixel bytes than this, yet few enough
// to be taken, are passed over: under AddressSanitizer each one costs half
// a second in poisoning the memory of its Bitmap when it is released, which
// would cut the fuzzer's pace fiftyfold, and their paths through the
// reader are those of smaller sheets. The tests cover them (a bomb just
// inside the limit); a header past the limit is still fuzzed, as it is
// refused before anything is allocated.
constexpr uint64_t kDeclaredLimit = uint64_t{64} << 20;

uint32_t Be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

bool DeclaresLargeSheet(const uint8_t* data, size_t size) {
    if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    const uint64_t pixels = uint64_t{Be32(data + 16)} * Be32(data + 20);
    return pixels > kDeclaredLimit / 4 && pixels < INT32_MAX / 4;
}

bool DecodeAtOnce(const uint8_t* data, size_t size, std::vector<unsigned char>& rgba) {
    spng_ctx* ctx = spng_ctx_new(0);
    if (ctx == nullptr) return false;
    spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    spng_set_png_buffer(ctx, data, size);
    size_t bytes = 0;
    bool ok = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &bytes) == 0 && bytes <= kCompareLimit;
    if (ok) {
        rgba.resize(bytes);
        ok = spng_decode_image(ctx, rgba.data(), bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) == 0;
    }
    spng_ctx_free(ctx);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (DeclaresLargeSheet(data, size)) return 0;
    FuzzSheetFile file(data, size);
    RunState run;
    try {
        if (!ReadPngSheet(run, file.file()).empty()) return 0;
    } catch (const MemoryLost&) {
        return 0;
    }
    const int32_t width = run.SheetWidth(), height = run.SheetHeight();
    if (width < 1 || height < 1 || run.BitmapSize != run.BitmapLine * height) std::abort();
    if (run.BitmapLoc != run.BitmapSize || run.Bitmap[run.BitmapSize] != 0) std::abort();
    if (run.HiddenColours != nullptr && run.HiddenColoursSize != 3 * width * height) std::abort();

    std::vector<unsigned char> rgba;
    const bool compare = DecodeAtOnce(data, size, rgba);
    bool anyAlpha = false;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(run.Bitmap) + y * run.BitmapLine + 4 * x;
            anyAlpha |= p[0] != 0;
            unsigned char pixel[4] = {p[3], p[2], p[1], static_cast<unsigned char>(255 - p[0])};
            if (IsTransparentPixel(p)) {
                if (p[1] != 0 || p[2] != 0 || p[3] != 0) std::abort();
                HiddenColourAt(run, x, y, pixel);
            }
            if (compare && std::memcmp(pixel, &rgba[4 * (static_cast<size_t>(y) * width + x)], 4) != 0) std::abort();
        }
    if (anyAlpha != run.SheetAlpha) std::abort();
    return 0;
}
