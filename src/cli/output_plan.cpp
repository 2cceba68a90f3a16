#include "cli/output_plan.h"

#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "core/printable_name.h"
#include "output/frame_encoder.h"
#include "output/output.h"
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

// Whether name (without folder) is a frame's name with one of the extensions.
bool IsFrameName(const std::string& name, const std::vector<std::string>& extensions) {
    int32_t number = 0;
    for (const std::string& extension : extensions)
        if (FrameNumberOf(name, extension, number)) return true;
    return false;
}

// The folder that path stands in, and its last name.
std::pair<std::string, std::string> FolderAndName(const std::string& path) {
    const size_t slash = path.find_last_of(kPathSeparators);
    if (slash == std::string::npos) return {".", path};
    return {path.substr(0, slash == 0 ? 1 : slash), path.substr(slash + 1)};
}

// One path of the plan: a sheet or an output, what it names, and what its
// folder does.
struct PlannedPath {
    const SheetJob* job;
    const std::string* path;
    FileIdentity file;    // a link at its name followed for a sheet and the frames folder
    FileIdentity folder;  // the folder it stands in
    std::string name;     // its last name
};

PlannedPath Planned(const SheetJob& job, const std::string& path, bool followLast) {
    const auto [folder, name] = FolderAndName(path);
    return {&job, &path, IdentityOf(path, followLast), IdentityOf(folder, true), name};
}

// Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on
// "\"" + name + "\"".
std::string Quoted(const std::string& path) {
    std::string quoted(1, '"');
    quoted += PrintableName(path);
    quoted += '"';
    return quoted;
}

// The sheets, frames folders, atlases and previews of the plan compared as
// files: "" or the usage error of the first clash.
std::string RefuseClashes(const std::vector<SheetJob>& jobs, const FrameExtensionsOf& extensionsOf) {
    std::vector<PlannedPath> sheets, outputs;
    for (const SheetJob& job : jobs) {
        sheets.push_back(Planned(job, job.sheet, true));
        if (!job.frameFolder.empty()) outputs.push_back(Planned(job, job.frameFolder, true));
        if (!job.atlas.empty()) outputs.push_back(Planned(job, job.atlas, false));
        if (!job.preview.empty()) outputs.push_back(Planned(job, job.preview, false));
        if (!job.pack.empty()) outputs.push_back(Planned(job, job.pack, false));
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        const PlannedPath& output = outputs[i];
        for (const PlannedPath& sheet : sheets)
            if (SameFile(output.file, sheet.file)) return Quoted(*output.path) + " would be written over a sheet";
        for (size_t j = 0; j < i; ++j) {
            if (!SameFile(output.file, outputs[j].file)) continue;
            return Quoted(outputs[j].job->sheet) + " and " + Quoted(output.job->sheet) + " would both write " +
                   Quoted(*output.path);
        }
    }
    // What stands in a frames folder under a frame's name is written over.
    for (const PlannedPath& frames : outputs) {
        if (frames.path != &frames.job->frameFolder) continue;
        const std::vector<std::string> extensions = extensionsOf(frames.job->sheet);
        for (const std::vector<PlannedPath>* list : {&sheets, &outputs}) {
            for (const PlannedPath& other : *list) {
                if (other.path == &other.job->frameFolder || !SameFile(other.folder, frames.file) ||
                    !IsFrameName(other.name, extensions))
                    continue;
                return Quoted(*other.path) + " would be written over by a frame of " + Quoted(frames.job->sheet);
            }
        }
    }
    return "";
}

}  // namespace

bool StandsAsAFrame(const std::string& path, const std::string& folder, const std::vector<std::string>& extensions) {
    const auto [parent, name] = FolderAndName(path);
    return IsFrameName(name, extensions) && SameFile(IdentityOf(parent, true), IdentityOf(folder, true));
}

std::vector<std::string> AnyFrameExtension(const std::string&) {
    std::set<std::string> extensions;
    for (const FrameFormat& format : FrameFormats()) extensions.emplace(format.extension);
    return {extensions.begin(), extensions.end()};
}

std::string SheetFileName(const std::string& path) {
    if (path == kStandardInputSheet) return kStandardInputName;
    std::string name = path;
    while (name.size() > 1 && IsSeparator(name.back())) name.pop_back();
    const size_t slash = name.find_last_of(kPathSeparators);
    if (slash != std::string::npos && name.size() > 1) name.erase(0, slash + 1);
    return name;
}

std::string SheetStem(const std::string& path) {
    if (path == kStandardInputSheet) return kStandardInputName;
    std::string name = SheetFileName(path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

std::string PlanSheets(const CommandLine& options, std::vector<SheetJob>& jobs, const FrameExtensionsOf& extensionsOf) {
    jobs.clear();
    const bool several = options.sheets.size() > 1;
    const std::string folder = options.output.empty() ? "./Frames" : options.output;
    for (const std::string& file : {options.atlas, options.preview, options.pack}) {
        if (several && !file.empty() && file.find("{name}") == std::string::npos) {
            return "with several sheets, the file name " + Quoted(file) +
                   " needs {name} so that each sheet has its own";
        }
    }
    std::set<std::string> inputs;
    bool standardInput = false;
    for (const std::string& sheet : options.sheets) {
        if (sheet != kStandardInputSheet) {
            inputs.insert(PathKey(sheet));
        } else if (standardInput) {
            return "standard input (-) is given as a sheet twice; it can be read only once";
        } else {
            standardInput = true;
        }
    }
    // Every path written, with the sheet that writes it.
    std::map<std::string, std::string> taken;
    auto claim = [&](const std::string& path, const std::string& sheet) -> std::string {
        if (inputs.contains(PathKey(path))) return Quoted(path) + " would be written over a sheet";
        const auto [at, fresh] = taken.emplace(PathKey(path), sheet);
        if (fresh) return "";
        return Quoted(at->second) + " and " + Quoted(sheet) + " would both write " + Quoted(path);
    };
    for (const std::string& sheet : options.sheets) {
        SheetJob job;
        job.sheet = sheet;
        const std::string name = SheetStem(sheet);
        if (name.empty() || name == "." || name == "..") {
            if (several) return Quoted(sheet) + " has no file name to name its own folder after";
            for (const std::string& file : {options.atlas, options.preview, options.pack})
                if (file.find("{name}") != std::string::npos)
                    return Quoted(sheet) + " has no file name to put for {name}";
        }
        if (!options.noFrames) job.frameFolder = several ? folder + "/" + name : folder;
        if (!options.atlas.empty()) job.atlas = NamedFile(options.atlas, name);
        if (!options.preview.empty()) job.preview = NamedFile(options.preview, name);
        if (!options.pack.empty()) job.pack = NamedFile(options.pack, name);
        for (const std::string* path : {&job.frameFolder, &job.atlas, &job.preview, &job.pack}) {
            if (path->empty()) continue;
            if (std::string error = claim(*path, sheet); !error.empty()) return error;
        }
        jobs.push_back(job);
    }
    return RefuseClashes(jobs, extensionsOf);
}
