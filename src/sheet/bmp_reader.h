// The BMP reader: every header form in use (the 12-byte OS/2 1.x core
// header, the 16- and 64-byte OS/2 2.x headers and the Windows headers of 40
// bytes and more), bottom-up and top-down rows, palettes of 1, 2, 4 and 8
// bits, 16 and 32 bits with or without bit-field masks, 24 bits, and RLE8 and
// RLE4 compression. The header, masks and palette are checked once, before
// anything is allocated; the stages after the loader trust Bitmap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/file_chunk.h"
#include "core/list_layout.h"
#include "core/run_state.h"
#include "sheet/sheet_reader.h"
#include "system/file_access.h"

// The BMP reader's entry in the list of sheet readers (bmp_reader.cpp). Its
// refusal says "24-bit bitmap" until the header gives another depth.
extern const SheetReader kBmpSheetReader;

// How the pixel data is coded.
enum class BmpCoding : uint8_t {
    Rgb24,    // 3 bytes a pixel: blue, green, red
    Indexed,  // 1, 2, 4 or 8 bits a pixel into the palette
    Masked,   // 16 or 32 bits a pixel, channels cut out by masks
    Rle8,
    Rle4,
};

// What the header says, once it has been checked.
struct SheetHeader {
    int64_t fileSize = 0;
    uint32_t dataOffset = 0;
    uint32_t infoSize = 0;
    uint16_t bitCount = 0;
    bool depthRead = false;    // whether the file reaches bitCount
    uint32_t compression = 0;  // as stored
    int32_t width = 0;
    int32_t height = 0;   // as stored: negative for a top-down sheet
    int32_t rows = 0;     // |height|
    int32_t padding = 0;  // bytes after each row in the file (uncompressed)
    int32_t rowSize = 0;  // bytes of one row in the file (uncompressed)
    BmpCoding coding = BmpCoding::Rgb24;

    // Masked: red, green, blue and alpha masks; alpha is 0 when the pixels
    // have none.
    std::array<uint32_t, 4> masks{};
    // Indexed and RLE: the palette entries as Bitmap pixels (opaque).
    uint32_t paletteSize = 0;
    std::array<uint32_t, 256> palette{};

    bool HasAlphaMask() const { return coding == BmpCoding::Masked && masks[3] != 0; }
};

// Reads and checks the headers, masks and palette of the open sheet.
// Returns "" when the sheet can be loaded, otherwise the reason it cannot,
// with the numbers: a sheet of more pixels than pixelBudget among them. When
// header.depthRead, header.bitCount is the sheet's depth even if it is
// refused.
std::string GetBitmapInfo(const ReadOnlyFile& file, SheetHeader& header, int64_t pixelBudget = kDefaultPixelBudget);

// Fills Bitmap (top row first, 4 bytes a pixel) from a checked sheet, and
// sets the sheet's format and alpha in run. Returns "" or the reason the
// pixels could not be read. An uncompressed sheet is read chunkBytes at a
// time; chunkBytes is only ever smaller in a test that makes every row come
// in pieces.
std::string LoadSheet(RunState& run, const ReadOnlyFile& file, const SheetHeader& header,
                      size_t chunkBytes = kFileChunkBytes);

// The reason for a pixel at (x, y), y counted from the top row, whose index
// lies past the sheet's palette of paletteSize colours: uncompressed rows
// and RLE codes refuse it alike.
std::string BadPaletteIndex(int32_t x, int32_t y, uint32_t index, uint32_t paletteSize);
