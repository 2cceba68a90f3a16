/*
 * Encodes one frame as a 32-bit BMP with alpha. Encode checks the size, builds the headers at the
 * start of chunk_, then has FrameRows hand the rows to Put, which converts the pixels behind them
 * and writes the chunk out as it fills. used_ counts the bytes waiting in chunk_ and carries over
 * from one Put to the next, so Encode must write the remainder at the end.
 */
#include <algorithm>
#include <climits>
#include <cstring>

#include "core/file_chunk.h"
#include "core/hidden_colours.h"
#include "format/bmp_format.h"
#include "output/bmp_frame_header.h"
#include "output/frame_encoder.h"

namespace {

// The information header of 124 bytes, with the masks, the colour space
// and the rendering intent.
constexpr uint32_t kInfoSize = 124;
constexpr uint32_t kHeaderSize = kBmpFileHeaderSize + kInfoSize;
constexpr uint32_t kSrgb = 0x73524742;  // 'sRGB'
constexpr uint32_t kIntentImages = 4;

}  // namespace

Bmp32Encoder::Bmp32Encoder() : chunk_(new unsigned char[kFileChunkBytes]) {}

bool Bmp32Encoder::Put(const RunState& run, const unsigned char* source, bool fromSheet, int32_t x, int32_t y,
                       size_t count, ByteSink& sink) {
    while (count > 0) {
        // Written out with up to 3 bytes unfilled, so that no pixel is split between two writes.
        if (kFileChunkBytes - used_ < 4) {
            if (!sink.Write(chunk_.get(), used_)) return false;
            used_ = 0;
        }
        const size_t n = std::min(count, (kFileChunkBytes - used_) / 4);
        unsigned char* target = chunk_.get() + used_;
        // x advances with the pixels because HiddenColourAt looks a colour up by sheet position.
        for (size_t i = 0; i < n; ++i, source += 4, target += 4, ++x) {
            if (IsTransparentPixel(source)) {
                unsigned char rgb[3] = {run.HiddenColour[0], run.HiddenColour[1], run.HiddenColour[2]};
                if (fromSheet) HiddenColourAt(run, x, y, rgb);
                target[0] = rgb[2];
                target[1] = rgb[1];
                target[2] = rgb[0];
            } else {
                std::memcpy(target, source + 1, 3);
            }
            // The source's first byte is inverted alpha: 0 becomes 255, 64 becomes 191.
            target[3] = static_cast<unsigned char>(255 - source[0]);
        }
        used_ += 4 * n;
        count -= n;
    }
    return true;
}

bool Bmp32Encoder::Encode(const RunState& run, const Frame& frame, ByteSink& sink, std::string& reason) {
    const FramePlacement& place = frame.place;
    uint32_t fileBytes = 0;
    if (!BmpFileBytes(
            place, kHeaderSize, [](uint32_t width) { return uint64_t{4} * width; }, fileBytes, reason))
        return false;
    const auto height = static_cast<uint32_t>(place.height);

    unsigned char* header = chunk_.get();
    // This zeroes the whole header, so the fields below must be set after it.
    PutBmpHeaders(header, kHeaderSize, kInfoSize, fileBytes, place, 32, kBmpBitFields);
    PutLe32(header + kBmpMasksAt, 0x00FF0000);       // red
    PutLe32(header + kBmpMasksAt + 4, 0x0000FF00);   // green
    PutLe32(header + kBmpMasksAt + 8, 0x000000FF);   // blue
    PutLe32(header + kBmpMasksAt + 12, 0xFF000000);  // alpha
    // Counted from the file's start: 70 is byte 56 of the information header.
    PutLe32(header + 70, kSrgb);
    PutLe32(header + 122, kIntentImages);
    // Also drops bytes left behind by an earlier frame that failed midway.
    used_ = kHeaderSize;

    const FrameRows rows(run, frame);
    const auto put = [&](const unsigned char* pixels, size_t count, bool fromSheet, int32_t x, int32_t y) {
        return Put(run, pixels, fromSheet, x, y, count, sink);
    };
    // row is signed so that it can reach -1 and end the loop.
    for (int64_t row = int64_t{height} - 1; row >= 0; --row)
        if (!rows.Row(row, put)) return false;
    const size_t used = used_;
    used_ = 0;
    return sink.Write(chunk_.get(), used);
}
