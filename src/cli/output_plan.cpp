#include "cli/output_plan.h"

#include <map>
#include <set>
#include <string_view>

#include "system/file_access.h"

namespace {

bool IsSeparator(char c) { return std::string_view(kPathSeparators).find(c) != std::string_view::npos; }

// Puts the sheet's name where FILE holds {name}.
std::string NamedFile(const std::string& pattern, const std::string& name) {
    std::string file = pattern;
    for (size_t at = file.find("{name}"); at != std::string::npos; at = file.find("{name}", at + name.size())) {
        file.replace(at, 6, name);
    }
    return file;
}

// The path as a key that two spellings of one file share: without "./"
// pieces, repeated and trailing slashes, and where names are matched
// without regard to case (Windows, macOS), in lower case.
std::string PathKey(const std::string& path) {
    const bool absolute = !path.empty() && IsSeparator(path[0]);
    std::string key;
    size_t at = 0;
    while (at < path.size()) {
        size_t end = path.find_first_of(kPathSeparators, at);
        if (end == std::string::npos) end = path.size();
        const std::string_view piece = std::string_view(path).substr(at, end - at);
        if (!piece.empty() && piece != ".") {
            if (!key.empty() || absolute) key.push_back('/');
            key.append(piece);
        }
        at = end + 1;
    }
    if (key.empty()) key.push_back(absolute ? '/' : '.');
    if (kNamesIgnoreCase) {
        for (char& c : key) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return key;
}

}  // namespace

std::string SheetFileName(const std::string& path) {
    std::string name = path;
    while (name.size() > 1 && IsSeparator(name.back())) name.pop_back();
    const size_t slash = name.find_last_of(kPathSeparators);
    if (slash != std::string::npos && name.size() > 1) name.erase(0, slash + 1);
    return name;
}

std::string SheetStem(const std::string& path) {
    std::string name = SheetFileName(path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

std::string PlanSheets(const CommandLine& options, std::vector<SheetJob>& jobs) {
    jobs.clear();
    const bool several = options.sheets.size() > 1;
    const std::string folder = options.output.empty() ? "./Frames" : options.output;
    for (const std::string& file : {options.atlas, options.preview}) {
        if (several && !file.empty() && file.find("{name}") == std::string::npos) {
            return "with several sheets, the file name \"" + file + "\" needs {name} so that each sheet has its own";
        }
    }
    std::set<std::string> inputs;
    for (const std::string& sheet : options.sheets) inputs.insert(PathKey(sheet));
    // Every path written, with the sheet that writes it.
    std::map<std::string, std::string> taken;
    auto claim = [&](const std::string& path, const std::string& sheet) -> std::string {
        if (inputs.contains(PathKey(path))) return "\"" + path + "\" would be written over a sheet";
        const auto [at, fresh] = taken.emplace(PathKey(path), sheet);
        if (fresh) return "";
        return "\"" + at->second + "\" and \"" + sheet + "\" would both write \"" + path + "\"";
    };
    for (const std::string& sheet : options.sheets) {
        SheetJob job;
        job.sheet = sheet;
        const std::string name = SheetStem(sheet);
        if (several && (name.empty() || name == "." || name == "..")) {
            return "\"" + sheet + "\" has no file name to name its own folder after";
        }
        if (!options.noFrames) job.frameFolder = several ? folder + "/" + name : folder;
        if (!options.atlas.empty()) job.atlas = NamedFile(options.atlas, name);
        if (!options.preview.empty()) job.preview = NamedFile(options.preview, name);
        for (const std::string* path : {&job.frameFolder, &job.atlas, &job.preview}) {
            if (path->empty()) continue;
            if (std::string error = claim(*path, sheet); !error.empty()) return error;
        }
        jobs.push_back(job);
    }
    return "";
}
