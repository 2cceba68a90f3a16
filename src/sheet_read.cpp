#include "sheet_read.h"

#include <climits>

#include "work_buffer.h"

bool ReadSheetBytes(const ReadOnlyFile& file, void* into, size_t n, int64_t offset) {
    std::string reason;
    return ReadSheetPrefix(file, into, n, offset, reason) == static_cast<int64_t>(n);
}

int64_t ReadSheetPrefix(const ReadOnlyFile& file, void* into, size_t n, int64_t offset, std::string& reason) {
    size_t got = 0;
    return file.ReadAt(into, n, offset, got, reason) ? static_cast<int64_t>(got) : -1;
}

bool PixelBytesFit(int64_t width, int64_t rows) {
    return rows <= (int64_t{INT_MAX} - 1) / 4 / width;
}

void PrepareBitmap(RunState& run, int32_t width, int32_t rows) {
    run.BitmapLine = 4 * width;
    run.BitmapSize = run.BitmapLine * rows;
    AdjustRam(&run.Bitmap, run.BitmapSize);
    AdviseLargePages(run.Bitmap, static_cast<size_t>(run.BitmapSize));
    run.BitmapLoc = 0;
}
