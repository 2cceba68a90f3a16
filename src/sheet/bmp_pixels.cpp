// The pixel rows of an uncompressed BMP: 24-bit, palette indexes of 1 to 8
// bits, and 16- or 32-bit pixels cut into channels by masks.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "core/hidden_colours.h"
#include "core/parallel_bands.h"
#include "core/progress.h"
#include "core/work_buffer.h"
#include "sheet/bmp_reader.h"
#include "sheet/bmp_rle.h"
#include "sheet/sheet_read.h"

namespace {

// The fewest chunks of the file that a band of the load takes: 4 MiB of
// file at the chunk's own size, some milliseconds of work. A smaller sheet
// is loaded by one thread.
constexpr int64_t kChunksABand = 4;

// One file row of 3-byte pixels into Bitmap's 4-byte pixels: 0, then blue,
// green, red as they stand in the file. src must have 4 readable bytes past
// the last pixel's first byte.
void ConvertRgb24(const unsigned char* src, char* dst, int32_t width) {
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

// A channel cut out of a pixel by its mask and scaled to 8 bits, rounding
// to the nearest value: a 5-bit 16 becomes 132, a 10-bit 1023 becomes 255.
class Channel {
public:
    Channel(uint32_t mask, uint8_t absent) : mask_(mask), absent_(absent) {
        if (mask == 0) return;
        shift_ = std::countr_zero(mask);
        max_ = uint64_t{mask >> shift_};
        if (std::popcount(mask) <= 16) {
            table_.resize(static_cast<size_t>(max_) + 1);
            for (uint64_t v = 0; v <= max_; ++v) table_[v] = Compute(static_cast<uint32_t>(v));
        }
    }

    uint8_t operator()(uint32_t pixel) const {
        if (mask_ == 0) return absent_;
        const uint32_t v = (pixel & mask_) >> shift_;
        return table_.empty() ? Compute(v) : table_[v];
    }

private:
    uint8_t Compute(uint32_t v) const { return static_cast<uint8_t>((uint64_t{v} * 510 + max_) / (2 * max_)); }

    uint32_t mask_;
    uint8_t absent_;  // the value when the mask is 0
    int shift_ = 0;
    uint64_t max_ = 1;
    std::vector<uint8_t> table_;
};

// Converts the file rows of one sheet into Bitmap rows.
class RowDecoder {
public:
    explicit RowDecoder(const SheetHeader& h) : h_(h) {
        if (h.coding == BmpCoding::Indexed) {
            perByte_ = 8 / h.bitCount;
            checkIndex_ = h.paletteSize < (1u << h.bitCount);
            table_.resize(256 * perByte_);
            const uint32_t indexMask = (1u << h.bitCount) - 1;
            for (uint32_t b = 0; b < 256; ++b)
                for (uint32_t k = 0; k < perByte_; ++k) {
                    const uint32_t index = (b >> (8 - h.bitCount * (k + 1))) & indexMask;
                    table_[b * perByte_ + k] = index < h.paletteSize ? h.palette[index] : 0;
                    if (index >= h.paletteSize) badByte_[b] = true;
                }
        } else if (h.coding == BmpCoding::Masked) {
            const Channel red(h.masks[0], 0), green(h.masks[1], 0), blue(h.masks[2], 0), alpha(h.masks[3], 255);
            colours_ = {red, green, blue, alpha};
            auto pixel = [&](uint32_t v) { return BitmapPixel(blue(v), green(v), red(v), alpha(v)); };
            if (h.bitCount == 16) {
                table_.resize(65536);
                for (uint32_t v = 0; v < 65536; ++v) table_[v] = pixel(v);
            } else if (std::endian::native == std::endian::little && h.masks[0] == 0x00FF0000 &&
                       h.masks[1] == 0x0000FF00 && h.masks[2] == 0x000000FF &&
                       (h.masks[3] == 0 || h.masks[3] == 0xFF000000)) {
                plain32_ = h.masks[3] == 0 ? Plain32::Opaque : Plain32::Alpha;
            } else {
                plain32_ = Plain32::No;
            }
        }
    }

    // Keeps the colours that the fully transparent pixels among the width
    // converted pixels from column x0 of row y hid (only a sheet with an
    // alpha mask has such pixels).
    void KeepHidden(const unsigned char* src, const char* dst, int32_t x0, int32_t width, int32_t y,
                    HiddenColourKeeper& keeper) const {
        const size_t bytes = h_.bitCount / 8;
        for (int32_t x = 0; x < width; ++x, src += bytes, dst += 4) {
            if (!IsTransparentPixel(reinterpret_cast<const unsigned char*>(dst))) continue;
            const uint32_t v = bytes == 2 ? Le16(src) : Le32(src);
            keeper.Keep(x0 + x, y, colours_.red(v), colours_.green(v), colours_.blue(v));
        }
    }

    // Converts the first width pixels of src (a file row, or a piece of one
    // that starts on a byte; 4 readable bytes behind it); false when a
    // palette index among them lies beyond the palette.
    bool Convert(const unsigned char* src, char* dst, int32_t width) const {
        switch (h_.coding) {
            case BmpCoding::Rgb24: ConvertRgb24(src, dst, width); return true;
            case BmpCoding::Indexed:
                switch (h_.bitCount) {
                    case 1: return ConvertIndexed<1>(src, dst, width);
                    case 2: return ConvertIndexed<2>(src, dst, width);
                    case 4: return ConvertIndexed<4>(src, dst, width);
                    default: return ConvertIndexed<8>(src, dst, width);
                }
            case BmpCoding::Masked: ConvertMasked(src, dst, width); return true;
            default: return true;
        }
    }

    // Where among the width pixels of src that Convert refused the first
    // index beyond the palette stands, and that index.
    std::pair<int32_t, uint32_t> FirstBadIndex(const unsigned char* src, int32_t width) const {
        const uint32_t bits = h_.bitCount;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t bit = static_cast<uint32_t>(x) * bits;
            const uint32_t index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
            if (index >= h_.paletteSize) return {x, index};
        }
        return {width, 0};
    }

private:
    enum class Plain32 { No, Opaque, Alpha };

    template <uint32_t Bits>
    bool ConvertIndexed(const unsigned char* src, char* dst, int32_t pixels) const {
        constexpr uint32_t kPerByte = 8 / Bits;
        const auto width = static_cast<uint32_t>(pixels);
        const uint32_t whole = width / kPerByte;
        bool bad = false;
        for (uint32_t i = 0; i < whole; ++i, dst += 4 * kPerByte) {
            const uint32_t b = src[i];
            std::memcpy(dst, &table_[b * kPerByte], 4 * kPerByte);
            bad |= badByte_[b];
        }
        // The last byte's unused bits are padding, whatever they hold.
        for (uint32_t k = 0; k < width % kPerByte; ++k, dst += 4) {
            const uint32_t index = (src[whole] >> (8 - Bits * (k + 1))) & ((1u << Bits) - 1);
            std::memcpy(dst, &table_[src[whole] * kPerByte + k], 4);
            bad |= index >= h_.paletteSize;
        }
        return !(checkIndex_ && bad);
    }

    void ConvertMasked(const unsigned char* src, char* dst, int32_t width) const {
        if (h_.bitCount == 16) {
            for (int32_t x = 0; x < width; ++x, src += 2, dst += 4) std::memcpy(dst, &table_[Le16(src)], 4);
        } else if (plain32_ == Plain32::Opaque) {
            for (int32_t x = 0; x < width; ++x, src += 4, dst += 4) {
                uint32_t v;
                std::memcpy(&v, src, 4);
                v <<= 8;  // blue, green, red one byte up, the unused byte gone
                std::memcpy(dst, &v, 4);
            }
        } else if (plain32_ == Plain32::Alpha) {
            for (int32_t x = 0; x < width; ++x, src += 4, dst += 4) {
                uint32_t v;
                std::memcpy(&v, src, 4);
                const uint32_t alpha = v >> 24;
                const uint32_t out = alpha == 0 ? 0xFFu : (v << 8) | (255 - alpha);
                std::memcpy(dst, &out, 4);
            }
        } else {
            const auto& [red, green, blue, alpha] = colours_;
            for (int32_t x = 0; x < width; ++x, src += 4, dst += 4) {
                const uint32_t v = Le32(src);
                const uint32_t out = BitmapPixel(blue(v), green(v), red(v), alpha(v));
                std::memcpy(dst, &out, 4);
            }
        }
    }

    const SheetHeader& h_;
    uint32_t perByte_ = 1;
    bool checkIndex_ = false;
    std::vector<uint32_t> table_;
    bool badByte_[256] = {};
    Plain32 plain32_ = Plain32::No;
    struct Channels {
        Channel red{0, 0}, green{0, 0}, blue{0, 0}, alpha{0, 255};
    } colours_;
};

}  // namespace

std::string BadPaletteIndex(int32_t x, int32_t y, uint32_t index, uint32_t paletteSize) {
    return Format("the pixel at x %d, y %d has palette index %u, past its %u-colour palette", x, y, index, paletteSize);
}

std::string LoadSheet(RunState& run, const ReadOnlyFile& file, const SheetHeader& header, size_t chunkBytes) {
    PrepareBitmap(run, header.width, header.rows);
    run.SheetKind = "bmp";  // BMP frames (output/frame_encoders.cpp)
    run.SheetAlpha = header.HasAlphaMask();
    HiddenColourKeeper keeper(run);
    StageProgress progress(run.Progress, ProgressStage::Load, header.rows);
    if (header.coding == BmpCoding::Rle8 || header.coding == BmpCoding::Rle4)
        return LoadRleSheet(run, file, header, progress);

    // Read many file rows at a time, into a chunk small enough to stay in
    // the processor's cache while it is converted; a row longer than the
    // chunk is read a piece at a time, so that loading takes little more
    // than Bitmap. The spare bytes let the last pixel of a chunk be loaded
    // as one 32-bit word.
    const RowDecoder decoder(header);
    const size_t rowSize = static_cast<size_t>(header.rowSize);
    const int64_t dataEnd = int64_t{header.dataOffset} + int64_t{header.rowSize} * header.rows;
    const size_t rowsPerChunk = std::min(chunkBytes / rowSize, static_cast<size_t>(header.rows));
    // Pieces of a multiple of 8 pixels start on a byte at every depth.
    const size_t bits = header.bitCount;
    const size_t piecePixels = std::min(std::max<size_t>(8, chunkBytes * 8 / bits / 8 * 8), size_t(header.width));
    const size_t pieceBytes = (piecePixels * bits + 7) / 8;
    std::vector<unsigned char> chunk(std::max(rowsPerChunk * rowSize, pieceBytes) + 4);
    const size_t line = static_cast<size_t>(run.BitmapLine);
    // Converts width pixels of file row fileRow from column x0 on; returns
    // "" or why not.
    auto convert = [&](const unsigned char* src, int32_t fileRow, int32_t x0, int32_t width) -> std::string {
        // A bottom-up sheet stores its top row last.
        const int32_t y = header.height > 0 ? header.rows - 1 - fileRow : fileRow;
        char* dst = run.Bitmap + static_cast<size_t>(y) * line + 4 * static_cast<size_t>(x0);
        if (!decoder.Convert(src, dst, width)) {
            const auto [x, index] = decoder.FirstBadIndex(src, width);
            return BadPaletteIndex(x0 + x, y, index, header.paletteSize);
        }
        if (header.HasAlphaMask()) decoder.KeepHidden(src, dst, x0, width, y, keeper);
        return "";
    };

    if (rowsPerChunk > 0) {
        // Chunk c holds file rows [c x rowsPerChunk, ...). With jobs, bands
        // of whole chunks are read and converted on threads of their own:
        // each band writes its own rows of Bitmap and stops at its first
        // failure, and the failure of the lowest band is the one the serial
        // loop would have met first, at the same byte, as the chunks are the
        // same. A sheet with an alpha mask keeps its hidden colours in file
        // order, so it is loaded by one thread.
        const auto chunks = static_cast<int32_t>((static_cast<size_t>(header.rows) + rowsPerChunk - 1) / rowsPerChunk);
        const int32_t bands = header.HasAlphaMask() ? 1 : BandsFor(run.jobs, chunks, 1, kChunksABand);
        std::vector<std::string> failures(static_cast<size_t>(bands));
        // Reads and converts file rows [first, end) through buffer, up to
        // the first failure, left in reason; with tell, the meter hears of
        // each chunk.
        auto load = [&](unsigned char* buffer, int32_t first, int32_t end, std::string& reason, bool tell) {
            while (first < end) {
                const auto count = static_cast<int32_t>(std::min(rowsPerChunk, static_cast<size_t>(end - first)));
                const int64_t offset = int64_t{header.dataOffset} + int64_t{first} * header.rowSize;
                reason =
                    ReadSheetPart(file, buffer, rowSize * static_cast<size_t>(count), offset, "pixel rows", dataEnd);
                for (int32_t r = 0; r < count && reason.empty(); ++r)
                    reason = convert(buffer + static_cast<size_t>(r) * rowSize, first + r, 0, header.width);
                if (!reason.empty()) return;
                first += count;
                if (tell) progress.Advance(first);
            }
        };
        if (bands == 1) {
            load(chunk.data(), 0, header.rows, failures[0], true);
        } else {
            const auto rowOf = [&](int32_t c) {
                return static_cast<int32_t>(
                    std::min(static_cast<size_t>(c) * rowsPerChunk, static_cast<size_t>(header.rows)));
            };
            ForEachBand(
                run.jobs, bands, chunks,
                [&](int32_t band, int32_t firstChunk, int32_t endChunk) {
                    const auto buffer = std::unique_ptr<unsigned char[]>(new unsigned char[chunk.size()]);
                    load(buffer.get(), rowOf(firstChunk), rowOf(endChunk), failures[static_cast<size_t>(band)], false);
                },
                &progress, static_cast<int64_t>(rowsPerChunk));
        }
        for (std::string& reason : failures)
            if (!reason.empty()) return reason;
    } else {
        const auto width = static_cast<size_t>(header.width);
        for (int32_t fileRow = 0; fileRow < header.rows; ++fileRow) {
            const int64_t rowStart = int64_t{header.dataOffset} + int64_t{fileRow} * header.rowSize;
            for (size_t x = 0; x < width; x += piecePixels) {
                const auto count = static_cast<int32_t>(std::min(piecePixels, width - x));
                const int64_t offset = rowStart + static_cast<int64_t>(x * bits / 8);
                if (std::string reason = ReadSheetPart(file, chunk.data(), (static_cast<size_t>(count) * bits + 7) / 8,
                                                       offset, "pixel rows", dataEnd);
                    !reason.empty())
                    return reason;
                if (std::string reason = convert(chunk.data(), fileRow, static_cast<int32_t>(x), count);
                    !reason.empty())
                    return reason;
            }
            progress.Advance(fileRow + 1);
        }
    }
    run.BitmapLoc = run.BitmapSize;
    return "";
}
