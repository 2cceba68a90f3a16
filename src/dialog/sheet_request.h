// The request for the sprite sheet, as the run asks for it.
#pragma once

#include <string>

#include "platform/open_file_request.h"

// The filter list of the sheet request.
inline constexpr char kSheetFilter[] = "Sprite sheets (*.bmp, *.png)\0*.bmp;*.png\0All Files (*.*)\0*.*\0";

// Empties FileName and fills the request for choosing a sheet.
void SetOFN(OpenFileRequest& ofn, std::string& FileName, const char* title, const char* filter, const char* defExt);
