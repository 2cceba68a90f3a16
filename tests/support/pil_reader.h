// The independent reader the decoders are checked against: PIL, run by
// Debian's python3 (tools/setup.sh installs python3-pil).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PilImage {
    int32_t width = 0;
    int32_t height = 0;
    std::string rgba;       // width * height * 4 bytes, top row first
    std::string refusal;    // set when PIL could not read the file
};

// Decodes every file with PIL, in one run of python.
std::vector<PilImage> PilDecode(const std::vector<std::string>& paths);
