// The BMP headers: the 14-byte file header, the information header in any of
// its forms, the bit-field masks and the palette.
#include <algorithm>
#include <bit>
#include <cstring>

#include "format/bmp_format.h"
#include "sheet/bmp_reader.h"
#include "sheet/sheet_read.h"

namespace {

// The information headers other than the Windows ones (bmp_format.h).
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kShortOs2HeaderSize = 16;
constexpr uint32_t kOs2HeaderSize = 64;
// Enough of the start of the file for every field this reader looks at.
constexpr size_t kHeadBytes = kBmpMasksAt + 16;

const char* CompressionName(uint32_t compression, bool os2) {
    if (os2 && compression == 3) return "Huffman 1D";
    if (os2 && compression == 4) return "RLE24";
    switch (compression) {
        case kBmpRle8: return "RLE8";
        case kBmpRle4: return "RLE4";
        case kBmpBitFields: return "bit fields";
        case kBmpJpeg: return "JPEG";
        case kBmpPng: return "PNG";
        case kBmpAlphaBitFields: return "alpha bit fields";
        default: return nullptr;
    }
}

std::string Compressed(uint32_t compression, bool os2) {
    const char* name = CompressionName(compression, os2);
    return name ? Format("it is compressed with %s", name) : Format("it is compressed with method %u", compression);
}

bool KnownDepth(uint16_t bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Whether the compression method can code pixels of this depth; methods
// that this reader never reads are refused before.
bool Fits(uint32_t compression, uint16_t bits) {
    switch (compression) {
        case kBmpRgb: return true;
        case kBmpRle8: return bits == 8;
        case kBmpRle4: return bits == 4;
        case kBmpBitFields:
        case kBmpAlphaBitFields: return bits == 16 || bits == 32;
        default: return false;
    }
}

std::string CheckMask(const char* channel, uint32_t mask, uint16_t bits) {
    if (bits < 32 && (mask >> bits) != 0)
        return Format("its %s mask 0x%08X has bits beyond its %u bits per pixel", channel, mask, bits);
    if (mask != 0) {
        const uint32_t low = mask >> std::countr_zero(mask);
        if ((low & (low + 1)) != 0) return Format("its %s mask 0x%08X is not one run of bits", channel, mask);
    }
    return "";
}

std::string FileEnds(int64_t fileSize, const char* what, int64_t need) { return FileEndsLine(what, fileSize, need); }

}  // namespace

std::string GetBitmapInfo(const ReadOnlyFile& file, SheetHeader& header, int64_t pixelBudget) {
    header = SheetHeader{};
    FileKind kind = FileKind::Other;
    std::string systemReason;
    if (!file.Stat(kind, header.fileSize, systemReason))
        return Format("its size cannot be read: %s", systemReason.c_str());
    if (kind == FileKind::Folder) return "it is a folder, not a file";
    if (kind != FileKind::Regular) return "it is not a regular file";

    unsigned char head[kHeadBytes] = {};
    const int64_t have = ReadSheetPrefix(file, head, sizeof head, 0, systemReason);
    if (have < 0) return Format("its headers cannot be read: %s", systemReason.c_str());
    // A read stops short only at the end of the file, which is then nearer
    // than its size said (one of the system's own files, or a file that
    // shrank): the checks below go by where it really ends.
    if (have < static_cast<int64_t>(sizeof head)) header.fileSize = std::min(header.fileSize, have);
    // Until its size field says otherwise, the headers are taken to be the
    // usual 14 + 40 bytes.
    if (have < kBmpFileHeaderSize + 4)
        return FileEnds(header.fileSize, "headers", kBmpFileHeaderSize + kBmpInfoHeaderSize);
    if (head[0] != kBmpSignature[0] || head[1] != kBmpSignature[1]) return "it does not begin with \"BM\"";

    header.dataOffset = Le32(head + kBmpDataOffsetAt);
    header.infoSize = Le32(head + kBmpInfoSizeAt);
    const uint32_t info = header.infoSize;
    const bool core = info == kCoreHeaderSize;
    if (!core && info != kShortOs2HeaderSize && info < kBmpInfoHeaderSize)
        return Format("its information header is %u bytes long; BMP headers have 12, 16 or at least 40", info);
    const bool os2 = info == kShortOs2HeaderSize || info == kOs2HeaderSize;
    const int64_t infoEnd = int64_t{kBmpFileHeaderSize} + info;
    const size_t depthAt = core ? 24 : kBmpBitCountAt;
    if (have >= static_cast<int64_t>(depthAt + 2)) {
        header.bitCount = Le16(head + depthAt);
        header.depthRead = true;
    }
    if (header.fileSize < infoEnd) return FileEnds(header.fileSize, "headers", infoEnd);

    const uint16_t bits = header.bitCount;
    if (core) {
        header.width = Le16(head + 18);
        header.height = Le16(head + 20);
    } else {
        header.width = static_cast<int32_t>(Le32(head + kBmpWidthAt));
        header.height = static_cast<int32_t>(Le32(head + kBmpHeightAt));
        if (info >= 20) header.compression = Le32(head + kBmpCompressionAt);
    }
    const uint32_t compression = header.compression;
    const uint32_t colorsUsed = info >= 36 ? Le32(head + kBmpColoursUsedAt) : 0;

    // Methods this reader never reads, whatever the depth (JPEG and PNG
    // images leave the depth 0).
    if (os2 ? (compression == 3 || compression == 4 || compression > kBmpRle4)
            : (compression == kBmpJpeg || compression == kBmpPng || compression > kBmpAlphaBitFields))
        return Compressed(compression, os2);
    if (!KnownDepth(bits)) return Format(bits == 1 ? "%u bit per pixel" : "%u bits per pixel", bits);
    // The refusal line of a 24-bit sheet already says its depth.
    if (!Fits(compression, bits))
        return Compressed(compression, os2) + (bits == 24 ? "" : Format(" at %u bits per pixel", bits));

    if (header.width < 1) return Format("its width is %d", header.width);
    if (header.height == 0) return "its height is 0";
    const int64_t rows = header.height < 0 ? -int64_t{header.height} : header.height;
    if (!PixelBytesFit(header.width, rows)) return TooManyPixels(header.width, rows);
    if (!RunListFits(rows)) return TooManyRows(rows);
    header.rows = static_cast<int32_t>(rows);

    // The masks: those of bit fields, or the fixed ones of the depth.
    int64_t headersEnd = infoEnd;
    if (compression == kBmpBitFields || compression == kBmpAlphaBitFields) {
        const int64_t maskBytes = compression == kBmpAlphaBitFields ? 16 : 12;
        headersEnd = std::max(headersEnd, kBmpMasksAt + maskBytes);
        if (header.fileSize < headersEnd) return FileEnds(header.fileSize, "headers", headersEnd);
        const bool alpha = compression == kBmpAlphaBitFields || info >= kBmpInfoHeaderSize + 16;
        header.masks = {Le32(head + kBmpMasksAt), Le32(head + kBmpMasksAt + 4), Le32(head + kBmpMasksAt + 8),
                        alpha ? Le32(head + kBmpMasksAt + 12) : 0u};
        const char* names[] = {"red", "green", "blue", "alpha"};
        for (size_t c = 0; c < 4; ++c)
            if (std::string reason = CheckMask(names[c], header.masks[c], bits); !reason.empty()) return reason;
        header.coding = BmpCoding::Masked;
    } else if (bits == 16) {
        header.masks = {0x7C00, 0x03E0, 0x001F, 0};
        header.coding = BmpCoding::Masked;
    } else if (bits == 32) {
        header.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
        header.coding = BmpCoding::Masked;
    } else if (compression == kBmpRle8) {
        header.coding = BmpCoding::Rle8;
    } else if (compression == kBmpRle4) {
        header.coding = BmpCoding::Rle4;
    } else {
        header.coding = bits == 24 ? BmpCoding::Rgb24 : BmpCoding::Indexed;
    }

    if (header.dataOffset < headersEnd)
        return Format("its pixel data starts at byte %u, inside its %lld bytes of headers", header.dataOffset,
                      static_cast<long long>(headersEnd));

    // The palette, behind the headers: 3-byte entries after a core header,
    // 4-byte ones otherwise; never more entries than the depth can index.
    if (bits <= 8) {
        const uint32_t depthColours = 1u << bits;
        header.paletteSize = colorsUsed != 0 ? std::min(colorsUsed, depthColours) : depthColours;
        const int64_t entry = core ? 3 : 4;
        const int64_t paletteEnd = headersEnd + entry * header.paletteSize;
        if (header.fileSize < paletteEnd) return FileEnds(header.fileSize, "palette", paletteEnd);
        if (header.dataOffset < paletteEnd)
            return Format("its pixel data starts at byte %u, inside its palette of %u colours, which ends at byte %lld",
                          header.dataOffset, header.paletteSize, static_cast<long long>(paletteEnd));
        unsigned char entries[256 * 4];
        if (std::string reason = ReadSheetPart(file, entries, static_cast<size_t>(entry * header.paletteSize),
                                               headersEnd, "palette", paletteEnd);
            !reason.empty())
            return reason;
        for (uint32_t i = 0; i < header.paletteSize; ++i) {
            const unsigned char* e = entries + entry * i;
            header.palette[i] = BitmapPixel(e[0], e[1], e[2]);
        }
    }

    if (header.dataOffset > header.fileSize)
        return Format("its pixel data starts at byte %u, past the end of the file at byte %lld", header.dataOffset,
                      static_cast<long long>(header.fileSize));
    // The budget comes last, so that a file cut short is told as such.
    if (header.coding == BmpCoding::Rle8 || header.coding == BmpCoding::Rle4)
        return OverBudget(header.width, rows, pixelBudget);

    const int64_t rowBytes = (int64_t{header.width} * bits + 31) / 32 * 4;
    header.rowSize = static_cast<int32_t>(rowBytes);
    header.padding = static_cast<int32_t>(rowBytes - (int64_t{header.width} * bits + 7) / 8);
    const int64_t dataEnd = int64_t{header.dataOffset} + rowBytes * rows;
    if (dataEnd > header.fileSize) return FileEnds(header.fileSize, "pixel rows", dataEnd);
    return OverBudget(header.width, rows, pixelBudget);
}
