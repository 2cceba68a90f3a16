// The seam between the sheet loader and its readers: an entry for each file
// format, defined in the reader's own file, and the list of them
// (sheet_readers.cpp), which the loader walks.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/run_state.h"
#include "system/file_access.h"

// How many of a sheet's first bytes the loader reads for IsMine: enough for
// the longest signature, a PNG's 8 bytes.
inline constexpr size_t kSheetHeadBytes = 8;

struct SheetReader {
    // The format as the refusal of a file that no reader takes names it:
    // "BMP".
    std::string_view name;
    // Whether a regular file that begins with these bytes is of this
    // format: head holds its first size bytes, kSheetHeadBytes or fewer when
    // the file is shorter.
    bool (*IsMine)(const unsigned char* head, size_t size) = nullptr;
    // Reads the open sheet into Bitmap and sets the run's SheetKind (the
    // name of the frame format its sheets give, output/frame_encoders.cpp),
    // SheetAlpha and hidden colours. Returns "" or the whole refusal: the
    // text of the error line after " Error: ".
    std::string (*Read)(RunState& run, const ReadOnlyFile& file) = nullptr;
    // Whether the reader also gets what is not a regular file (a folder, a
    // device, a file whose kind cannot be told), to say what it is. One
    // reader of the list has it.
    bool takesOtherFiles = false;
    // The name of the frame format that Read sets run.SheetKind to.
    std::string_view frameFormat;
};

// The readers, in the order the loader asks them.
std::span<const SheetReader* const> SheetReaders();
