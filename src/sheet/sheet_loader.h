// Choosing and loading the sprite sheet through the reader of its format,
// from the list of readers (sheet_readers.cpp): a BMP of any kind in use
// (bmp_reader.h) or a PNG (png_reader.h).
#pragma once

#include <cstdint>
#include <string>

#include "core/run_state.h"
#include "sheet/bmp_reader.h"
#include "system/file_access.h"

// Reads the open sheet into Bitmap with the first reader of the list that
// its first bytes call for, never its name: "BM" a BMP, the PNG signature a
// PNG. What is not a regular file goes to the reader that says what it is
// (the BMP reader). Returns "" or the refusal: the text of the error line
// after " Error: ".
std::string ReadSheet(RunState& run, const ReadOnlyFile& file);

// The name of the frame format that the sheet at path gives, by the reader
// its first bytes call for; "" when it cannot be opened or no reader takes
// it (it is then refused, and gives no frames).
std::string_view SheetFrameFormat(const std::string& path);
