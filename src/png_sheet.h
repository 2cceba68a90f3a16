// The PNG reader.
#pragma once

#include <string>

#include "run_state.h"

// Reads the open sheet, which begins with the PNG signature, into Bitmap
// (see run_state.h for the pixel layout) and sets run.SheetKind to Png and
// run.SheetAlpha. Returns "" or the reason it cannot be used, with its
// numbers; the caller prints the refusal line around it.
std::string ReadPngSheet(RunState& run, int file);
