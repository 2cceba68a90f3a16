#include "sheet/png_reader.h"

#include <spng.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/progress.h"
#include "format/spng_context.h"
#include "sheet/png_fast_decode.h"
#include "sheet/png_rows.h"
#include "sheet/sheet_read.h"

namespace {

bool HasPngSignature(const unsigned char* head, size_t size) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= sizeof kSignature && std::memcmp(head, kSignature, sizeof kSignature) == 0;
}

// The chunks other than the image data that the library keeps (a colour
// profile inflated, text, EXIF data, palettes of suggestions, unknown
// chunks) may hold this much in all, and no inflated chunk more than
// kInflatedChunkLimit: enough for any real sheet, and a bound on what a
// hostile file can make us allocate.
constexpr size_t kChunkCacheLimit = size_t{16} << 20;
constexpr size_t kInflatedChunkLimit = size_t{8} << 20;
constexpr size_t kReadBufferSize = size_t{256} << 10;

uint32_t Be32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The PNG checksum (CRC-32 of ISO 3309) of size bytes, going on from crc.
uint32_t ChunkCrc(uint32_t crc, const unsigned char* data, size_t size) {
    static const auto kTable = [] {
        std::array<uint32_t, 256> table{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        return table;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = kTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// The chunks that a sheet never needs and that the library would inflate or
// keep: colour profiles and text. They are passed over unread by the
// library, so that no size they declare costs memory or time.
bool IsPassedOver(const unsigned char* type) {
    for (const char* name : {"iCCP", "tEXt", "zTXt", "iTXt"})
        if (std::memcmp(type, name, 4) == 0) return true;
    return false;
}

// The sheet as the library reads it: in order from byte 0, through a buffer,
// less the chunks that IsPassedOver. A chunk is passed over only when it is
// whole and its checksum right; otherwise the library gets it, and refuses
// the sheet for it as before.
class SheetStream {
public:
    explicit SheetStream(const ReadOnlyFile& file) : file_(file), buffer_(kReadBufferSize) {}

    static int Read(spng_ctx*, void* user, void* dest, size_t length) {
        return static_cast<SheetStream*>(user)->Fill(static_cast<unsigned char*>(dest), length);
    }

    // How far into the file the library has read.
    long long Consumed() const { return offset_; }
    bool Failed() const { return !failure_.empty(); }
    // The system's reason for the failed read.
    const std::string& Failure() const { return failure_; }

private:
    static constexpr long long kSignatureBytes = 8;

    int Fill(unsigned char* dest, size_t length) {
        while (length > 0) {
            if (offset_ == nextChunk_ && !PassOver()) return SPNG_IO_ERROR;
            // Never past the next chunk's start, where PassOver looks again.
            size_t n = length;
            if (offset_ < nextChunk_) n = std::min(n, static_cast<size_t>(nextChunk_ - offset_));
            if (offset_ < begin_ || offset_ >= end_) {
                // A large request goes straight into its destination.
                if (n >= buffer_.size()) {
                    const long long got = ReadSome(dest, n, offset_);
                    if (got <= 0) return got < 0 ? SPNG_IO_ERROR : SPNG_IO_EOF;
                    Advance(got);
                    dest += got;
                    length -= static_cast<size_t>(got);
                    continue;
                }
                const long long got = ReadSome(buffer_.data(), buffer_.size(), offset_);
                if (got <= 0) return got < 0 ? SPNG_IO_ERROR : SPNG_IO_EOF;
                begin_ = offset_;
                end_ = offset_ + got;
            }
            n = static_cast<size_t>(std::min<long long>(static_cast<long long>(n), end_ - offset_));
            std::memcpy(dest, buffer_.data() + (offset_ - begin_), n);
            Advance(static_cast<long long>(n));
            dest += n;
            length -= n;
        }
        return 0;
    }

    // Moves on by n bytes handed to the library.
    void Advance(long long n) { offset_ += n; }

    // At a chunk's start: passes over it and those after it while they are
    // chunks to pass over, whole and sound, and sets where the next chunk
    // starts. False on a read error.
    bool PassOver() {
        for (;;) {
            unsigned char head[8];
            const long long got = ReadSome(head, sizeof head, offset_);
            if (got < 0) return false;
            if (got < static_cast<long long>(sizeof head)) {
                nextChunk_ = -1;  // the file ends here: the library will say so
                return true;
            }
            const uint32_t length = Be32(head);
            const long long chunkEnd = offset_ + 12 + length;
            // The first chunk must be the header, as the library checks.
            if (offset_ > kSignatureBytes && length <= INT32_MAX && IsPassedOver(head + 4)) {
                const int sound = WholeAndSound(head + 4, length);
                if (sound < 0) return false;
                if (sound > 0) {
                    offset_ = chunkEnd;
                    continue;
                }
            }
            nextChunk_ = chunkEnd;
            return true;
        }
    }

    // Whether the chunk at offset_ with this type and length is all in the
    // file and its checksum right: 1, 0, or -1 on a read error.
    int WholeAndSound(const unsigned char* type, uint32_t length) {
        uint32_t crc = ChunkCrc(0, type, 4);
        std::vector<unsigned char> piece(std::min<size_t>(length, kReadBufferSize));
        long long at = offset_ + 8;
        for (uint32_t left = length; left > 0;) {
            const size_t n = std::min<size_t>(left, piece.size());
            const long long got = ReadSome(piece.data(), n, at);
            if (got < 0) return -1;
            if (got < static_cast<long long>(n)) return 0;
            crc = ChunkCrc(crc, piece.data(), n);
            at += got;
            left -= static_cast<uint32_t>(n);
        }
        unsigned char stored[4];
        const long long got = ReadSome(stored, sizeof stored, at);
        if (got < 0) return -1;
        return got == sizeof stored && Be32(stored) == crc ? 1 : 0;
    }

    // Reads up to size bytes at offset: how many, 0 at the end of the file,
    // -1 on a read error.
    long long ReadSome(unsigned char* into, size_t size, long long offset) {
        size_t got = 0;
        if (!file_.ReadAt(into, size, offset, got, failure_)) {
            if (failure_.empty()) failure_ = "a read error";
            return -1;
        }
        return static_cast<long long>(got);
    }

    const ReadOnlyFile& file_;
    std::vector<unsigned char> buffer_;
    long long begin_ = 0, end_ = 0;  // the file bytes in buffer_
    long long offset_ = 0;           // the next byte for the library
    // Where the chunk after the one being read starts: the first chunk
    // comes after the signature; -1 once the file ends.
    long long nextChunk_ = kSignatureBytes;
    std::string failure_;
};

// The library's reason for refusing the sheet, with the numbers it is
// about: the header fields for a bad header, otherwise how far it read.
std::string Reason(int error, const ReadOnlyFile& file, const SheetStream& stream) {
    if (stream.Failed()) return Format("it cannot be read: %s", stream.Failure().c_str());
    const char* text = spng_strerror(error);
    FileKind kind = FileKind::Other;
    int64_t size = -1;
    std::string ignored;
    const long long fileSize = file.Stat(kind, size, ignored) ? static_cast<long long>(size) : -1;

    unsigned char ihdr[29] = {};
    size_t got = 0;
    const bool haveHeader = file.ReadAt(ihdr, sizeof ihdr, 0, got, ignored) && got == sizeof ihdr;
    const uint32_t width = Be32(ihdr + 16), height = Be32(ihdr + 20);
    if (haveHeader) {
        switch (error) {
            case SPNG_EWIDTH:
            case SPNG_EHEIGHT:
            case SPNG_EUSER_WIDTH:
            case SPNG_EUSER_HEIGHT: return Format("%s: %u x %u", text, width, height);
            case SPNG_EBIT_DEPTH:
            case SPNG_ECOLOR_TYPE: return Format("%s: bit depth %u with colour type %u", text, ihdr[24], ihdr[25]);
            case SPNG_ECOMPRESSION_METHOD: return Format("%s: %u", text, ihdr[26]);
            case SPNG_EFILTER_METHOD: return Format("%s: %u", text, ihdr[27]);
            case SPNG_EINTERLACE_METHOD: return Format("%s: %u", text, ihdr[28]);
            case SPNG_EIHDR_SIZE: {
                const bool named = std::all_of(ihdr + 12, ihdr + 16, [](unsigned char c) { return std::isalpha(c); });
                return named
                           ? Format("%s: the first chunk, %.4s, has %u bytes, not 13", text, ihdr + 12, Be32(ihdr + 8))
                           : Format("%s: the first chunk has %u bytes, not 13", text, Be32(ihdr + 8));
            }
            default: break;
        }
    }
    if (error == SPNG_IO_EOF || error == SPNG_EOF) return Format("%s: the file ends at byte %lld", text, fileSize);
    return Format("%s; read to byte %lld of %lld", text, stream.Consumed(), fileSize);
}

// A sheet read whole.
std::string FinishPngSheet(RunState& run) {
    run.SheetKind = "png";  // PNG frames (output/frame_encoders.cpp)
    run.BitmapLoc = run.BitmapSize;
    return "";
}

std::string ReadSheet(RunState& run, const ReadOnlyFile& file, bool fastDecode) {
    SpngContext owner(spng_ctx_new(0));
    spng_ctx* ctx = owner.get();
    if (ctx == nullptr) throw std::bad_alloc();
    SheetStream stream(file);
    // A bad checksum refuses the sheet in any chunk: a tRNS dropped for its
    // checksum would change which pixels are the background.
    spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    if (spng_set_chunk_limits(ctx, kInflatedChunkLimit, kChunkCacheLimit) != 0 ||
        spng_set_png_stream(ctx, SheetStream::Read, &stream) != 0)
        throw std::bad_alloc();  // only a context the library could not set up refuses these

    spng_ihdr ihdr{};
    if (const int error = spng_get_ihdr(ctx, &ihdr)) return Reason(error, file, stream);
    if (!PixelBytesFit(ihdr.width, ihdr.height)) return TooManyPixels(ihdr.width, ihdr.height);
    if (!RunListFits(ihdr.height)) return TooManyRows(ihdr.height);
    if (std::string reason = OverBudget(ihdr.width, ihdr.height, run.PixelBudget); !reason.empty()) return reason;

    // The converter's keeper clears the colours that an earlier sheet's
    // transparent pixels hid, before Bitmap is sized for this one.
    RowConverter converter(run);
    run.SheetAlpha = false;
    PrepareBitmap(run, static_cast<int32_t>(ihdr.width), static_cast<int32_t>(ihdr.height));

    // The common forms are inflated and unfiltered apart from the library,
    // to the same pixels (png_fast_decode.h), once the library has read the
    // chunks before the image (as spng_decode_image would, with the same
    // refusals); the library decodes the rest, and whatever the fast decode
    // leaves, from where its stream stands.
    if (fastDecode) {
        if (const int error = spng_decode_chunks(ctx)) return Reason(error, file, stream);
        if (DecodePngFast(ctx, file, stream.Consumed(), run)) return FinishPngSheet(run);
    }

    if (const int error =
            spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE))
        return Reason(error, file, stream);
    // Rows come in file order: each row once, or for an interlaced image
    // once per pass, each pass adding its pixels to the row.
    const bool interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
    const size_t line = static_cast<size_t>(run.BitmapLine);
    // An interlaced image comes in passes of rows, not counted.
    StageProgress progress(run.Progress, ProgressStage::Load, interlaced ? 0 : int64_t{ihdr.height});
    int error = 0;
    do {
        spng_row_info row{};
        error = spng_get_row_info(ctx, &row);
        if (error) break;
        error = spng_decode_row(ctx, run.Bitmap + static_cast<size_t>(row.row_num) * line, line);
        if ((error == 0 || error == SPNG_EOI) && !interlaced) converter.Convert(static_cast<int32_t>(row.row_num));
        progress.Advance(int64_t{row.row_num} + 1);
    } while (error == 0);
    if (error != SPNG_EOI) return Reason(error, file, stream);
    if (interlaced)
        for (int32_t y = 0; y < run.SheetHeight(); ++y) converter.Convert(y);
    // The chunks after the image, up to IEND, must be sound as well.
    if (const int trailing = spng_decode_chunks(ctx)) return Reason(trailing, file, stream);
    return FinishPngSheet(run);
}

}  // namespace

std::string ReadPngSheet(RunState& run, const ReadOnlyFile& file) { return ReadSheet(run, file, true); }

std::string ReadPngSheetThroughLibspng(RunState& run, const ReadOnlyFile& file) { return ReadSheet(run, file, false); }

namespace {

std::string ReadPng(RunState& run, const ReadOnlyFile& file) {
    const std::string reason = ReadPngSheet(run, file);
    return reason.empty() ? "" : "the sprite sheet is not a usable PNG image (" + reason + ")";
}

}  // namespace

const SheetReader kPngSheetReader{.name = "PNG", .IsMine = HasPngSignature, .Read = ReadPng, .frameFormat = "png"};
