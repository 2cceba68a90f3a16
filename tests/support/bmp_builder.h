// Builds BMP files in memory for the tests: a grid of colours, written the
// way image editors write 24-bit sheets, with knobs to break the header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    uint8_t b = 0, g = 0, r = 0;
    bool operator==(const Rgb&) const = default;
};

// A sheet of pixels, top row first.
struct Sheet {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<Rgb> pixels;  // width * height, row y at y * width

    Sheet() = default;
    Sheet(int32_t w, int32_t h, Rgb fill = {});
    Rgb& at(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
    const Rgb& at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Fills the inclusive rectangle with a colour.
    void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Rgb colour);
};

struct BmpOptions {
    uint32_t infoHeaderSize = 40;  // 40, 108 or 124
    bool topDown = false;          // negative height, top row stored first
    uint32_t gapAfterHeaders = 0;  // extra bytes between the headers and the pixels
};

// The file bytes of a 24-bit BMP holding the sheet.
std::string EncodeBmp(const Sheet& sheet, const BmpOptions& options = {});

// The frame file that the writer makes of a box of the sheet (inclusive
// corners): the box cut out as a 24-bit bottom-up BMP with zero resolution
// fields.
std::string FrameBmp(const Sheet& sheet, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Little-endian field access for breaking headers in tests.
void PutLe32(std::string& bytes, size_t offset, uint32_t value);
void PutLe16(std::string& bytes, size_t offset, uint16_t value);
uint32_t GetLe32(const std::string& bytes, size_t offset);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
