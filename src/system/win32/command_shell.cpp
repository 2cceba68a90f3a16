// The patterns of the sheet arguments, expanded as the shells of Windows
// leave it to the program, through FindFirstFileExW.
#include <windows.h>

#include <algorithm>

#include "system/command_shell.h"

namespace {

// Arguments and paths are text in the active code page, as for the
// program's file calls (UTF-8 through its manifest).
std::wstring Wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string Narrow(const std::wstring& wide) {
    const int length =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr, nullptr);
    return text;
}

// The order of dir on NTFS: without regard to case, then by case.
bool ComesFirst(const std::wstring& a, const std::wstring& b) {
    const int order = CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE);
    return order != CSTR_EQUAL ? order == CSTR_LESS_THAN : a < b;
}

constexpr DWORD kLeftOut = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

}  // namespace

bool AddSheetsNamedBy(const std::string& argument, std::vector<std::string>& sheets) {
    if (argument.find_first_of("*?") == std::string::npos) {
        sheets.push_back(argument);
        return true;
    }
    // The folder as written: up to the last separator, or a drive's colon.
    const size_t folderEnd = argument.find_last_of("/\\:");
    const std::string folder = folderEnd == std::string::npos ? "" : argument.substr(0, folderEnd + 1);
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        FindFirstFileExW(Wide(argument).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if ((found.dwFileAttributes & kLeftOut) == 0) names.emplace_back(found.cFileName);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    std::sort(names.begin(), names.end(), ComesFirst);
    for (const std::wstring& name : names) sheets.push_back(folder + Narrow(name));
    return !names.empty();
}
