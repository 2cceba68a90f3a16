/*
 * Turns the sheets and output options of a command line into one job per sheet, and refuses a plan
 * in which an output would land on a sheet or on another output. PlanSheets compares paths by
 * spelling while it builds the jobs, then has RefuseClashes compare the finished jobs by file
 * identity, which also finds two spellings that lead to one file. Further pages of a packed sheet
 * depend on the page count, so FurtherPackFiles lists them separately and FurtherOutputs::Claim
 * checks them against the same jobs and earlier claims. Throughout, an error is returned as text
 * and an empty string means success.
 */
#include "cli/output_plan.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "core/printable_name.h"
#include "output/atlas_pack.h"
#include "output/atlas_writer.h"
#include "output/frame_encoder.h"
#include "output/output.h"
#include "system/file_access.h"

namespace {

// The view ends before the terminating NUL of kPathSeparators, so a NUL character does not count
// as a separator.
bool IsSeparator(char c) { return std::string_view(kPathSeparators).find(c) != std::string_view::npos; }

// The path as a key that two spellings of one file share: without "./"
// pieces, repeated and trailing slashes, and where names are matched
// without regard to case (Windows, macOS), in lower case.
std::string PathKey(const std::string& path) {
    // Remembered here because the leading slash yields only an empty piece, which the loop drops.
    const bool absolute = !path.empty() && IsSeparator(path[0]);
    std::string key;
    size_t at = 0;
    while (at < path.size()) {
        size_t end = path.find_first_of(kPathSeparators, at);
        if (end == std::string::npos) end = path.size();
        const std::string_view piece = std::string_view(path).substr(at, end - at);
        if (!piece.empty() && piece != ".") {
            // The slash goes before a piece, so none is left at the end: "./a//b/" becomes "a/b".
            // A ".." stays as it is, since "a/../b" need not be "b" when a is a link.
            if (!key.empty() || absolute) key.push_back('/');
            key.append(piece);
        }
        at = end + 1;
    }
    // Without any piece left, "" and "./" both become "." and "//" becomes "/".
    if (key.empty()) key.push_back(absolute ? '/' : '.');
    if (kNamesIgnoreCase) {
        for (char& c : key) {
            // Only A to Z change; bytes of other letters keep their case and are told apart here.
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return key;
}

// Whether name (without folder) is a frame's name with one of the extensions.
bool IsFrameName(const std::string& name, const std::vector<std::string>& extensions) {
    // FrameNumberOf needs somewhere to put the number; it is not used, so a name counts whatever
    // its number.
    int32_t number = 0;
    for (const std::string& extension : extensions)
        if (FrameNumberOf(name, extension, number)) return true;
    return false;
}

// The folder that path stands in, and its last name.
std::pair<std::string, std::string> FolderAndName(const std::string& path) {
    const size_t slash = path.find_last_of(kPathSeparators);
    // "hero.png" gives "." and "hero.png", so that the folder can always be looked up.
    if (slash == std::string::npos) return {".", path};
    // For "/hero.png" the slash itself is the folder; cutting at 0 would leave it empty.
    return {path.substr(0, slash == 0 ? 1 : slash), path.substr(slash + 1)};
}

// One path of the plan: a sheet or an output, what it names, and what its
// folder does.
struct PlannedPath {
    // Both pointers lead into the list of jobs, which must not grow or move while a PlannedPath is
    // in use.
    const SheetJob* job;
    const std::string* path;
    FileIdentity file;    // a link at its name followed for a sheet and the frames folder
    FileIdentity folder;  // the folder it stands in
    std::string name;     // its last name
};

// Keeps the addresses of job and path, so neither may be a temporary. The folder's identity is
// taken through links whatever followLast says, because a file written there ends up in the folder
// the link leads to.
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
        // A link at the name of an output is not followed: a rename onto that name replaces the
        // link, not the file it leads to.
        for (const SheetJob::Atlas& atlas : job.atlases) outputs.push_back(Planned(job, atlas.file, false));
        if (!job.preview.empty()) outputs.push_back(Planned(job, job.preview, false));
        if (!job.pack.empty()) outputs.push_back(Planned(job, job.pack, false));
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        const PlannedPath& output = outputs[i];
        for (const PlannedPath& sheet : sheets)
            if (SameFile(output.file, sheet.file)) return Quoted(*output.path) + " would be written over a sheet";
        // Only earlier outputs are looked at, so each pair is compared once and the error names
        // the sheets in the order given.
        for (size_t j = 0; j < i; ++j) {
            if (!SameFile(output.file, outputs[j].file)) continue;
            return Quoted(outputs[j].job->sheet) + " and " + Quoted(output.job->sheet) + " would both write " +
                   Quoted(*output.path);
        }
    }
    // What stands in a frames folder under a frame's name is written over.
    for (const PlannedPath& frames : outputs) {
        // Compares addresses, not text: this is how a frames folder is told from the other outputs
        // of its job.
        if (frames.path != &frames.job->frameFolder) continue;
        const std::vector<std::string> extensions = extensionsOf(frames.job->sheet);
        for (const std::vector<PlannedPath>* list : {&sheets, &outputs}) {
            for (const PlannedPath& other : *list) {
                // Skips frames folders themselves, paths that stand in another folder, and names
                // no frame could have. The comparison sets the folder of the other path against
                // the frames folder itself, and covers the sheets and outputs of every job, the
                // folder's own included.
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
    // The name is tested first, so that the files are looked up only for names that could be a
    // frame's.
    return IsFrameName(name, extensions) && SameFile(IdentityOf(parent, true), IdentityOf(folder, true));
}

// Ignores the sheet it is given, so that it can serve as an extensionsOf callback when any format
// may be meant. The set drops an extension that several formats share.
std::vector<std::string> AnyFrameExtension(const std::string&) {
    std::set<std::string> extensions;
    for (const FrameFormat& format : FrameFormats()) extensions.emplace(format.extension);
    return {extensions.begin(), extensions.end()};
}

namespace {

// The names of path, without "." and with ".." taking the name before it
// away where there is one; whether it starts at the root, and (Windows) the
// drive or share it starts with.
struct PathNames {
    std::string root;
    bool absolute = false;
    std::vector<std::string> names;
};

// Works on the text alone, without looking at the disk: "a/./b/../c" gives a and c, "../x" keeps
// its "..", and "/../x" gives x because nothing lies above the root.
PathNames SplitPath(const std::string& path) {
    PathNames split;
    size_t at = 0;
    // A second separator exists only where drives do; elsewhere "a:b" is an ordinary name and must
    // stay whole.
    if (kPathSeparators[1] != '\0' && path.size() >= 2 && path[1] == ':') {
        split.root = path.substr(0, 2);
        at = 2;
    }
    // Tested after the drive, so "C:x" has a root but is not absolute.
    split.absolute = at < path.size() && IsSeparator(path[at]);
    // With at equal to the size the loop runs once more on an empty piece, which is dropped; the
    // step past end then stops it.
    while (at <= path.size()) {
        size_t end = path.find_first_of(kPathSeparators, at);
        if (end == std::string::npos) end = path.size();
        std::string piece = path.substr(at, end - at);
        // A ".." at the back is one that could not be resolved, so another is added to it:
        // "../../x" keeps both.
        if (piece == ".." && !split.names.empty() && split.names.back() != "..") {
            split.names.pop_back();
        } else if (!piece.empty() && piece != "." && !(piece == ".." && split.absolute)) {
            split.names.push_back(std::move(piece));
        }
        at = end + 1;
    }
    return split;
}

std::string CurrentFolder() {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    // Without a current folder, relative paths are taken from the root rather than failing the
    // run.
    if (error) return "/";
    // The generic form has forward slashes and the text is UTF-8; char8_t has to be copied as char
    // to make a std::string.
    const std::u8string text = current.generic_u8string();
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

}  // namespace

// Gives the path to target as seen from the folder of file, with forward slashes. From
// "art/out/a.json" to "art/hero.png", art is shared, out is left by one "../", and the result is
// "../hero.png".
std::string PathFromFileFolder(const std::string& file, const std::string& target) {
    if (target == kStandardInputSheet) return kStandardInputName;
    PathNames from = SplitPath(FolderAndName(file).first);
    PathNames to = SplitPath(target);
    // A ".." that stays at the front climbs out of the current folder: both
    // are then made whole.
    const bool climbs =
        (!from.names.empty() && from.names.front() == "..") || (!to.names.empty() && to.names.front() == "..");
    // Counting a leading ".." as a folder to leave would go wrong. In /work/art, "../out/a.json"
    // and "hero.png" become /work/out and /work/art/hero.png, which gives "../art/hero.png".
    if (from.absolute != to.absolute || from.root != to.root || climbs) {
        const std::string current = CurrentFolder();
        if (!from.absolute) from = SplitPath(current + "/" + FolderAndName(file).first);
        if (!to.absolute) to = SplitPath(current + "/" + target);
        if (from.root != to.root) return target;  // another drive: no path leads there
    }
    // The last name of the target is never counted as shared, even when it equals a folder of
    // file, so the path still ends in that name.
    size_t same = 0;
    while (same < from.names.size() && same + 1 < to.names.size() && from.names[same] == to.names[same]) ++same;
    std::string path;
    for (size_t k = same; k < from.names.size(); ++k) path += "../";
    for (size_t k = same; k < to.names.size(); ++k) {
        path += to.names[k];
        if (k + 1 < to.names.size()) path += '/';
    }
    return path;
}

// Unlike StandsAsAFrame, this asks for an exact name from the given list, not for any name a frame
// could have.
bool StandsAmongFrames(const std::string& path, const std::string& folder, const std::vector<std::string>& names) {
    const auto [parent, name] = FolderAndName(path);
    if (std::find(names.begin(), names.end(), name) == names.end()) return false;
    return SameFile(IdentityOf(parent, true), IdentityOf(folder, true));
}

std::string SheetFileName(const std::string& path) {
    if (path == kStandardInputSheet) return kStandardInputName;
    std::string name = path;
    while (name.size() > 1 && IsSeparator(name.back())) name.pop_back();
    const size_t slash = name.find_last_of(kPathSeparators);
    // A lone separator stays as it is; erasing up to it would leave an empty name.
    if (slash != std::string::npos && name.size() > 1) name.erase(0, slash + 1);
    return name;
}

std::string NamedFile(const std::string& pattern, const std::string& name) {
    std::string file = pattern;
    // The search goes on behind the inserted name, so a sheet that is itself called "{name}"
    // cannot make the loop endless. "{name}/{name}.json" for hero becomes "hero/hero.json".
    for (size_t at = file.find("{name}"); at != std::string::npos; at = file.find("{name}", at + name.size())) {
        file.replace(at, 6, name);
    }
    return file;
}

std::string SheetStem(const std::string& path) {
    if (path == kStandardInputSheet) return kStandardInputName;
    std::string name = SheetFileName(path);
    const size_t dot = name.rfind('.');
    // Only the last extension goes: "hero.idle.png" gives "hero.idle". A dot at the start belongs
    // to the name, so ".png" stays whole.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

// Fills jobs in the order of the sheets. After an error jobs may hold the part built so far, so it
// is of use only when "" is returned.
std::string PlanSheets(const CommandLine& options, std::vector<SheetJob>& jobs, const FrameExtensionsOf& extensionsOf) {
    jobs.clear();
    const bool several = options.sheets.size() > 1;
    const std::string folder = options.output.empty() ? "./Frames" : options.output;
    std::vector<std::string> files = {options.preview, options.pack};
    for (const CommandLine::Atlas& atlas : options.atlases) files.push_back(atlas.file);
    for (const std::string& file : files) {
        // Holding {name} is not enough to be unique: "a/hero.png" and "b/hero.png" both give hero,
        // which claim finds below.
        if (several && !file.empty() && file.find("{name}") == std::string::npos) {
            return "with several sheets, the file name " + Quoted(file) +
                   " needs {name} so that each sheet has its own";
        }
    }
    // All sheets are gathered before the first job, so that an output of the first sheet is also
    // checked against the last one.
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
    // Records path for sheet and returns "", or returns the error. emplace leaves an existing
    // entry alone, so at->second is still the sheet that claimed the path first.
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
        // One sheet without a usable name is accepted as long as no file asks for {name}, because
        // its frames go straight into the folder.
        if (name.empty() || name == "." || name == "..") {
            if (several) return Quoted(sheet) + " has no file name to name its own folder after";
            for (const std::string& file : files)
                if (file.find("{name}") != std::string::npos)
                    return Quoted(sheet) + " has no file name to put for {name}";
        }
        if (!options.noFrames) job.frameFolder = several ? folder + "/" + name : folder;
        for (const CommandLine::Atlas& atlas : options.atlases) {
            // The name is filled in first, since {name} may be part of the folder from which the
            // path to the sheet is worked out.
            const std::string file = NamedFile(atlas.file, name);
            job.atlases.push_back({file, atlas.format, PathFromFileFolder(file, sheet)});
        }
        if (!options.preview.empty()) job.preview = NamedFile(options.preview, name);
        if (!options.pack.empty()) job.pack = NamedFile(options.pack, name);
        for (const std::string* path : {&job.frameFolder, &job.preview, &job.pack}) {
            // An output that is not wanted must not be claimed: the key of an empty path is ".",
            // so two of them would clash.
            if (path->empty()) continue;
            if (std::string error = claim(*path, sheet); !error.empty()) return error;
        }
        for (const SheetJob::Atlas& atlas : job.atlases)
            if (std::string error = claim(atlas.file, sheet); !error.empty()) return error;
        jobs.push_back(job);
    }
    // Runs once jobs is complete, because it keeps pointers into its elements.
    return RefuseClashes(jobs, extensionsOf);
}

std::vector<std::string> FurtherPackFiles(const SheetJob& job, size_t pages) {
    std::vector<std::string> files;
    if (job.pack.empty()) return files;
    // Page 0 is job.pack itself, already in the plan. Three pages add the paths numbered 1 and 2;
    // none or one adds nothing.
    for (size_t page = 1; page < pages; ++page) files.push_back(NumberedPath(job.pack, static_cast<int32_t>(page)));
    for (const SheetJob::Atlas& atlas : job.atlases) {
        const AtlasWriter* writer = FindAtlasWriter(atlas.format);
        // Atlases of a onePage writer get a further file for each further page; for other formats
        // nothing is added.
        if (writer == nullptr || !writer->onePage) continue;
        for (size_t page = 1; page < pages; ++page)
            files.push_back(NumberedPath(atlas.file, static_cast<int32_t>(page)));
    }
    return files;
}

FurtherOutputs::FurtherOutputs(const std::vector<SheetJob>& jobs, FrameExtensionsOf extensionsOf)
    : jobs_(jobs), extensionsOf_(std::move(extensionsOf)) {}

// Takes all the files or none: the first clash returns its error and leaves claimed_ as it was.
// The job's own outputs are checked along with those of the others.
std::string FurtherOutputs::Claim(const SheetJob& job, const std::vector<std::string>& files) {
    std::vector<Claimed> fresh;
    for (const std::string& path : files) {
        const FileIdentity file = IdentityOf(path, false);
        // The start of each error below, ending in a comma so that the rest of the sentence can
        // follow.
        const std::string what = Quoted(path) + ", which the packed sheet of " + Quoted(job.sheet) + " adds,";
        const auto writtenTwice = [&](const std::string& sheet, const std::string& output) {
            return what + " is " + Quoted(output) + ", an output of " + Quoted(sheet);
        };
        for (const SheetJob& other : jobs_) {
            // Standard input has no file, so a file that happens to be called "-" is not taken for
            // it.
            if (other.sheet != kStandardInputSheet && SameFile(file, IdentityOf(other.sheet, true)))
                return what + " would be written over the sheet " + Quoted(other.sheet);
            std::vector<std::string> outputs = {other.frameFolder, other.preview, other.pack};
            for (const SheetJob::Atlas& atlas : other.atlases) outputs.push_back(atlas.file);
            for (const std::string& output : outputs) {
                if (!output.empty() && SameFile(file, IdentityOf(output, false)))
                    return writtenTwice(other.sheet, output);
            }
            if (!other.frameFolder.empty() && StandsAsAFrame(path, other.frameFolder, extensionsOf_(other.sheet)))
                return what + " would be written over by a frame of " + Quoted(other.sheet);
        }
        // The list also holds the files accepted earlier in this call, so a path given twice in
        // files is refused too.
        for (const std::vector<Claimed>* list : {&claimed_, &fresh}) {
            for (const Claimed& before : *list)
                if (SameFile(file, before.file)) return writtenTwice(before.sheet, before.path);
        }
        fresh.push_back({job.sheet, path, file});
    }
    claimed_.insert(claimed_.end(), fresh.begin(), fresh.end());
    return "";
}
