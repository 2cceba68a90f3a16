#include "platform/open_file_request.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/line_input.h"
#include "platform/posix/prompt_area.h"
#include "platform/posix/terminal.h"
#include "platform/script_line.h"

namespace {

// What stat says about a name: it exists, it is a folder, or why it cannot
// be looked at.
struct Lookup {
    bool exists = false;
    bool folder = false;
    int error = 0;
};

Lookup LookUp(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {false, false, errno};
    return {true, S_ISDIR(st.st_mode), 0};
}

bool HasExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
}

// "~" and "~user" at the start of a name, as the shell and Tab write them out.
std::string ExpandTilde(const std::string& path) {
    if (path.empty() || path[0] != '~') return path;
    const size_t slash = path.find('/');
    const std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const char* home = nullptr;
    if (user.empty()) {
        home = std::getenv("HOME");
        if (home == nullptr || *home == '\0') {
            const passwd* entry = getpwuid(getuid());
            home = entry != nullptr ? entry->pw_dir : nullptr;
        }
    } else {
        const passwd* entry = getpwnam(user.c_str());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    if (home == nullptr) return path;
    return std::string(home) + (slash == std::string::npos ? "" : path.substr(slash));
}

std::string InCase(std::string text, int (*change)(int)) {
    for (char& c : text) c = static_cast<char>(change(static_cast<unsigned char>(c)));
    return text;
}

// A name without an extension that does not exist gets the default
// extension when that file exists, in the case given or in either case, as
// on a file system that ignores case.
void AddDefaultExtension(const OpenFileRequest& ofn, std::string& path) {
    if (ofn.DefExt == nullptr || *ofn.DefExt == '\0' || HasExtension(path) || LookUp(path).exists) return;
    for (const std::string& ext :
         {std::string(ofn.DefExt), InCase(ofn.DefExt, std::tolower), InCase(ofn.DefExt, std::toupper)}) {
        const std::string withExt = path + "." + ext;
        if (LookUp(withExt).exists) {
            path = withExt;
            return;
        }
    }
}

// Why an entry cannot be taken, or "" when it can.
std::string Refusal(const OpenFileRequest& ofn, const std::string& path) {
    if ((ofn.Flags & kOfnFileMustExist) == 0) return "";
    const Lookup found = LookUp(path);
    if (found.error == ENAMETOOLONG) return "The name is too long.";
    if (!found.exists) return "File not found; check the name.";
    if (found.folder) return "This is a folder; choose a file in it.";
    return "";
}

}  // namespace

std::vector<std::string> FirstFilterPatterns(const OpenFileRequest& ofn) {
    std::vector<std::string> patterns;
    if (ofn.Filter == nullptr || *ofn.Filter == '\0') {
        if (ofn.DefExt != nullptr && *ofn.DefExt != '\0') patterns.push_back(std::string("*.") + ofn.DefExt);
        return patterns;
    }
    const char* list = ofn.Filter + std::char_traits<char>::length(ofn.Filter) + 1;
    std::string pattern;
    for (const char* c = list;; ++c) {
        if (*c == ';' || *c == '\0') {
            if (!pattern.empty()) patterns.push_back(pattern);
            pattern.clear();
            if (*c == '\0') break;
        } else if (*c != ' ') {
            pattern.push_back(*c);
        }
    }
    return patterns;
}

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
    LineOptions field;
    field.fileNames = true;
    field.patterns = FirstFilterPatterns(ofn);
    std::string refusal;
    for (;;) {
        PromptArea area;  // the last refusal and the name, drawn again for each try
        if (!refusal.empty()) area.Line("   " + refusal);
        auto entry = EditLine("   File name: ", field);
        if (!entry || entry->empty()) return;  // cancel
        std::string path = ExpandTilde(*entry);
        AddDefaultExtension(ofn, path);
        refusal = Refusal(ofn, path);
        if (refusal.empty()) {
            file = path;
            return;
        }
        if (LineEditing()) field.initial = *entry;
    }
}
