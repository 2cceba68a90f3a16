// Choosing and loading the sprite sheet.
//
// The sheet must be an uncompressed 24-bit BMP with an information header of
// 40 bytes or more (the 108- and 124-byte headers that image editors write
// are fine), bottom-up or top-down. The header is checked once, here, before
// anything is allocated; the stages after the loader trust Bitmap.
#pragma once

#include <cstdint>
#include <string>

#include "file_access.h"
#include "run_state.h"

// What the header says, once it has been checked.
struct SheetHeader {
    int64_t fileSize = 0;
    uint32_t dataOffset = 0;
    uint32_t infoSize = 0;
    int32_t width = 0;
    int32_t height = 0;   // as stored: negative for a top-down sheet
    int32_t rows = 0;     // |height|
    int32_t padding = 0;  // bytes after each row in the file
    int32_t rowSize = 0;  // bytes of one row in the file
};

// Reads and checks the header of the open sheet (ReadOnlyFile::Open opens
// it). Returns "" when the sheet can be loaded, otherwise the reason it
// cannot, with the numbers.
std::string GetBitmapInfo(const ReadOnlyFile& file, SheetHeader& header);

// Fills Bitmap (top row first, 4 bytes a pixel) from a checked sheet.
// Returns "" or the reason the pixel rows could not be read.
std::string LoadSheet(RunState& run, const ReadOnlyFile& file, const SheetHeader& header);
