// Reading a PNG sprite sheet into Bitmap, through libspng.
//
// Every colour type and bit depth, interlaced or not, is read as 8-bit red,
// green, blue and alpha: 16-bit samples by their high byte, tRNS applied,
// gamma and colour-profile chunks ignored (colours as stored). Of an animated
// PNG the default image is read. A pixel goes into Bitmap as 255 - alpha,
// blue, green, red, except that every fully transparent pixel is FF 00 00 00,
// so that all of them are one colour to the detection; the colour each one
// hid is kept in the run's hidden-colour plane (hidden_colours.h).
#pragma once

#include <string>

#include "core/run_state.h"
#include "sheet/sheet_reader.h"
#include "system/file_access.h"

// The PNG reader's entry in the list of sheet readers: a file that begins
// with the 8-byte PNG signature, read through ReadPngSheet.
extern const SheetReader kPngSheetReader;

// Reads the PNG sheet open as `file` into Bitmap and sets the run's
// alpha and hidden-colour fields. Returns "" or the reason the sheet cannot
// be used, with its numbers.
std::string ReadPngSheet(RunState& run, const ReadOnlyFile& file);

// ReadPngSheet without the fast decode (png_fast_decode.h): every sheet
// through libspng alone. The tests and the fuzzer hold the fast decode to it.
std::string ReadPngSheetThroughLibspng(RunState& run, const ReadOnlyFile& file);
