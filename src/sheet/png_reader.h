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

#include <cstddef>
#include <string>

#include "core/run_state.h"
#include "system/file_access.h"

// Whether the first bytes of a file are the PNG signature (8 bytes).
bool HasPngSignature(const unsigned char* head, size_t size);

// Reads the PNG sheet open as `file` into Bitmap and sets the run's
// alpha and hidden-colour fields. Returns "" or the reason the sheet cannot
// be used, with its numbers.
std::string ReadPngSheet(RunState& run, const ReadOnlyFile& file);
