// Choosing and loading the sprite sheet: a BMP of any kind in use
// (bmp_reader.h) or a PNG (png_sheet.h).
#pragma once

#include <cstdint>
#include <string>

#include "bmp_reader.h"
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

// Opens the sheet for reading only; never blocks on a FIFO or a device.
// Returns the descriptor, or -1 when the file cannot be opened.
int OpenSheet(const std::string& path);

// Reads the open sheet into Bitmap with the reader its first bytes call
// for, never its name: "BM" a BMP, the PNG signature a PNG. Returns "" or
// the refusal: the text of the error line after " Error: ".
std::string ReadSheet(RunState& run, int file);
