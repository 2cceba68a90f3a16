/*
 * Reads byte ranges of an open sheet, words the refusals when bytes are missing, and sizes the
 * bitmap the pixels go into. ReadSheetPrefix does the reading, and the whole-range readers judge
 * its count. PrepareBitmap multiplies in 32 bits and checks nothing, so its dimensions must have
 * passed the 64-bit PixelBytesFit first.
 */
#include "sheet_read.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "work_buffer.h"

bool ReadSheetBytes(int file, void* into, size_t n, int64_t offset) {
    return ReadSheetPrefix(file, into, n, offset) == static_cast<int64_t>(n);
}

// Returns the bytes read, fewer than n only at the end of the file, or -1 with errno still set for
// the caller's message, even if some bytes had arrived.
int64_t ReadSheetPrefix(int file, void* into, size_t n, int64_t offset) {
    auto* out = static_cast<char*>(into);
    int64_t done = 0;
    while (n > 0) {
        const ssize_t got = pread(file, out, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        out += got;
        n -= static_cast<size_t>(got);
        offset += got;
        done += got;
    }
    return done;
}

std::string ReadSheetPart(int file, void* into, size_t n, int64_t offset, const char* part, int64_t partEnd) {
    const int64_t got = ReadSheetPrefix(file, into, n, offset);
    if (got < 0)
        return Format("its %s cannot be read at byte %lld: %s", part, static_cast<long long>(offset),
                      std::strerror(errno));
    // With 1024 bytes wanted at 54 and 100 read, the file ends at byte 154.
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

// Divides rather than multiplies, so no product can overflow; width must be above zero. At width
// 10000 the most rows is 53687.
bool PixelBytesFit(int64_t width, int64_t rows) {
    return rows <= (int64_t{INT_MAX} - 1) / 4 / width;
}

bool RunListFits(int64_t rows) { return 4 * rows + 4 < int64_t{INT_MAX}; }

std::string TooManyRows(int64_t rows) {
    return Format("its %lld rows are too many: the list of sprite runs takes 4 bytes a row, and 4 x height + 4 must "
                  "stay below 2147483647",
                  static_cast<long long>(rows));
}

namespace {

// Asks for the block to be backed by 2 MiB pages where it can be: a large
// sheet then takes hundreds of page faults instead of a hundred thousand,
// and releasing it is as quick. Only a hint; nothing changes when it fails.
void AdviseLargePages(char* block, size_t size) {
#if defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<uintptr_t>(block);
    // Rounds the start up and the end down, so only large pages wholly inside the block are
    // advised: 3 to 7 MiB gives 4 to 6.
    const uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (begin + size) & ~(kLargePage - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

}  // namespace

void PrepareBitmap(RunState& run, int32_t width, int32_t rows) {
    run.BitmapLine = 4 * width;
    run.BitmapSize = run.BitmapLine * rows;
    // The size must be set before this, and the hint needs the address it leaves.
    AdjustRam(&run.Bitmap, run.BitmapSize);
    AdviseLargePages(run.Bitmap, static_cast<size_t>(run.BitmapSize));
    run.BitmapLoc = 0;
}
