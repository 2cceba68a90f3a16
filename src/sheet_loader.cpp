#include "sheet_loader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "work_buffer.h"

int OpenSheet(const std::string& path) {
    return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

namespace {

constexpr int64_t kFileHeaderSize = 14;
constexpr int64_t kMinInfoSize = 40;
constexpr size_t kChunkBytes = size_t{1} << 20;

uint32_t Le32(const unsigned char* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Reads exactly n bytes at offset; false on a read error or an early end.
bool ReadAt(int file, void* into, size_t n, int64_t offset) {
    auto* out = static_cast<char*>(into);
    while (n > 0) {
        const ssize_t got = pread(file, out, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        n -= static_cast<size_t>(got);
        offset += got;
    }
    return true;
}

std::string Format(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

const char* CompressionName(uint32_t compression) {
    switch (compression) {
        case 1: return "RLE8";
        case 2: return "RLE4";
        case 3: return "bit fields";
        case 4: return "JPEG";
        case 5: return "PNG";
        case 6: return "alpha bit fields";
        default: return nullptr;
    }
}

// Whether 4 x width x rows + 1 fits a signed 32-bit value: the size of Bitmap
// with the 0 byte behind it.
bool PixelBytesFit(int64_t width, int64_t rows) {
    return rows <= (int64_t{INT_MAX} - 1) / 4 / width;
}

}  // namespace

std::string GetBitmapInfo(int file, SheetHeader& header) {
    struct stat st {};
    if (fstat(file, &st) != 0) return Format("its size cannot be read: %s", std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return "it is a folder, not a file";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    header.fileSize = st.st_size;

    unsigned char head[kFileHeaderSize + kMinInfoSize];
    if (header.fileSize < static_cast<int64_t>(sizeof head))
        return Format("the file ends at byte %lld; its headers need %d", static_cast<long long>(header.fileSize),
                      static_cast<int>(sizeof head));
    if (!ReadAt(file, head, sizeof head, 0)) return Format("its headers cannot be read: %s", std::strerror(errno));

    if (head[0] != 'B' || head[1] != 'M') return "it does not begin with \"BM\"";
    header.dataOffset = Le32(head + 10);
    header.infoSize = Le32(head + 14);
    if (header.infoSize < kMinInfoSize)
        return Format("its information header is %u bytes long, shorter than 40", header.infoSize);
    const int64_t headersEnd = kFileHeaderSize + header.infoSize;
    if (header.fileSize < headersEnd)
        return Format("the file ends at byte %lld; its headers need %lld", static_cast<long long>(header.fileSize),
                      static_cast<long long>(headersEnd));

    const uint16_t bitCount = Le16(head + 28);
    if (bitCount != 24) return Format(bitCount == 1 ? "%u bit per pixel" : "%u bits per pixel", bitCount);
    const uint32_t compression = Le32(head + 30);
    if (compression != 0) {
        const char* name = CompressionName(compression);
        return name ? Format("it is compressed with %s", name) : Format("it is compressed with method %u", compression);
    }

    header.width = static_cast<int32_t>(Le32(head + 18));
    header.height = static_cast<int32_t>(Le32(head + 22));
    if (header.width < 1) return Format("its width is %d", header.width);
    if (header.height == 0) return "its height is 0";
    const int64_t rows = header.height < 0 ? -int64_t{header.height} : header.height;
    if (!PixelBytesFit(header.width, rows))
        return Format("its %d x %lld pixels are too many: 4 x width x height must stay below 2147483647",
                      header.width, static_cast<long long>(rows));
    header.rows = static_cast<int32_t>(rows);
    header.padding = header.width % 4;
    header.rowSize = 3 * header.width + header.padding;

    if (header.dataOffset < headersEnd)
        return Format("its pixel data starts at byte %u, inside its %lld bytes of headers", header.dataOffset,
                      static_cast<long long>(headersEnd));
    if (header.dataOffset > header.fileSize)
        return Format("its pixel data starts at byte %u, past the end of the file at byte %lld", header.dataOffset,
                      static_cast<long long>(header.fileSize));
    const int64_t dataEnd = int64_t{header.dataOffset} + int64_t{header.rowSize} * rows;
    if (dataEnd > header.fileSize)
        return Format("the file ends at byte %lld; its pixel rows need %lld", static_cast<long long>(header.fileSize),
                      static_cast<long long>(dataEnd));
    return "";
}

namespace {

// Asks for the block to be backed by 2 MiB pages where it can be: a large
// sheet then takes hundreds of page faults instead of a hundred thousand,
// and releasing it is as quick. Only a hint; nothing changes when it fails.
void AdviseLargePages(char* block, size_t size) {
#if defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (begin + size) & ~(kLargePage - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

// One file row of 3-byte pixels into Bitmap's 4-byte pixels: 0, then blue,
// green, red as they stand in the file. src must have 4 readable bytes past
// the last pixel's first byte.
void ConvertRow(const unsigned char* src, char* dst, int32_t width) {
    int32_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Four pixels from three 32-bit loads.
        for (; x + 4 <= width; x += 4, src += 12, dst += 16) {
            uint32_t w[3];
            std::memcpy(w, src, 12);
            const uint32_t out[4] = {w[0] << 8, ((w[0] >> 24) << 8) | (w[1] << 16),
                                     ((w[1] >> 8) & 0x00FFFF00u) | (w[2] << 24), w[2] & 0xFFFFFF00u};
            std::memcpy(dst, out, 16);
        }
    }
    for (; x < width; ++x, src += 3, dst += 4) {
        if constexpr (std::endian::native == std::endian::little) {
            uint32_t bgr;
            std::memcpy(&bgr, src, 4);
            const uint32_t stored = (bgr & 0x00FFFFFFu) << 8;
            std::memcpy(dst, &stored, 4);
        } else {
            dst[0] = 0;
            std::memcpy(dst + 1, src, 3);
        }
    }
}

}  // namespace

std::string LoadSheet(RunState& run, int file, const SheetHeader& header) {
    run.BitmapLine = 4 * header.width;
    run.BitmapSize = run.BitmapLine * header.rows;
    AdjustRam(&run.Bitmap, run.BitmapSize);
    AdviseLargePages(run.Bitmap, static_cast<size_t>(run.BitmapSize));
    run.BitmapLoc = 0;

    // Read many file rows at a time, into a chunk small enough to stay in
    // the processor's cache while it is converted; the spare bytes let the
    // last pixel of a chunk be loaded as one 32-bit word.
    const size_t rowSize = static_cast<size_t>(header.rowSize);
    const size_t rowsPerChunk =
        std::min(std::max<size_t>(1, kChunkBytes / rowSize), static_cast<size_t>(header.rows));
    std::vector<unsigned char> chunk(rowsPerChunk * rowSize + 4);
    for (int32_t first = 0; first < header.rows;) {
        const int32_t count = static_cast<int32_t>(std::min<size_t>(rowsPerChunk, static_cast<size_t>(header.rows - first)));
        const int64_t offset = int64_t{header.dataOffset} + int64_t{first} * header.rowSize;
        if (!ReadAt(file, chunk.data(), rowSize * static_cast<size_t>(count), offset))
            return Format("its pixel rows cannot be read at byte %lld", static_cast<long long>(offset));
        for (int32_t r = 0; r < count; ++r) {
            const int32_t fileRow = first + r;
            // A bottom-up sheet stores its top row last.
            const int32_t y = header.height > 0 ? header.rows - 1 - fileRow : fileRow;
            ConvertRow(chunk.data() + static_cast<size_t>(r) * rowSize,
                       run.Bitmap + static_cast<size_t>(y) * static_cast<size_t>(run.BitmapLine), header.width);
        }
        first += count;
    }
    run.BitmapLoc = run.BitmapSize;
    return "";
}
