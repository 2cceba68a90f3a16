// Fuzzes the BMP reader over arbitrary file bytes. A sheet that the header
// check accepts must load, unless its palette indexes or RLE codes are
// refused; a 24-bit sheet must load, and every pixel of Bitmap must be the
// bytes that stand for it in the file: no pixel may come from anywhere else.
// Every fully transparent pixel is FF 00 00 00, and only a sheet with an
// alpha mask or RLE codes has any pixel that is not opaque. An uncompressed
// sheet loads into the same pixels in bands of rows on several threads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/run_state.h"
#include "core/work_buffer.h"
#include "sheet/sheet_loader.h"
#include "sheet_file.h"

namespace {

// One input stays fast: RLE codes of a few bytes can declare a sheet of up
// to 2 GiB, which is sound but slow to fill; larger sheets are passed over.
constexpr int64_t kMaxPixels = 4000000;

void CheckAlpha(const RunState& run, const SheetHeader& h) {
    if (run.BitmapLine != 4 * h.width || run.BitmapSize != run.BitmapLine * h.rows) std::abort();
    if (run.BitmapLoc != run.BitmapSize || run.Bitmap[run.BitmapSize] != 0) std::abort();
    if (run.SheetKind != "bmp") std::abort();
    const bool mayBeClear = h.HasAlphaMask() || h.coding == BmpCoding::Rle8 || h.coding == BmpCoding::Rle4;
    bool anyClear = false;
    for (int32_t at = 0; at < run.BitmapSize; at += 4) {
        const auto* pixel = reinterpret_cast<const unsigned char*>(run.Bitmap + at);
        if (pixel[0] != 0) anyClear = true;
        if (pixel[0] == 0xFF && (pixel[1] | pixel[2] | pixel[3]) != 0) std::abort();
    }
    if (anyClear && !mayBeClear) std::abort();
    if (h.coding != BmpCoding::Masked && h.coding != BmpCoding::Rgb24 && anyClear != run.SheetAlpha) std::abort();
}

void CheckPixels(const RunState& run, const SheetHeader& h, const uint8_t* data, size_t size) {
    const int64_t rowSize = 3 * int64_t{h.width} + h.width % 4;
    for (int64_t y = 0; y < h.rows; ++y) {
        const int64_t fileRow = h.height > 0 ? h.rows - 1 - y : y;
        for (int64_t x = 0; x < h.width; ++x) {
            const int64_t from = int64_t{h.dataOffset} + fileRow * rowSize + 3 * x;
            if (from < 0 || from + 3 > static_cast<int64_t>(size)) std::abort();  // accepted a short file
            const char* pixel = run.Bitmap + y * run.BitmapLine + 4 * x;
            if (pixel[0] != 0 || std::memcmp(pixel + 1, data + from, 3) != 0) std::abort();
        }
    }
}

// The same sheet loaded in bands of chunks of one row each, on 2 to 8
// threads by the input's size, must be refused with the same words as on one
// thread, or be the same pixels and hidden colours.
void CheckBands(const RunState& serial, const std::string& told, const FuzzSheetFile& file, const SheetHeader& header,
                size_t size) {
    if (header.coding == BmpCoding::Rle8 || header.coding == BmpCoding::Rle4) return;
    RunState banded;
    banded.jobs = static_cast<int32_t>(size % 7) + 2;
    if (LoadSheet(banded, file.file(), header, static_cast<size_t>(header.rowSize)) != told) std::abort();
    if (!told.empty()) return;
    auto same = [](const char* a, const char* b, int32_t bytes) {
        return (a == nullptr) == (b == nullptr) && (a == nullptr || std::memcmp(a, b, static_cast<size_t>(bytes)) == 0);
    };
    if (banded.BitmapSize != serial.BitmapSize || !same(banded.Bitmap, serial.Bitmap, serial.BitmapSize) ||
        banded.HiddenColoursSize != serial.HiddenColoursSize ||
        !same(banded.HiddenColours, serial.HiddenColours, serial.HiddenColoursSize) ||
        std::memcmp(banded.HiddenColour, serial.HiddenColour, 3) != 0 || banded.SheetAlpha != serial.SheetAlpha)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSheetFile file(data, size);
    SheetHeader header;
    const std::string reason = GetBitmapInfo(file.file(), header);
    if (!reason.empty()) return 0;
    if (int64_t{header.width} * header.rows > kMaxPixels) return 0;
    RunState run;
    try {
        const std::string told = LoadSheet(run, file.file(), header);
        if (!told.empty()) {
            // Only palette indexes and RLE codes are refused after the header.
            if (header.coding == BmpCoding::Rgb24 || header.coding == BmpCoding::Masked) std::abort();
            CheckBands(run, told, file, header, size);
            return 0;
        }
        CheckAlpha(run, header);
        if (header.coding == BmpCoding::Rgb24) CheckPixels(run, header, data, size);
        CheckBands(run, told, file, header, size);
    } catch (const MemoryLost&) {
        return 0;  // reported; nothing is left to check
    }
    return 0;
}
