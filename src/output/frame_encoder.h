// Frame encoders: the bytes of one frame's file, in one format each.
//
// The frame loop (frame_writer.cpp) reads the boxes, checks that each lies
// inside the sheet, names the file, writes it whole or not at all through a
// ReplacingFile and prints the transcript. An encoder only turns one box of
// Bitmap into the bytes of a file; it never opens, names or removes a file.
//
// A new format is a class derived from FrameEncoder in a file of its own
// (png_encoder.cpp, ...) and a case in MakeFrameEncoder (frame_encoders.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "file_access.h"
#include "run_state.h"

// A box of the sheet, all four edges inclusive. The frame loop has checked
// that it lies inside the sheet.
struct FrameBox {
    int32_t xStart, xEnd, yStart, yEnd;
};

class FrameEncoder {
public:
    virtual ~FrameEncoder() = default;

    // The frame files' extension, dot included: ".bmp".
    virtual std::string_view Extension() const = 0;

    // Writes the whole file of the frame that box cuts from run.Bitmap to
    // sink. Returns false when it cannot: reason then says why, or is left
    // empty when a sink Write failed (the sink knows why). One encoder
    // writes all the frames of a run in turn, so it may keep buffers.
    virtual bool Encode(const RunState& run, const FrameBox& box, ByteSink& sink, std::string& reason) = 0;
};

// The encoder for the run's frames: the kind of file the sheet came in.
std::unique_ptr<FrameEncoder> MakeFrameEncoder(const RunState& run);

// 24-bit BMP: 14-byte file header, 40-byte information header, rows from the
// box's bottom row up, 3 bytes a pixel as they stood in the sheet, each row
// padded with zeros to a multiple of 4.
class Bmp24Encoder final : public FrameEncoder {
public:
    Bmp24Encoder();
    std::string_view Extension() const override { return ".bmp"; }
    bool Encode(const RunState& run, const FrameBox& box, ByteSink& sink, std::string& reason) override;

private:
    std::unique_ptr<unsigned char[]> chunk_;  // the bytes gathered before each write
};
