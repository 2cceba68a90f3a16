/*
 * Gives the sheet readers their file reads, size checks and pixel buffer. Reads and checks report
 * failure as text, with "" for success, so a reader can hand the reason straight up. The size
 * checks come before PrepareBitmap, whose 32-bit products rely on them.
 */
#include "sheet/sheet_read.h"

#include <cstring>

#include "core/list_layout.h"
#include "core/memory_gate.h"
#include "core/work_buffer.h"

// A short read is no error here: the count is simply below n, and only a failed read gives -1.
int64_t ReadSheetPrefix(const ReadOnlyFile& file, void* into, size_t n, int64_t offset, std::string& reason) {
    size_t got = 0;
    return file.ReadAt(into, n, offset, got, reason) ? static_cast<int64_t>(got) : -1;
}

std::string ReadSheetPart(const ReadOnlyFile& file, void* into, size_t n, int64_t offset, const char* part,
                          int64_t partEnd) {
    std::string reason;
    const int64_t got = ReadSheetPrefix(file, into, n, offset, reason);
    if (got < 0)
        return Format("its %s cannot be read at byte %lld: %s", part, static_cast<long long>(offset), reason.c_str());
    // Reading 24 bytes at 54 and getting 6 puts the file's end at 60, against a partEnd of 78.
    if (got < static_cast<int64_t>(n)) return FileEndsLine(part, offset + got, partEnd);
    return "";
}

std::string FileEndsLine(const char* part, int64_t end, int64_t partEnd) {
    // "its palette needs", "its pixel rows need"
    const size_t length = std::strlen(part);
    const bool plural = length > 0 && part[length - 1] == 's';
    return Format("the file ends at byte %lld; its %s %s %lld", static_cast<long long>(end), part,
                  plural ? "need" : "needs", static_cast<long long>(partEnd));
}

// Dividing the limit instead of multiplying the sizes cannot overflow; width must not be 0.
bool PixelBytesFit(int64_t width, int64_t rows) { return rows <= (int64_t{kListByteLimit} - 1) / 4 / width; }

bool RunListFits(int64_t rows) { return 4 * rows + 4 < int64_t{kListByteLimit}; }

std::string TooManyPixels(int64_t width, int64_t rows) {
    return Format("its %lld x %lld pixels are too many: 4 x width x height must stay below %d",
                  static_cast<long long>(width), static_cast<long long>(rows), kListByteLimit);
}

std::string OverBudget(int64_t width, int64_t rows, int64_t budget) {
    // A sheet of exactly the budget passes.
    if (width * rows <= budget) return "";
    return Format("its %lld x %lld pixels pass the budget of %lld pixels; --max-pixels raises it",
                  static_cast<long long>(width), static_cast<long long>(rows), static_cast<long long>(budget));
}

std::string TooManyRows(int64_t rows) {
    return Format(
        "its %lld rows are too many: the list of sprite runs takes 4 bytes a row, and 4 x height + 4 must "
        "stay below %d",
        static_cast<long long>(rows), kListByteLimit);
}

void PrepareBitmap(RunState& run, int32_t width, int32_t rows) {
    run.BitmapLine = 4 * width;
    // For 3 x 2 pixels, BitmapLine is 12 and BitmapSize 24.
    run.BitmapSize = run.BitmapLine * rows;
    // Beside other sheets: room for the pixels first, and the run's share
    // of the threads, which the load in bands already uses.
    if (run.Memory != nullptr && run.MemoryTaken == 0) {
        // A nonzero MemoryTaken also keeps a second call from taking again.
        run.MemoryTaken = run.BitmapSize;
        run.jobs = run.Memory->Take(run.MemoryTaken);
    }
    AdjustRam(&run.Bitmap, run.BitmapSize);
    // Must follow AdjustRam, which may change the Bitmap pointer.
    AdviseLargePages(run.Bitmap, static_cast<size_t>(run.BitmapSize));
    run.BitmapLoc = 0;
}
