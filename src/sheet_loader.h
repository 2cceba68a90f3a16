// Choosing and loading the sprite sheet.
//
// The sheet must be an uncompressed 24-bit BMP with an information header of
// 40 bytes or more (the 108- and 124-byte headers that image editors write
// are fine), bottom-up or top-down. The header is checked once, here, before
// anything is allocated; the stages after the loader trust Bitmap.
#pragma once

#include <cstdint>
#include <string>

#include "file_access.h"
#include "run_state.h"

// The open-file request: our own record, honoured by GetOpenFileName
// (platform/open_file_request.h).
struct OpenFileRequest {
    const char* Title = nullptr;
    const char* Filter = nullptr;  // pairs of name and pattern, each ended by 0, the list by a second 0
    const char* DefExt = nullptr;  // added to a name without extension when that file exists
    uint32_t Flags = 0;
    std::string* File = nullptr;   // the chosen path; left empty on cancel
};

constexpr uint32_t kOfnOverwritePrompt = 0x2;
constexpr uint32_t kOfnHideReadOnly = 0x4;
constexpr uint32_t kOfnNoChangeDir = 0x8;
constexpr uint32_t kOfnFileMustExist = 0x1000;
constexpr uint32_t kOfnExplorer = 0x80000;
constexpr uint32_t kOfnNoDereferenceLinks = 0x100000;

// The filter list of the sheet request.
inline constexpr char kSheetFilter[] = "24-Bit Bitmap (*.bmp)\0*.bmp\0All Files (*.*)\0*.*\0";

// Empties FileName and fills the request for choosing a sheet.
void SetOFN(OpenFileRequest& ofn, std::string& FileName, const char* title, const char* filter, const char* defExt);

// What the header says, once it has been checked.
struct SheetHeader {
    int64_t fileSize = 0;
    uint32_t dataOffset = 0;
    uint32_t infoSize = 0;
    int32_t width = 0;
    int32_t height = 0;   // as stored: negative for a top-down sheet
    int32_t rows = 0;     // |height|
    int32_t padding = 0;  // bytes after each row in the file
    int32_t rowSize = 0;  // bytes of one row in the file
};

// Reads and checks the header of the open sheet (ReadOnlyFile::Open opens
// it). Returns "" when the sheet can be loaded, otherwise the reason it
// cannot, with the numbers.
std::string GetBitmapInfo(const ReadOnlyFile& file, SheetHeader& header);

// Fills Bitmap (top row first, 4 bytes a pixel) from a checked sheet.
// Returns "" or the reason the pixel rows could not be read.
std::string LoadSheet(RunState& run, const ReadOnlyFile& file, const SheetHeader& header);
