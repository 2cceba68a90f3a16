// Choosing and loading the sprite sheet through the reader of its format,
// from the list of readers (sheet_readers.cpp): a BMP of any kind in use
// (bmp_reader.h) or a PNG (png_reader.h).
#pragma once

#include <cstdint>
#include <string>

#include "core/run_state.h"
#include "sheet/bmp_reader.h"
#include "system/file_access.h"

// The words of the refusal of a sheet that is no regular file.
enum class SheetRefusals {
    // The run with prompts: the BMP reader's line, as it has always been
    // ("the sprite sheet is not a usable 24-bit bitmap (it is a folder, not
    // a file)"), which its users' scripts may look for.
    Prompted,
    // The command line: what the sheet is, whatever the formats ("the sprite
    // sheet is a folder, not a file").
    CommandLine,
};

// Reads the open sheet into Bitmap with the first reader of the list that
// its first bytes call for, never its name: "BM" a BMP, the PNG signature a
// PNG. What is not a regular file goes to the reader that says what it is
// (the BMP reader), or on the command line is refused here. Returns "" or
// the refusal: the text of the error line after " Error: ".
std::string ReadSheet(RunState& run, const ReadOnlyFile& file, SheetRefusals words = SheetRefusals::Prompted);

// The name of the frame format that the sheet at path gives, by the reader
// its first bytes call for; "" when it cannot be opened or no reader takes
// it (it is then refused, and gives no frames).
std::string_view SheetFrameFormat(const std::string& path);
// The most bytes that a sheet read from standard input may hold (4 GiB); it
// is copied into a temporary file first (ReadOnlyFile::OpenStandardInput).
// Twice the 2 GiB of pixels that Bitmap holds: more than any sheet whose
// pixels a reader takes (a BMP at 32 bits a pixel is 2 GiB of rows, and a
// PNG is smaller than its pixels), so that only a stream that never ends is
// cut off, before it fills the disk.
inline constexpr int64_t kPipedSheetLimit = int64_t{1} << 32;
