// Fuzzes the PNG reader over arbitrary file bytes, and over the same bytes
// with every chunk's CRC made right, so that the image data and the filters
// are reached too. The reader's fast decode (libdeflate and our unfilter)
// must give what its decode through libspng alone gives: the same refusal,
// or the same Bitmap, alpha flag and hidden colours.
//
// A sheet it accepts must also hold every pixel as a one-shot decode of the
// same bytes gives it (a path through the library apart from the reader's
// row by row decode): colour and alpha, the colour under a transparent pixel
// included, every transparent pixel stored as FF 00 00 00, and the alpha
// flag set exactly when some pixel is less than opaque. A small sheet is
// then written as one PNG frame with a margin of one pixel, and that frame
// must decode to the same pixels inside a border of the sheet's background:
// RGB when the sheet is opaque.
#include <spng.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/hidden_colours.h"
#include "core/run_state.h"
#include "core/work_buffer.h"
#include "format/png_chunks.h"
#include "output/png_encoder.h"
#include "sheet/png_reader.h"
#include "sheet_file.h"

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

// Sheets up to this many pixel bytes are also written as a frame.
constexpr size_t kEncodeLimit = size_t{1} << 20;

struct MemorySink final : ByteSink {
    bool Write(const void* data, size_t size) override {
        const auto* bytes = static_cast<const unsigned char*>(data);
        file.insert(file.end(), bytes, bytes + size);
        return true;
    }
    std::vector<unsigned char> file;
};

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

// The whole sheet as one frame with a margin of 1, as the frame loop pads
// it: the margin is the top-left pixel, or on a sheet with alpha a fully
// transparent pixel with the colour that the sheet's transparent pixels hid.
void CheckFrame(const RunState& run, const std::vector<unsigned char>& rgba) {
    const int32_t width = run.SheetWidth(), height = run.SheetHeight();
    const size_t frameWidth = static_cast<size_t>(width) + 2, frameHeight = static_cast<size_t>(height) + 2;
    static const unsigned char kTransparent[4] = {0xFF, 0, 0, 0};
    uint32_t around;
    std::memcpy(&around, run.SheetAlpha ? kTransparent : reinterpret_cast<const unsigned char*>(run.Bitmap), 4);
    const std::vector<uint32_t> blank(frameWidth, around);
    Frame frame;
    frame.box = {0, width - 1, 0, height - 1};
    frame.place = {static_cast<int64_t>(frameWidth), static_cast<int64_t>(frameHeight), 1, 1};
    frame.blank = reinterpret_cast<const unsigned char*>(blank.data());
    PngEncoder encoder;
    MemorySink sink;
    std::string reason;
    if (!encoder.Encode(run, frame, sink, reason)) std::abort();

    spng_ctx* ctx = spng_ctx_new(0);
    if (ctx == nullptr) return;
    spng_set_png_buffer(ctx, sink.file.data(), sink.file.size());
    spng_ihdr ihdr{};
    size_t bytes = 0;
    std::vector<unsigned char> decoded;
    bool ok = spng_get_ihdr(ctx, &ihdr) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &bytes) == 0;
    if (ok) {
        decoded.resize(bytes);
        ok = spng_decode_image(ctx, decoded.data(), bytes, SPNG_FMT_RGBA8, 0) == 0;
    }
    spng_ctx_free(ctx);
    if (!ok || ihdr.width != frameWidth || ihdr.height != frameHeight || ihdr.bit_depth != 8) std::abort();
    if (ihdr.color_type != (run.SheetAlpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR)) std::abort();

    unsigned char margin[4];
    if (run.SheetAlpha) {
        std::memcpy(margin, run.HiddenColour, 3);
        margin[3] = 0;
    } else {
        std::memcpy(margin, rgba.data(), 4);
    }
    for (size_t y = 0; y < frameHeight; ++y)
        for (size_t x = 0; x < frameWidth; ++x) {
            const bool inside = x >= 1 && y >= 1 && x <= static_cast<size_t>(width) && y <= static_cast<size_t>(height);
            const unsigned char* expected = inside ? &rgba[4 * ((y - 1) * static_cast<size_t>(width) + x - 1)] : margin;
            if (std::memcmp(&decoded[4 * (y * frameWidth + x)], expected, 4) != 0) std::abort();
        }
}

// The file with the CRC of every whole chunk after the signature made right.
std::vector<uint8_t> WithRightCrcs(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out(data, data + size);
    for (size_t at = 8; at + 12 <= size;) {
        const uint32_t length = Be32(&out[at]);
        if (length > size - at - 12) break;
        const uint32_t crc = PngChunkCrc(&out[at + 4], 4 + size_t{length});
        PutPngBe32(&out[at + 8 + length], crc);
        at += 12 + size_t{length};
    }
    return out;
}

// The sheet's bytes that both decodes must agree on.
std::string SheetBytes(const RunState& run) {
    std::string bytes(run.Bitmap, static_cast<size_t>(run.BitmapSize));
    bytes.append(reinterpret_cast<const char*>(run.HiddenColour), 3);
    bytes += run.SheetAlpha ? 'a' : '-';
    if (run.HiddenColours != nullptr) bytes.append(run.HiddenColours, static_cast<size_t>(run.HiddenColoursSize));
    return bytes;
}

void CheckSheet(const uint8_t* data, size_t size) {
    if (DeclaresLargeSheet(data, size)) return;
    FuzzSheetFile file(data, size);
    RunState run, library;
    std::string reason, libraryReason;
    try {
        reason = ReadPngSheet(run, file.file());
        libraryReason = ReadPngSheetThroughLibspng(library, file.file());
    } catch (const MemoryLost&) {
        return;
    }
    if (reason != libraryReason) std::abort();
    if (!reason.empty()) return;
    if (SheetBytes(run) != SheetBytes(library)) std::abort();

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
    if (compare && rgba.size() <= kEncodeLimit) CheckFrame(run, rgba);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckSheet(data, size);
    const std::vector<uint8_t> repaired = WithRightCrcs(data, size);
    if (size > 0 && std::memcmp(repaired.data(), data, size) != 0) CheckSheet(repaired.data(), repaired.size());
    return 0;
}
