#include "output/png_encoder.h"

#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "core/hidden_colours.h"
#include "format/png_chunks.h"
#include "format/spng_context.h"
#include "output/png_frame_settings.h"

namespace {

// The four bytes of value in the other order; compilers make one
// instruction of it.
constexpr uint32_t SwapBytes(uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

int WriteToSink(spng_ctx*, void* user, void* data, size_t length) {
    return static_cast<ByteSink*>(user)->Write(data, length) ? 0 : SPNG_IO_ERROR;
}

// Red, green, blue of count opaque pixels (Bitmap: 0, blue, green, red), 3
// bytes each. Each pixel goes out as one 4-byte store whose last byte the
// next pixel overwrites, so out must have one byte to spare.
void RgbRow(const unsigned char* in, unsigned char* out, size_t count) {
    for (size_t i = 0; i < count; ++i, in += 4, out += 3) {
        if constexpr (std::endian::native == std::endian::little) {
            uint32_t pixel;
            std::memcpy(&pixel, in, 4);
            pixel = SwapBytes(pixel);  // red, green, blue, 0
            std::memcpy(out, &pixel, 4);
        } else {
            out[0] = in[3];
            out[1] = in[2];
            out[2] = in[1];
        }
    }
}

// Red, green, blue, alpha of count pixels (Bitmap: 255 - alpha, blue,
// green, red). Returns whether any of them is fully transparent: its colour
// is then still the 0 0 0 that Bitmap holds for it.
bool RgbaRow(const unsigned char* in, unsigned char* out, size_t count) {
    bool anyClear = false;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = in + 4 * i;
        unsigned char* q = out + 4 * i;
        if constexpr (std::endian::native == std::endian::little) {
            uint32_t pixel;
            std::memcpy(&pixel, p, 4);
            // red, green, blue, 255 - alpha; and 255 - v is v ^ 255.
            pixel = SwapBytes(pixel) ^ 0xFF000000u;
            std::memcpy(q, &pixel, 4);
        } else {
            q[0] = p[3];
            q[1] = p[2];
            q[2] = p[1];
            q[3] = static_cast<unsigned char>(255 - p[0]);
        }
        anyClear |= IsTransparentPixel(p);
    }
    return anyClear;
}

// A row of the sheet's pixels from (x, y) on, each transparent one with the
// colour it hid.
void SheetRgbaRow(const RunState& run, int32_t x, int32_t y, const unsigned char* in, unsigned char* out,
                  size_t count) {
    if (!RgbaRow(in, out, count)) return;
    for (size_t i = 0; i < count; ++i)
        if (IsTransparentPixel(in + 4 * i)) HiddenColourAt(run, x + static_cast<int32_t>(i), y, out + 4 * i);
}

// Pixels around the box: a transparent one takes the colour that the
// sheet's transparent pixels hid (run.HiddenColour, the one that all or most
// of them hide), so that the margin looks like the sheet's own background.
void BlankRgbaRow(const RunState& run, const unsigned char* in, unsigned char* out, size_t count) {
    if (!RgbaRow(in, out, count)) return;
    for (size_t i = 0; i < count; ++i)
        if (IsTransparentPixel(in + 4 * i)) std::memcpy(out + 4 * i, run.HiddenColour, 3);
}

}  // namespace

PngEncoder::PngEncoder(size_t wholeBytes) : wholeBytes_(std::min(wholeBytes, kPngWholeBytesLimit)) {}

PngEncoder::PngEncoder(size_t wholeBytes, unsigned threads)
    : wholeBytes_(std::min(wholeBytes, kPngWholeBytesLimit)), threads_(std::max(threads, 1u)) {}

PngEncoder::~PngEncoder() = default;

bool PngEncoder::Encode(const RunState& run, const Frame& frame, ByteSink& sink, std::string& reason) {
    const FramePlacement& place = frame.place;
    // The format's own limit on each side.
    if (place.width > INT32_MAX || place.height > INT32_MAX) {
        reason = "its " + std::to_string(place.width) + " x " + std::to_string(place.height) +
                 " pixels are more than a PNG file can hold";
        return false;
    }
    const size_t pixelBytes = run.SheetAlpha ? 4 : 3;
    const size_t rowBytes = pixelBytes * static_cast<size_t>(place.width);
    if (row_.size() < rowBytes + 1) row_.resize(rowBytes + 1);
    // Both sides are below 2^31: the product fits 64 bits.
    const uint64_t filteredBytes = uint64_t{rowBytes + 1} * static_cast<uint64_t>(place.height);
    if (filteredBytes <= wholeBytes_)
        return threads_ > 0 ? EncodeInPieces(run, frame, sink, reason) : EncodeWhole(run, frame, sink, reason);
    return EncodeByRows(run, frame, sink, reason);
}

void PngEncoder::PutRow(const RunState& run, const FrameRows& rows, int64_t row, unsigned char* out) {
    const bool alpha = run.SheetAlpha;
    const size_t pixelBytes = alpha ? 4 : 3;
    rows.Row(row, [&](const unsigned char* in, size_t count, bool sheet, int32_t x, int32_t y) {
        if (!alpha) {
            RgbRow(in, out, count);
        } else if (sheet) {
            SheetRgbaRow(run, x, y, in, out, count);
        } else {
            BlankRgbaRow(run, in, out, count);
        }
        out += pixelBytes * count;
        return true;
    });
}

void PngEncoder::FilterRows(const RunState& run, const FrameRows& rows, int64_t width, int64_t first, int64_t end,
                            unsigned char* row) {
    const size_t pixelBytes = run.SheetAlpha ? 4 : 3;
    const size_t rowBytes = pixelBytes * static_cast<size_t>(width);
    // The rows as the file stores them: each its filter byte (Sub), then
    // every byte less the one a pixel to its left.
    for (int64_t y = first; y < end; ++y) {
        PutRow(run, rows, y, row);
        unsigned char* out = filtered_.data() + static_cast<size_t>(y) * (rowBytes + 1);
        const unsigned char* in = row;
        out[0] = 1;
        ++out;
        for (size_t i = 0; i < pixelBytes && i < rowBytes; ++i) out[i] = in[i];
        for (size_t i = pixelBytes; i < rowBytes; ++i) out[i] = static_cast<unsigned char>(in[i] - in[i - pixelBytes]);
    }
}

void PngEncoder::FilterWhole(const RunState& run, const Frame& frame) {
    const size_t rowBytes = (run.SheetAlpha ? 4 : 3) * static_cast<size_t>(frame.place.width);
    const size_t filteredBytes = (rowBytes + 1) * static_cast<size_t>(frame.place.height);
    if (filtered_.size() < filteredBytes) filtered_.resize(filteredBytes);
    const FrameRows rows(run, frame);
    FilterRows(run, rows, frame.place.width, 0, frame.place.height, row_.data());
}

bool PngEncoder::EncodeWhole(const RunState& run, const Frame& frame, ByteSink& sink, std::string& reason) {
    const auto width = static_cast<uint32_t>(frame.place.width);
    const auto height = static_cast<uint32_t>(frame.place.height);
    const size_t pixelBytes = run.SheetAlpha ? 4 : 3;
    const size_t rowBytes = pixelBytes * width;
    const size_t filteredBytes = (rowBytes + 1) * height;
    if (!compressor_) {
        compressor_.reset(libdeflate_alloc_compressor(kPngFrameDeflateLevel));
        if (!compressor_) {
            reason = "no memory for the PNG encoder";
            return false;
        }
    }

    FilterWhole(run, frame);

    // The file: signature, IHDR, IDAT (its header at 33, the zlib stream at
    // 41), the IDAT's CRC and IEND.
    constexpr size_t kHead = 8 + 25 + 8;
    constexpr size_t kTail = 4 + 12;
    const size_t bound = libdeflate_zlib_compress_bound(compressor_.get(), filteredBytes);
    if (fileCapacity_ < kHead + bound + kTail) {
        file_.reset();
        fileCapacity_ = kHead + bound + kTail;
        file_ = std::unique_ptr<unsigned char[]>(new unsigned char[fileCapacity_]);
    }
    unsigned char* file = file_.get();
    std::memcpy(file, kPngSignature, 8);
    unsigned char* ihdr = file + 8;
    PutPngBe32(ihdr, 13);
    static constexpr unsigned char kIhdrType[4] = {'I', 'H', 'D', 'R'};
    std::memcpy(ihdr + 4, kIhdrType, sizeof kIhdrType);
    PutPngBe32(ihdr + 8, width);
    PutPngBe32(ihdr + 12, height);
    ihdr[16] = 8;                        // bit depth
    ihdr[17] = run.SheetAlpha ? 6 : 2;   // RGBA or RGB
    ihdr[18] = ihdr[19] = ihdr[20] = 0;  // deflate, adaptive filters, not interlaced
    PutPngBe32(ihdr + 21, PngChunkCrc(ihdr + 4, 17));
    const size_t deflated =
        libdeflate_zlib_compress(compressor_.get(), filtered_.data(), filteredBytes, file + kHead, bound);
    if (deflated == 0) {
        reason = "the PNG encoder failed: the deflated rows did not fit their bound";
        return false;
    }
    // At most kPngWholeBytesLimit of rows: the deflated rows are far below a
    // chunk's limit.
    static_assert(kPngWholeBytesLimit < kPngChunkLengthLimit / 2);
    unsigned char* idat = file + kHead - 8;
    PutPngBe32(idat, static_cast<uint32_t>(deflated));
    static constexpr unsigned char kIdatType[4] = {'I', 'D', 'A', 'T'};
    std::memcpy(idat + 4, kIdatType, sizeof kIdatType);
    unsigned char* end = file + kHead + deflated;
    PutPngBe32(end, PngChunkCrc(idat + 4, 4 + deflated));
    static constexpr unsigned char kIend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    std::memcpy(end + 4, kIend, sizeof kIend);
    return sink.Write(file, kHead + deflated + kTail);
}

bool PngEncoder::EncodeByRows(const RunState& run, const Frame& frame, ByteSink& sink, std::string& reason) {
    const auto width = static_cast<uint32_t>(frame.place.width);
    const auto height = static_cast<uint32_t>(frame.place.height);
    const size_t rowBytes = (run.SheetAlpha ? 4 : 3) * size_t{width};
    SpngContext owner(spng_ctx_new(SPNG_CTX_ENCODER));
    spng_ctx* ctx = owner.get();
    if (ctx == nullptr) {
        reason = "no memory for the PNG encoder";
        return false;
    }
    spng_set_png_stream(ctx, WriteToSink, &sink);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, kPngFrameZlibLevel);
    spng_set_option(ctx, SPNG_FILTER_CHOICE, kPngFrameFilter);
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = run.SheetAlpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    int error = spng_set_ihdr(ctx, &ihdr);
    if (error == 0)
        error = spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    const FrameRows rows(run, frame);
    for (int64_t row = 0; error == 0 && row < int64_t{height}; ++row) {
        PutRow(run, rows, row, row_.data());
        error = spng_encode_row(ctx, row_.data(), rowBytes);
    }
    // The last row ends the image and the file.
    if (error == SPNG_EOI) return true;
    // A failed write is the sink's to tell.
    if (error != SPNG_IO_ERROR) reason = std::string("the PNG encoder failed: ") + spng_strerror(error);
    return false;
}

namespace {

// One piece of an image deflated in pieces, as the IDAT chunk it becomes:
// length and type, the zlib stream's header before the first piece, the
// deflated bytes, the stream's Adler-32 after the last, and the CRC.
struct Piece {
    int64_t firstRow = 0, endRow = 0;  // the rows it holds
    const unsigned char* in = nullptr;
    size_t size = 0;
    bool first = false, last = false;
    std::vector<unsigned char> chunk;
    size_t used = 0;  // bytes of chunk, CRC included
    uLong adler = 1;
    bool failed = false;
};

// Deflates a piece on its own: a raw deflate stream that ends byte-aligned
// and unfinished (a sync flush), or finished for the last piece, so that the
// pieces in order are one stream.
void DeflatePiece(Piece& piece) {
    z_stream stream{};
    if (deflateInit2(&stream, kPngFrameZlibLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        piece.failed = true;
        return;
    }
    const size_t head = 8 + (piece.first ? 2 : 0);
    stream.next_in = const_cast<unsigned char*>(piece.in);
    stream.avail_in = static_cast<uInt>(piece.size);
    stream.next_out = piece.chunk.data() + head;
    stream.avail_out = static_cast<uInt>(piece.chunk.size() - head - 8);
    const int result = deflate(&stream, piece.last ? Z_FINISH : Z_SYNC_FLUSH);
    // Output space left over: the piece is whole, its flush included.
    piece.failed = result != (piece.last ? Z_STREAM_END : Z_OK) || stream.avail_in != 0 || stream.avail_out == 0;
    const size_t deflated = stream.total_out;
    deflateEnd(&stream);
    if (piece.failed) return;
    piece.adler = adler32(1, piece.in, static_cast<uInt>(piece.size));
    if (piece.first) {
        piece.chunk[8] = 0x78;  // deflate, 32 KiB window
        piece.chunk[9] = 0x01;  // the fastest level; the header's check bits
    }
    piece.used = head + deflated + (piece.last ? 4 : 0) + 4;
}

}  // namespace

bool PngEncoder::EncodeInPieces(const RunState& run, const Frame& frame, ByteSink& sink, std::string& reason) {
    const auto width = static_cast<uint32_t>(frame.place.width);
    const auto height = static_cast<uint32_t>(frame.place.height);
    const size_t rowBytes = (run.SheetAlpha ? 4 : 3) * size_t{width};
    const size_t filteredBytes = (rowBytes + 1) * height;
    if (filtered_.size() < filteredBytes) filtered_.resize(filteredBytes);

    // A piece is a band of whole rows, about kPngPieceBytes of them: each is
    // filtered and deflated on its own, so that its thread does both.
    const size_t bandRows = std::max<size_t>(1, kPngPieceBytes / (rowBytes + 1));
    std::vector<Piece> pieces((height + bandRows - 1) / bandRows);
    for (size_t k = 0; k < pieces.size(); ++k) {
        Piece& piece = pieces[k];
        piece.firstRow = static_cast<int64_t>(k * bandRows);
        piece.endRow = std::min<int64_t>(piece.firstRow + static_cast<int64_t>(bandRows), height);
        piece.in = filtered_.data() + static_cast<size_t>(piece.firstRow) * (rowBytes + 1);
        piece.size = static_cast<size_t>(piece.endRow - piece.firstRow) * (rowBytes + 1);
        piece.first = k == 0;
        piece.last = k + 1 == pieces.size();
        // zlib's bound, the sync flush's empty block, and the chunk's frame.
        piece.chunk.resize(compressBound(static_cast<uLong>(piece.size)) + 8 + 2 + 8 + 4 + 16);
    }
    // Each thread takes the next piece left: which thread deflates a piece
    // changes nothing in it. A thread the system does not start leaves its
    // share to the others.
    const unsigned threads = std::min<unsigned>(threads_, static_cast<unsigned>(pieces.size()));
    std::vector<std::vector<unsigned char>> rowRooms(threads, std::vector<unsigned char>(rowBytes + 1));
    const FrameRows rows(run, frame);
    std::atomic<size_t> next{0};
    const auto work = [&](unsigned t) {
        for (size_t k = next++; k < pieces.size(); k = next++) {
            FilterRows(run, rows, width, pieces[k].firstRow, pieces[k].endRow, rowRooms[t].data());
            DeflatePiece(pieces[k]);
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work, t);
    } catch (const std::system_error&) {
    }
    work(0);
    for (std::thread& helper : helpers) helper.join();

    unsigned char head[8 + 25];
    std::memcpy(head, kPngSignature, 8);
    unsigned char* ihdr = head + 8;
    PutPngBe32(ihdr, 13);
    static constexpr unsigned char kIhdrType[4] = {'I', 'H', 'D', 'R'};
    std::memcpy(ihdr + 4, kIhdrType, sizeof kIhdrType);
    PutPngBe32(ihdr + 8, width);
    PutPngBe32(ihdr + 12, height);
    ihdr[16] = 8;
    ihdr[17] = run.SheetAlpha ? 6 : 2;
    ihdr[18] = ihdr[19] = ihdr[20] = 0;
    PutPngBe32(ihdr + 21, PngChunkCrc(ihdr + 4, 17));
    if (!sink.Write(head, sizeof head)) return false;
    uLong adler = 1;
    for (Piece& piece : pieces) {
        if (piece.failed) {
            reason = "the PNG encoder failed: zlib could not deflate the image";
            return false;
        }
        adler = adler32_combine(adler, piece.adler, static_cast<z_off_t>(piece.size));
        unsigned char* chunk = piece.chunk.data();
        const size_t data = piece.used - 12;
        if (piece.last) PutPngBe32(chunk + 8 + data - 4, static_cast<uint32_t>(adler));
        PutPngBe32(chunk, static_cast<uint32_t>(data));
        static constexpr unsigned char kIdatType[4] = {'I', 'D', 'A', 'T'};
        std::memcpy(chunk + 4, kIdatType, sizeof kIdatType);
        PutPngBe32(chunk + 8 + data, PngChunkCrc(chunk + 4, 4 + data));
        if (!sink.Write(chunk, piece.used)) return false;
    }
    static constexpr unsigned char kIend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    return sink.Write(kIend, sizeof kIend);
}
