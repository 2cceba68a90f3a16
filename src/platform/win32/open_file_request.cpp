// The open-file request as the common open-file dialog.
#include <windows.h>

#include <commdlg.h>

#undef GetOpenFileName  // ours takes the request record

#include "platform/open_file_request.h"
#include "platform/script_line.h"
#include "platform/win32/console.h"

static_assert(kOfnOverwritePrompt == OFN_OVERWRITEPROMPT && kOfnHideReadOnly == OFN_HIDEREADONLY &&
              kOfnNoChangeDir == OFN_NOCHANGEDIR && kOfnFileMustExist == OFN_FILEMUSTEXIST &&
              kOfnExplorer == OFN_EXPLORER && kOfnNoDereferenceLinks == OFN_NODEREFERENCELINKS);

namespace {
// The dialog takes a path of up to MAX_PATH bytes, terminator included.
constexpr DWORD kMaxPath = 260;
}  // namespace

void GetOpenFileName(OpenFileRequest& ofn) {
    std::string& file = *ofn.File;
    file.clear();
    if (!InputIsConsole()) {
        if (auto line = ReadScriptLine()) file = *line;
        return;
    }
    char FileName[1024] = {};
    OPENFILENAMEA dialog{};
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;  // without the fields added in Windows 2000
    dialog.hwndOwner = nullptr;
    dialog.lpstrFilter = ofn.Filter;
    dialog.lpstrFile = FileName;
    dialog.nMaxFile = kMaxPath;
    dialog.lpstrTitle = ofn.Title;
    dialog.Flags = ofn.Flags;
    dialog.lpstrDefExt = ofn.DefExt;
    if (GetOpenFileNameA(&dialog)) file = FileName;
}
