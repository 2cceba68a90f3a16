// The RLE8 and RLE4 pixel data of a BMP.
#pragma once

#include <string>

#include "core/progress.h"
#include "core/run_state.h"
#include "sheet/bmp_reader.h"

// Decodes the codes from the header's data offset into a Bitmap that
// PrepareBitmap has sized, and sets run.SheetAlpha when the codes leave any
// pixel unset (those are transparent). Returns "" or the reason, with the
// byte offset of the code at fault.
std::string LoadRleSheet(RunState& run, const ReadOnlyFile& file, const SheetHeader& header, StageProgress& progress);
