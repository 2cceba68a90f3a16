// Builds PNG files in memory for the tests through libpng, in every colour
// type, bit depth and interlace, and takes them apart chunk by chunk so that
// a test can break one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    int colourType = 6;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    int bitDepth = 8;    // 1, 2, 4, 8 or 16, as the colour type allows
    bool interlaced = false;
    // Channel samples, row by row, each below 2^bitDepth; a palette image
    // has one sample (the index) per pixel.
    std::vector<uint16_t> samples;
    std::vector<std::array<uint8_t, 3>> palette;  // RGB entries
    std::vector<uint8_t> paletteAlpha;            // the tRNS of a palette image
    std::optional<std::array<uint16_t, 3>> key;   // the tRNS of grey ([0]) or RGB

    static int Channels(int colourType);
};

// A picture of random samples in the given form. A transparency key (grey or
// RGB) or palette alpha is added when withTransparency is set; the key is the
// first pixel's colour, so the top-left pixel is transparent.
PngImage RandomPng(uint64_t seed, int colourType, int bitDepth, bool interlaced, bool withTransparency,
                   uint32_t width = 23, uint32_t height = 17);

// The file bytes, through libpng at the given zlib level, with the rows'
// filters chosen among libpng's PNG_FILTER_* flags (-1: libpng's own
// choice).
std::string EncodePng(const PngImage& image, int zlibLevel = 6, int filters = -1);

struct PngChunk {
    std::string type;  // four letters
    std::string data;
};

// The chunks after the signature; throws on a file that does not split.
std::vector<PngChunk> SplitPng(const std::string& file);
// The signature and the chunks, each with its length and a correct CRC.
std::string JoinPng(const std::vector<PngChunk>& chunks);
// Offset of the first chunk of that type (its length field), or npos.
size_t FindChunk(const std::string& file, const std::string& type);

uint32_t GetBe32(const std::string& bytes, size_t offset);
void PutBe32(std::string& bytes, size_t offset, uint32_t value);
