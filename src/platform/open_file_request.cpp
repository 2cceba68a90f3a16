#include "platform/open_file_request.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/line_input.h"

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

}  // namespace

void GetOpenFileName(OpenFileRequest& ofn) {
    std::string& file = *ofn.File;
    file.clear();
    if (!InputIsTerminal()) {
        if (auto line = ReadScriptLine()) file = *line;
        return;
    }
    std::fprintf(stderr, "\n %s\n [%s]\n", ofn.Title, ofn.Filter);
    for (;;) {
        auto entry = EditLine(" File name: ", "", Completion::FileNames);
        if (!entry || entry->empty()) return;  // cancel
        std::string path = *entry;
        if (ofn.DefExt != nullptr && !HasExtension(path) && !Exists(path)) {
            const std::string withExt = path + "." + ofn.DefExt;
            if (Exists(withExt)) path = withExt;
        }
        if ((ofn.Flags & kOfnFileMustExist) != 0 && (!Exists(path) || IsFolder(path))) {
            std::fprintf(stderr, " %s: %s\n", path.c_str(), Exists(path) ? "this is a folder; choose a file" : "file not found; check the name");
            continue;
        }
        file = path;
        return;
    }
}
