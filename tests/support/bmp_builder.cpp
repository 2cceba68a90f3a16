/*
 * Turns a grid of colours into the bytes of an uncompressed 24-bit BMP, and moves whole files to
 * and from disk. EncodeBmp sizes the string for the entire file first and then writes header
 * fields and pixels at their offsets. The PutLe helpers overwrite and do not grow the string, so
 * it must already reach past the field. FrameBmp crops a sheet, encodes the crop the same way and
 * then changes two fields. The file helpers throw when a stream reports failure.
 */
#include "support/bmp_builder.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

Sheet::Sheet(int32_t w, int32_t h, Rgb fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}

void Sheet::Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Rgb colour) {
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) at(x, y) = colour;
}

void PutLe32(std::string& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
}

void PutLe16(std::string& bytes, size_t offset, uint16_t value) {
    bytes[offset] = static_cast<char>(value);
    bytes[offset + 1] = static_cast<char>(value >> 8);
}

uint32_t GetLe32(const std::string& bytes, size_t offset) {
    uint32_t v = 0;
    // The cast keeps bytes from 0x80 up from being sign-extended over the bytes already gathered.
    // The loop starts at the highest byte, so 36 00 00 00 gives 54.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return v;
}

std::string EncodeBmp(const Sheet& sheet, const BmpOptions& options) {
    // Rows fill whole groups of four bytes, and width % 4 is exactly the padding needed, since 3w
    // + w is a multiple of four: width 3 gives 9 + 3 = 12, width 5 gives 15 + 1 = 16.
    const uint32_t rowSize = static_cast<uint32_t>(3 * sheet.width + sheet.width % 4);
    const uint32_t dataOffset = 14 + options.infoHeaderSize + options.gapAfterHeaders;
    const uint32_t fileSize = dataOffset + rowSize * static_cast<uint32_t>(sheet.height);
    std::string bytes(fileSize, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutLe32(bytes, 2, fileSize);
    PutLe32(bytes, 10, dataOffset);
    PutLe32(bytes, 14, options.infoHeaderSize);
    PutLe32(bytes, 18, static_cast<uint32_t>(sheet.width));
    PutLe32(bytes, 22, static_cast<uint32_t>(options.topDown ? -sheet.height : sheet.height));
    PutLe16(bytes, 26, 1);
    PutLe16(bytes, 28, 24);
    PutLe32(bytes, 34, rowSize * static_cast<uint32_t>(sheet.height));
    PutLe32(bytes, 38, 2835);
    PutLe32(bytes, 42, 2835);
    if (options.infoHeaderSize >= 108) PutLe32(bytes, 14 + 56, 0x73524742);  // 'sRGB'
    for (int32_t row = 0; row < sheet.height; ++row) {
        // Sheets hold the top row first, so a bottom-up file of height 2 stores y = 1 and then y =
        // 0.
        const int32_t y = options.topDown ? row : sheet.height - 1 - row;
        size_t at = dataOffset + static_cast<size_t>(row) * rowSize;
        for (int32_t x = 0; x < sheet.width; ++x) {
            const Rgb& p = sheet.at(x, y);
            bytes[at++] = static_cast<char>(p.b);
            bytes[at++] = static_cast<char>(p.g);
            bytes[at++] = static_cast<char>(p.r);
        }
    }
    return bytes;
}

std::string FrameBmp(const Sheet& sheet, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // The corners are inclusive, hence the + 1: columns 6 to 8 make a width of 3.
    Sheet crop(x1 - x0 + 1, y1 - y0 + 1);
    for (int32_t y = 0; y < crop.height; ++y)
        for (int32_t x = 0; x < crop.width; ++x) crop.at(x, y) = sheet.at(x0 + x, y0 + y);
    std::string bytes = EncodeBmp(crop);
    PutLe32(bytes, 38, 0);
    PutLe32(bytes, 42, 0);
    return bytes;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}
