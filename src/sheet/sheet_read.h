// Pieces that the sheet readers share: reading the file, sizing Bitmap and
// making its pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/run_state.h"
#include "system/file_access.h"

// Reads up to n bytes at offset; returns how many were there, or -1 on a
// read error, with the system's reason.
int64_t ReadSheetPrefix(const ReadOnlyFile& file, void* into, size_t n, int64_t offset, std::string& reason);

// Reads exactly n bytes at offset, for the part of the sheet (its "palette",
// its "pixel rows", ...) that ends at byte partEnd. Returns "" or the
// reason: a read error, or the file ending before the part does although
// its size said otherwise (one of the system's own files, or a file that
// shrinks while it is read), with where it ends.
std::string ReadSheetPart(const ReadOnlyFile& file, void* into, size_t n, int64_t offset, const char* part,
                          int64_t partEnd);

// The reason for a file that ends at byte end, before its part that needs
// partEnd bytes: "the file ends at byte 60; its pixel rows need 78". A file
// found shorter while it is read gets the same line as one that was short
// from the start.
std::string FileEndsLine(const char* part, int64_t end, int64_t partEnd);

// Whether 4 x width x rows + 1 fits a signed 32-bit value: the size of Bitmap
// with the 0 byte behind it (kListByteLimit, list_layout.h).
bool PixelBytesFit(int64_t width, int64_t rows);

// The reason for a sheet that fails PixelBytesFit, with its width and rows.
std::string TooManyPixels(int64_t width, int64_t rows);

// The reason for a sheet of width x rows pixels, more than the budget
// (RunState::PixelBudget) allows; "" when it is within it.
std::string OverBudget(int64_t width, int64_t rows, int64_t budget);

// Whether the list of sprite runs of a sheet without a single sprite fits a
// signed 32-bit size: a 4-byte row end per row, the 4-byte list end and the
// 0 byte behind them. A sheet of one column can pass PixelBytesFit and fail
// this.
bool RunListFits(int64_t rows);

// The reason for a sheet that fails RunListFits, with its rows.
std::string TooManyRows(int64_t rows);

// Sizes Bitmap for width x rows pixels, asks for large pages and sets
// BitmapLine, BitmapSize and BitmapLoc (0). The size must have been checked
// with PixelBytesFit.
void PrepareBitmap(RunState& run, int32_t width, int32_t rows);

// A reason with its numbers.
template <typename... Values>
std::string Format(const char* format, Values... values) {
    char text[320];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// The 4 bytes of a Bitmap pixel as a word in memory order: 255 - alpha,
// blue, green, red; a fully transparent pixel is FF 00 00 00 whatever colour
// it hides.
inline uint32_t BitmapPixel(uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha = 255) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(255 - alpha), alpha == 0 ? uint8_t{0} : blue,
                                    alpha == 0 ? uint8_t{0} : green, alpha == 0 ? uint8_t{0} : red};
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

inline uint32_t Le32(const unsigned char* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
