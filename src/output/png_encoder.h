// PNG frames, for PNG sheets: 8-bit RGB, or RGBA when the sheet has
// transparency, every pixel with its colour and alpha as read (a fully
// transparent pixel with the colour it hid; the pixels around the box of a
// padded frame like the sheet's background).
// Deflated at a low level with one cheap filter (png_frame_settings.h):
// frames are working files, written fast.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "output/frame_encoder.h"

class PngEncoder final : public FrameEncoder {
public:
    std::string_view Extension() const override { return ".png"; }
    bool Encode(const RunState& run, const Frame& frame, ByteSink& sink, std::string& reason) override;

private:
    std::vector<unsigned char> row_;  // one row of the frame as the file stores it
};
