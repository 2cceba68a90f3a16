#include "platform/open_file_request.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/line_input.h"
#include "platform/prompt_area.h"
#include "platform/script_line.h"
#include "platform/terminal.h"

namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HasExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
}

// Why an entry cannot be taken, or "" when it can. `path` gets the default
// extension when the name has none and only the extended file exists.
std::string Refusal(const OpenFileRequest& ofn, std::string& path) {
    if (ofn.DefExt != nullptr && !HasExtension(path) && !Exists(path)) {
        const std::string withExt = path + "." + ofn.DefExt;
        if (Exists(withExt)) path = withExt;
    }
    if ((ofn.Flags & kOfnFileMustExist) == 0) return "";
    if (!Exists(path)) return "File not found; check the name.";
    if (IsFolder(path)) return "This is a folder; choose a file in it.";
    return "";
}

}  // namespace

void GetOpenFileName(OpenFileRequest& ofn) {
    std::string& file = *ofn.File;
    file.clear();
    if (!InputIsTerminal()) {
        if (auto line = ReadScriptLine()) file = *line;
        return;
    }
    PromptArea request;  // erased when the request closes
    request.Line(std::string("   == ") + ofn.Title + " ==");
    request.Line(std::string("   Files of type: ") + (ofn.Filter != nullptr ? ofn.Filter : ""));
    if (LineEditing()) request.Hint("   Tab completes, Enter opens, an empty name cancels.");
    std::string refusal, entered;
    for (;;) {
        PromptArea field;  // the last refusal and the name, drawn again for each try
        if (!refusal.empty()) field.Line("   " + refusal);
        auto entry = EditLine("   File name: ", LineEditing() ? entered : "", Completion::SheetNames);
        if (!entry || entry->empty()) return;  // cancel
        std::string path = *entry;
        refusal = Refusal(ofn, path);
        if (refusal.empty()) {
            file = path;
            return;
        }
        entered = *entry;
    }
}
