#include "sheet/png_fast_decode.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "core/hidden_colours.h"
#include "core/work_buffer.h"
#include "format/libdeflate_handles.h"
#include "format/png_chunks.h"
#include "format/spng_context.h"
#include "sheet/deflate_rules.h"
#include "sheet/png_rows.h"
#include "sheet/png_unfilter.h"

namespace {

std::atomic<uint64_t> decodesDone{0};

// The forms taken: colour type and bit depth, and the bytes of a pixel.
size_t PixelBytes(const spng_ihdr& ihdr) {
    if (ihdr.interlace_method != SPNG_INTERLACE_NONE) return 0;
    if (ihdr.bit_depth == 8) {
        switch (ihdr.color_type) {
            case SPNG_COLOR_TYPE_GRAYSCALE:
            case SPNG_COLOR_TYPE_INDEXED: return 1;
            case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
            case SPNG_COLOR_TYPE_TRUECOLOR: return 3;
            case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: return 4;
            default: return 0;
        }
    }
    if (ihdr.bit_depth == 16) {
        if (ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE) return 2;
        if (ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA) return 4;
    }
    return 0;
}

bool ReadExactly(const ReadOnlyFile& file, void* into, size_t n, int64_t offset) {
    size_t got = 0;
    std::string ignored;
    return file.ReadAt(into, n, offset, got, ignored) && got == n;
}

// The image data: the data of the run of IDAT chunks from offset on, each
// chunk's CRC checked, and where the first chunk after the run begins.
// false for a run that does not end inside the file, or a bad CRC.
bool GatherImageData(const ReadOnlyFile& file, int64_t offset, int64_t fileSize, std::vector<unsigned char>& data,
                     int64_t& after) {
    data.clear();
    for (bool first = true;; first = false) {
        unsigned char head[8];
        if (offset > fileSize - 8 || !ReadExactly(file, head, 8, offset)) return false;
        if (std::memcmp(head + 4, "IDAT", 4) != 0) {
            after = offset;
            return !first;
        }
        const uint32_t length = PngBe32(head);
        // The data and the CRC lie inside the file: never more than its size.
        if (length > kPngChunkLengthLimit || length > fileSize - offset - 12) return false;
        const size_t at = data.size();
        data.resize(at + length);
        unsigned char crc[4];
        if (!ReadExactly(file, data.data() + at, length, offset + 8) || !ReadExactly(file, crc, 4, offset + 8 + length))
            return false;
        if (libdeflate_crc32(libdeflate_crc32(0, head + 4, 4), data.data() + at, length) != PngBe32(crc)) return false;
        offset += 12 + int64_t{length};
    }
}

// Bytes in memory and ranges of the file, one after the other, as a stream
// for libspng.
class PiecedStream {
public:
    explicit PiecedStream(const ReadOnlyFile& file) : file_(file) {}

    void AddBytes(const unsigned char* bytes, size_t size) { pieces_.push_back({bytes, 0, int64_t(size)}); }
    void AddFile(int64_t begin, int64_t end) { pieces_.push_back({nullptr, begin, end}); }

    static int Read(spng_ctx*, void* user, void* dest, size_t length) {
        return static_cast<PiecedStream*>(user)->Fill(static_cast<unsigned char*>(dest), length);
    }

private:
    struct Piece {
        const unsigned char* bytes;  // null: the file's bytes from begin to end
        int64_t begin, end;
    };

    int Fill(unsigned char* dest, size_t length) {
        while (length > 0) {
            if (next_ == pieces_.size()) return SPNG_IO_EOF;
            Piece& piece = pieces_[next_];
            const auto n = static_cast<size_t>(std::min<int64_t>(piece.end - piece.begin, int64_t(length)));
            if (piece.bytes != nullptr) {
                std::memcpy(dest, piece.bytes + piece.begin, n);
            } else if (!ReadExactly(file_, dest, n, piece.begin)) {
                return SPNG_IO_ERROR;
            }
            piece.begin += int64_t(n);
            dest += n;
            length -= n;
            if (piece.begin == piece.end) ++next_;
        }
        return 0;
    }

    const ReadOnlyFile& file_;
    std::vector<Piece> pieces_;
    size_t next_ = 0;
};

// A chunk of the given type and data, with its length and CRC.
void AppendChunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data, size_t size) {
    const size_t at = out.size();
    out.resize(at + 12 + size);
    unsigned char* p = out.data() + at;
    PutPngBe32(p, static_cast<uint32_t>(size));
    std::memcpy(p + 4, type, 4);
    if (size > 0) std::memcpy(p + 8, data, size);
    PutPngBe32(p + 8 + size, PngChunkCrc(p + 4, 4 + size));
}

// Whether libspng, set as the reader's context is, takes the chunks around
// the image: the file with its header made 1 x 1 (same depth and colour
// type) and its run of image data replaced by that of one pixel, decoded
// to the end. What it says of those chunks is what it says of the sheet's:
// none of them depends on the image's size.
bool LibraryTakesTheChunks(spng_ctx* reader, const ReadOnlyFile& file, const spng_ihdr& ihdr, int64_t imageData,
                           int64_t after, int64_t fileSize, size_t pixelBytes) {
    std::vector<unsigned char> head(kPngSignature, kPngSignature + 8);
    unsigned char header[13] = {0, 0, 0, 1, 0, 0, 0, 1, ihdr.bit_depth, ihdr.color_type, 0, 0, 0};
    AppendChunk(head, "IHDR", header, sizeof header);
    std::vector<unsigned char> pixel(1 + pixelBytes, 0);  // filter None, all zeros
    DeflateCompressor compressor(libdeflate_alloc_compressor(1));
    if (!compressor) return false;
    std::vector<unsigned char> deflated(libdeflate_zlib_compress_bound(compressor.get(), pixel.size()));
    const size_t size =
        libdeflate_zlib_compress(compressor.get(), pixel.data(), pixel.size(), deflated.data(), deflated.size());
    std::vector<unsigned char> imageChunk;
    AppendChunk(imageChunk, "IDAT", deflated.data(), size);

    PiecedStream stream(file);
    stream.AddBytes(head.data(), head.size());
    stream.AddFile(8 + 25, imageData);
    stream.AddBytes(imageChunk.data(), imageChunk.size());
    stream.AddFile(after, fileSize);

    SpngContext owner(spng_ctx_new(0));
    spng_ctx* check = owner.get();
    if (check == nullptr) return false;
    // As strict as the reader's context or more: a chunk it refuses only
    // leaves the sheet to the library. Its limits and the options that bear
    // on reading chunks are the reader's; one that cannot be made the
    // reader's leaves the sheet to the library as well.
    spng_set_crc_action(check, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    size_t chunkSize = 0, cacheSize = 0, ourChunkSize = 0, ourCacheSize = 0;
    if (spng_get_chunk_limits(reader, &chunkSize, &cacheSize) != 0 ||
        spng_get_chunk_limits(check, &ourChunkSize, &ourCacheSize) != 0)
        return false;
    if ((chunkSize != ourChunkSize || cacheSize != ourCacheSize) &&
        spng_set_chunk_limits(check, chunkSize, cacheSize) != 0)
        return false;
    for (const spng_option option : {SPNG_KEEP_UNKNOWN_CHUNKS, SPNG_CHUNK_COUNT_LIMIT, SPNG_TEXT_WINDOW_BITS}) {
        int value = 0, ours = 0;
        if (spng_get_option(reader, option, &value) != 0 || spng_get_option(check, option, &ours) != 0) return false;
        if (value != ours && spng_set_option(check, option, value) != 0) return false;
    }
    spng_set_png_stream(check, PiecedStream::Read, &stream);
    spng_ihdr checked{};
    unsigned char rgba[8];
    return spng_get_ihdr(check, &checked) == 0 &&
           spng_decode_image(check, rgba, sizeof rgba, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) == 0 &&
           spng_decode_chunks(check) == 0;
}

// Turns one unfiltered row into 8-bit red, green, blue, alpha as libspng's
// SPNG_FMT_RGBA8 with SPNG_DECODE_TRNS gives it: 16-bit samples by their
// high byte, a grey or RGB sample equal to the tRNS key transparent, a
// palette index past the palette black.
class Expander {
public:
    Expander(spng_ctx* ctx, const spng_ihdr& ihdr) : type_(ihdr.color_type), deep_(ihdr.bit_depth == 16) {
        haveKey_ = spng_get_trns(ctx, &trns_) == 0;
        if (type_ == SPNG_COLOR_TYPE_INDEXED) {
            spng_plte plte{};
            spng_get_plte(ctx, &plte);
            for (size_t i = 0; i < 256; ++i) {
                const spng_plte_entry& e = plte.entries[i];
                const uint8_t alpha = haveKey_ && i < trns_.n_type3_entries ? trns_.type3_alpha[i] : 255;
                palette_[i] = {e.red, e.green, e.blue, alpha};
            }
        }
    }

    void Expand(const uint8_t* in, uint8_t* out, size_t width) const {
        switch (type_) {
            case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: std::memcpy(out, in, 4 * width); break;
            case SPNG_COLOR_TYPE_TRUECOLOR: {
                const uint8_t r = static_cast<uint8_t>(trns_.red), g = static_cast<uint8_t>(trns_.green),
                              b = static_cast<uint8_t>(trns_.blue);
                for (size_t x = 0; x < width; ++x, in += 3, out += 4) {
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                    out[3] = haveKey_ && in[0] == r && in[1] == g && in[2] == b ? 0 : 255;
                }
                break;
            }
            case SPNG_COLOR_TYPE_INDEXED:
                for (size_t x = 0; x < width; ++x, out += 4) std::memcpy(out, palette_[in[x]].data(), 4);
                break;
            case SPNG_COLOR_TYPE_GRAYSCALE: {
                const size_t step = deep_ ? 2 : 1;
                for (size_t x = 0; x < width; ++x, in += step, out += 4) {
                    const unsigned sample = deep_ ? (in[0] << 8) | in[1] : in[0];
                    out[0] = out[1] = out[2] = in[0];
                    out[3] = haveKey_ && trns_.gray == sample ? 0 : 255;
                }
                break;
            }
            default: {  // grey with alpha
                const size_t step = deep_ ? 4 : 2;
                for (size_t x = 0; x < width; ++x, in += step, out += 4) {
                    out[0] = out[1] = out[2] = in[0];
                    out[3] = in[deep_ ? 2 : 1];
                }
                break;
            }
        }
    }

private:
    uint8_t type_;
    bool deep_;
    bool haveKey_ = false;
    spng_trns trns_{};
    std::array<std::array<uint8_t, 4>, 256> palette_{};
};

// Inflates the image data into the end of Bitmap's block (grown to hold it
// when it is larger than Bitmap) and turns it row by row into Bitmap's
// pixels: row y of Bitmap ends before the inflated row y + 1 begins.
bool InflateAndUnfilter(spng_ctx* ctx, const spng_ihdr& ihdr, size_t pixelBytes, const std::vector<unsigned char>& data,
                        RunState& run) {
    const size_t width = ihdr.width, height = ihdr.height;
    const size_t rowBytes = pixelBytes * width;
    const size_t inflated = (rowBytes + 1) * height;
    const auto bitmapSize = static_cast<size_t>(run.BitmapSize);
    const size_t block = std::max(bitmapSize, inflated);
    const bool grown = block > bitmapSize;
    if (grown) AdjustRam(&run.Bitmap, static_cast<int>(block));
    unsigned char* rows = reinterpret_cast<unsigned char*>(run.Bitmap) + block - inflated;
    const auto restore = [&] {
        if (grown) AdjustRam(&run.Bitmap, run.BitmapSize);
    };

    DeflateDecompressor decompressor(libdeflate_alloc_decompressor());
    if (!decompressor ||
        libdeflate_zlib_decompress(decompressor.get(), data.data(), data.size(), rows, inflated, nullptr) !=
            LIBDEFLATE_SUCCESS ||
        !KeepsZlibRules(data.data() + 2, data.size() - 2)) {
        restore();
        return false;
    }

    const Expander expander(ctx, ihdr);
    RowConverter converter(run);
    std::vector<uint8_t> above(rowBytes, 0), current(rowBytes);
    const size_t line = static_cast<size_t>(run.BitmapLine);
    for (size_t y = 0; y < height; ++y) {
        const unsigned char* in = rows + y * (rowBytes + 1);
        if (!UnfilterRow(in[0], in + 1, current.data(), above.data(), rowBytes, pixelBytes)) {
            restore();
            // What the rows before this one left.
            const HiddenColourKeeper clear(run);
            run.SheetAlpha = false;
            return false;
        }
        expander.Expand(current.data(), reinterpret_cast<uint8_t*>(run.Bitmap) + y * line, width);
        converter.Convert(static_cast<int32_t>(y));
        std::swap(above, current);
    }
    restore();
    return true;
}

}  // namespace

bool DecodePngFast(spng_ctx* ctx, const ReadOnlyFile& file, long long consumed, RunState& run) {
    spng_ihdr ihdr{};
    int windowBits = 0;
    const size_t pixelBytes = spng_get_ihdr(ctx, &ihdr) == 0 ? PixelBytes(ihdr) : 0;
    // zlib under libspng looks back only as far as its window.
    if (pixelBytes == 0 || spng_get_option(ctx, SPNG_IMG_WINDOW_BITS, &windowBits) != 0 || windowBits != 15)
        return false;
    // The inflated rows in Bitmap's memory grown by at most a byte a row.
    const uint64_t inflated = (uint64_t{pixelBytes} * ihdr.width + 1) * ihdr.height;
    if (inflated > uint64_t(run.BitmapSize) + ihdr.height || inflated >= uint64_t{INT_MAX}) return false;

    FileKind kind = FileKind::Other;
    int64_t fileSize = -1;
    std::string ignored;
    if (!file.Stat(kind, fileSize, ignored)) return false;
    // The context stands after the first image data chunk's length and type.
    const int64_t imageData = consumed - 8;
    int64_t after = 0;
    std::vector<unsigned char> data;
    if (!GatherImageData(file, imageData, fileSize, data, after) || data.size() < 2 ||
        !LibraryTakesTheChunks(ctx, file, ihdr, imageData, after, fileSize, pixelBytes) ||
        !InflateAndUnfilter(ctx, ihdr, pixelBytes, data, run))
        return false;
    decodesDone.fetch_add(1, std::memory_order_relaxed);
    return true;
}

uint64_t PngFastDecodesDone() { return decodesDone.load(std::memory_order_relaxed); }
