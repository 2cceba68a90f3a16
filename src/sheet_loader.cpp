#include "sheet_loader.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "work_buffer.h"

namespace {

constexpr int64_t kFileHeaderSize = 14;
constexpr int64_t kMinInfoSize = 40;
constexpr size_t kChunkBytes = size_t{1} << 20;

uint32_t Le32(const unsigned char* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

std::string Format(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Reads exactly n bytes at offset, for the part of the sheet that ends at
// byte partEnd. Returns "" or the reason: a read error, or the file ending
// early although its size said otherwise (a file that changes while it is
// read, or one of the system's own files).
std::string ReadPart(const ReadOnlyFile& file, void* into, size_t n, int64_t offset, const char* part,
                     int64_t partEnd) {
    size_t got = 0;
    std::string error;
    if (!file.ReadAt(into, n, offset, got, error))
        return Format("its %s cannot be read at byte %lld: %s", part, static_cast<long long>(offset), error.c_str());
    if (got < n)
        return Format("the file ends before its %s do: it ends at byte %lld, they need %lld", part,
                      static_cast<long long>(offset + static_cast<int64_t>(got)), static_cast<long long>(partEnd));
    return "";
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

// Whether the run list of a sheet with no sprite at all fits a signed 32-bit
// size: a 4-byte row terminator per row, the 4-byte list terminator and the
// 0 byte behind them.
bool RunListFits(int64_t rows) { return 4 * rows + 4 < int64_t{INT_MAX}; }

}  // namespace

std::string GetBitmapInfo(const ReadOnlyFile& file, SheetHeader& header) {
    FileKind kind = FileKind::Other;
    std::string error;
    if (!file.Stat(kind, header.fileSize, error)) return Format("its size cannot be read: %s", error.c_str());
    if (kind == FileKind::Folder) return "it is a folder, not a file";
    if (kind != FileKind::Regular) return "it is not a regular file";

    unsigned char head[kFileHeaderSize + kMinInfoSize];
    if (header.fileSize < static_cast<int64_t>(sizeof head))
        return Format("the file ends at byte %lld; its headers need %d", static_cast<long long>(header.fileSize),
                      static_cast<int>(sizeof head));
    error = ReadPart(file, head, sizeof head, 0, "headers", sizeof head);
    if (!error.empty()) return error;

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
    if (!RunListFits(rows))
        return Format("its %lld rows are too many: the list of sprite runs takes 4 bytes a row, and 4 x height + 4 "
                      "must stay below 2147483647",
                      static_cast<long long>(rows));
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

std::string LoadSheet(RunState& run, const ReadOnlyFile& file, const SheetHeader& header) {
    run.BitmapLine = 4 * header.width;
    run.BitmapSize = run.BitmapLine * header.rows;
    AdjustRam(&run.Bitmap, run.BitmapSize);
    AdviseLargePages(run.Bitmap, static_cast<size_t>(run.BitmapSize));
    run.BitmapLoc = 0;

    // Read many file rows at a time, into a chunk small enough to stay in
    // the processor's cache while it is converted; a row longer than the
    // chunk is read in pieces of it. The spare bytes let the last pixel of a
    // chunk be loaded as one 32-bit word.
    const size_t rowSize = static_cast<size_t>(header.rowSize);
    const size_t width = static_cast<size_t>(header.width);
    const size_t line = static_cast<size_t>(run.BitmapLine);
    const int64_t dataEnd = int64_t{header.dataOffset} + int64_t{header.rowSize} * header.rows;
    const size_t rowsPerChunk = std::min(kChunkBytes / rowSize, static_cast<size_t>(header.rows));
    const size_t pixelsPerPiece = std::min(kChunkBytes / 3, width);
    std::vector<unsigned char> chunk(std::max(rowsPerChunk * rowSize, pixelsPerPiece * 3) + 4);
    auto bitmapRow = [&](int32_t fileRow) {
        // A bottom-up sheet stores its top row last.
        const int32_t y = header.height > 0 ? header.rows - 1 - fileRow : fileRow;
        return run.Bitmap + static_cast<size_t>(y) * line;
    };

    if (rowsPerChunk > 0) {
        for (int32_t first = 0; first < header.rows;) {
            const auto count = static_cast<int32_t>(std::min(rowsPerChunk, static_cast<size_t>(header.rows - first)));
            const int64_t offset = int64_t{header.dataOffset} + int64_t{first} * header.rowSize;
            const std::string error =
                ReadPart(file, chunk.data(), rowSize * static_cast<size_t>(count), offset, "pixel rows", dataEnd);
            if (!error.empty()) return error;
            for (int32_t r = 0; r < count; ++r)
                ConvertRow(chunk.data() + static_cast<size_t>(r) * rowSize, bitmapRow(first + r), header.width);
            first += count;
        }
    } else {
        for (int32_t fileRow = 0; fileRow < header.rows; ++fileRow) {
            const int64_t rowStart = int64_t{header.dataOffset} + int64_t{fileRow} * header.rowSize;
            for (size_t x = 0; x < width; x += pixelsPerPiece) {
                const size_t count = std::min(pixelsPerPiece, width - x);
                const int64_t offset = rowStart + static_cast<int64_t>(3 * x);
                const std::string error = ReadPart(file, chunk.data(), 3 * count, offset, "pixel rows", dataEnd);
                if (!error.empty()) return error;
                ConvertRow(chunk.data(), bitmapRow(fileRow) + 4 * x, static_cast<int32_t>(count));
            }
        }
    }
    run.BitmapLoc = run.BitmapSize;
    return "";
}
