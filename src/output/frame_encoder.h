// Frame encoders: the bytes of one frame's file, in one format each. The
// frame loop (frame_writer.cpp) checks the box, gives each frame a sink and
// prints the transcript; an encoder only turns a box of Bitmap into bytes.
#pragma once

#include <cstdint>
#include <string>

#include "file_access.h"
#include "run_state.h"

// A box of the sheet, all four edges inclusive, checked to lie inside it.
struct FrameBox {
    int32_t xStart, xEnd, yStart, yEnd;
};

class FrameEncoder {
public:
    virtual ~FrameEncoder() = default;
    // Writes the whole file of the frame that box cuts from run.Bitmap to
    // sink. False when it cannot: reason says why, or is left empty when the
    // sink failed (the sink knows why).
    virtual bool Encode(const RunState& run, const FrameBox& box, ByteSink& sink, std::string& reason) = 0;
};

// 24-bit BMP: 14-byte file header, 40-byte information header, rows from the
// box's bottom row up, 3 bytes a pixel as they stood in the sheet, each row
// padded with zeros to a multiple of 4.
class Bmp24Encoder final : public FrameEncoder {
public:
    Bmp24Encoder();
    bool Encode(const RunState& run, const FrameBox& box, ByteSink& sink, std::string& reason) override;

private:
    std::unique_ptr<unsigned char[]> chunk_;  // the bytes gathered before each write
};
