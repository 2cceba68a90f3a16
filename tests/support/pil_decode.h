// PIL as the independent reader of PNG files in the tests
// (tests/support/pil_rgba.py).
#pragma once

#include <cstdint>
#include <string>

struct DecodedPng {
    uint32_t width = 0, height = 0;
    std::string rgba;  // 4 bytes a pixel (red, green, blue, alpha), top row first
};

// The file's pixels as PIL reads them: 16-bit samples by their high byte,
// tRNS applied. Width and height stay 0 when PIL cannot read the file.
DecodedPng DecodeWithPil(const std::string& path);
