// The independent readers the decoders are checked against: PIL, run by
// Debian's python3, and ImageMagick where PIL cannot read a file or reads it
// wrongly (tools/setup.sh installs python3-pil and imagemagick).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ReferenceImage {
    int32_t width = 0;
    int32_t height = 0;
    std::string reader;   // "pil" or "imagemagick"
    std::string rgba;     // width * height * 4 bytes, top row first
    std::string refusal;  // set when no reader could read the file
};

// Decodes every file, in one run of python.
std::vector<ReferenceImage> ReferenceDecode(const std::vector<std::string>& paths);
