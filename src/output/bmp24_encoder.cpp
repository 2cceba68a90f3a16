#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "core/file_chunk.h"
#include "format/bmp_format.h"
#include "output/bmp_frame_header.h"
#include "output/frame_encoder.h"

namespace {

constexpr uint32_t kHeaderSize = kBmpFileHeaderSize + kBmpInfoHeaderSize;

// Copies the three colour bytes of each of count pixels (4 bytes each, the
// first always 0) to target, 3 bytes per pixel. Each pixel goes out as one
// 4-byte store whose last byte the next pixel overwrites, so target must
// have one byte to spare behind the 3 * count bytes.
void CopyColourBytes(unsigned char* target, const unsigned char* source, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t pixel;
        std::memcpy(&pixel, source, 4);
        if constexpr (std::endian::native == std::endian::little) {
            pixel >>= 8;
        } else {
            pixel <<= 8;
        }
        std::memcpy(target, &pixel, 4);
        target += 3;
        source += 4;
    }
}

}  // namespace

// One byte behind the chunk for the spare byte of the last pixel's store.
Bmp24Encoder::Bmp24Encoder() : chunk_(new unsigned char[kFileChunkBytes + 1]) {}

bool Bmp24Encoder::Put(const unsigned char* source, size_t count, ByteSink& sink) {
    while (count > 0) {
        if (kFileChunkBytes - used_ < 3) {
            if (!sink.Write(chunk_.get(), used_)) return false;
            used_ = 0;
        }
        const size_t n = std::min(count, (kFileChunkBytes - used_) / 3);
        CopyColourBytes(chunk_.get() + used_, source, n);
        source += 4 * n;
        used_ += 3 * n;
        count -= n;
    }
    return true;
}

bool Bmp24Encoder::Encode(const RunState& run, const Frame& frame, ByteSink& sink, std::string& reason) {
    const FramePlacement& place = frame.place;
    // Each row is padded with zeros to a multiple of 4 bytes.
    const auto rowBytes = [](uint32_t width) { return uint64_t{3} * width + width % 4; };
    uint32_t fileBytes = 0;
    if (!BmpFileBytes(place, kHeaderSize, rowBytes, fileBytes, reason)) return false;
    const auto width = static_cast<uint32_t>(place.width);
    const auto height = static_cast<uint32_t>(place.height);
    const uint32_t padding = width % 4;

    unsigned char* chunk = chunk_.get();
    PutBmpHeaders(chunk, kHeaderSize, kBmpInfoHeaderSize, fileBytes, place, 24, kBmpRgb);
    used_ = kHeaderSize;

    const FrameRows rows(run, frame);
    const auto put = [&](const unsigned char* pixels, size_t count, bool, int32_t, int32_t) {
        return Put(pixels, count, sink);
    };
    for (int64_t row = int64_t{height} - 1; row >= 0; --row) {
        if (!rows.Row(row, put)) return false;
        if (kFileChunkBytes - used_ < 3) {
            if (!sink.Write(chunk, used_)) return false;
            used_ = 0;
        }
        std::memset(chunk + used_, 0, padding);
        used_ += padding;
    }
    const size_t used = used_;
    used_ = 0;
    return sink.Write(chunk, used);
}
