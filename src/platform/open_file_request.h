// Our open-file request at a terminal, in place of a file dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The open-file request: what to ask for and where the answer goes.
struct OpenFileRequest {
    const char* Title = nullptr;
    const char* Filter = nullptr;  // pairs of name and pattern, each ended by 0, the list by a second 0
    const char* DefExt = nullptr;  // added to a name without extension when that file exists
    uint32_t Flags = 0;
    std::string* File = nullptr;  // the chosen path; left empty on cancel
};

constexpr uint32_t kOfnOverwritePrompt = 0x2;
constexpr uint32_t kOfnHideReadOnly = 0x4;
constexpr uint32_t kOfnNoChangeDir = 0x8;
constexpr uint32_t kOfnFileMustExist = 0x1000;
constexpr uint32_t kOfnExplorer = 0x80000;
constexpr uint32_t kOfnNoDereferenceLinks = 0x100000;

// The patterns of the first filter ("*.bmp;*.png" gives "*.bmp" and
// "*.png"), or "*." and the default extension when there is no filter.
std::vector<std::string> FirstFilterPatterns(const OpenFileRequest& ofn);

// Fills *ofn.File with the chosen path, or leaves it empty on cancel.
//
// At a terminal: shows the title and the first filter below the console's
// last line, reads a name with line editing and file-name completion (Tab
// offers folders and the files of the first filter), expands a leading "~"
// or "~user", adds the default extension (in the case given, lower or upper
// case) to a name without one when that file exists, and refuses a name that
// does not exist or is too long (kOfnFileMustExist) with a short message and
// asks again. An empty entry or end of input cancels. When the request closes its rows are taken
// away, so the console goes on where it stood. From a script: the first line
// of standard input is the path, as it stands; an empty line or end of input
// cancels.
void GetOpenFileName(OpenFileRequest& ofn);
