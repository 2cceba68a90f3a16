// Choosing and loading the sprite sheet: a BMP of any kind in use
// (bmp_reader.h) or a PNG (png_reader.h).
#pragma once

#include <cstdint>
#include <string>

#include "core/run_state.h"
#include "sheet/bmp_reader.h"
#include "system/file_access.h"

// Reads the open sheet into Bitmap with the reader its first bytes call
// for, never its name: "BM" a BMP, the PNG signature a PNG. Returns "" or
// the refusal: the text of the error line after " Error: ".
std::string ReadSheet(RunState& run, const ReadOnlyFile& file);
