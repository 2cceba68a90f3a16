// Choosing and loading the sprite sheet: a BMP of any kind in use
// (bmp_reader.h) or a PNG (png_reader.h).
#pragma once

#include <cstdint>
#include <string>

#include "bmp_reader.h"
#include "run_state.h"

// Opens the sheet for reading only; never blocks on a FIFO or a device.
// Returns the descriptor, or -1 when the file cannot be opened.
int OpenSheet(const std::string& path);

// Reads the open sheet into Bitmap with the reader its first bytes call
// for, never its name: "BM" a BMP, the PNG signature a PNG. Returns "" or
// the refusal: the text of the error line after " Error: ".
std::string ReadSheet(RunState& run, int file);
