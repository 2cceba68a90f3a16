// Fuzzes the sheet loader over arbitrary file bytes. A sheet that the header
// check accepts must load, and every pixel of Bitmap must be the bytes that
// stand for it in the file: no pixel may come from anywhere else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sheet_file.h"
#include "run_state.h"
#include "sheet_loader.h"
#include "work_buffer.h"

namespace {

void CheckPixels(const RunState& run, const SheetHeader& h, const uint8_t* data, size_t size) {
    if (run.BitmapLine != 4 * h.width || run.BitmapSize != run.BitmapLine * h.rows) std::abort();
    if (run.BitmapLoc != run.BitmapSize || run.Bitmap[run.BitmapSize] != 0) std::abort();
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSheetFile file(data, size);
    SheetHeader header;
    const std::string reason = GetBitmapInfo(file.file(), header);
    if (!reason.empty()) return 0;
    RunState run;
    try {
        if (!LoadSheet(run, file.file(), header).empty()) std::abort();  // the bytes are all there
    } catch (const MemoryLost&) {
        return 0;  // reported; nothing is left to check
    }
    CheckPixels(run, header, data, size);
    return 0;
}
