#include "output/output_file.h"

#include <cstdio>

#include "core/printable_name.h"
#include "core/tell.h"
#include "system/file_access.h"

namespace {

// Writes the file `name` into the open folder: claimed, cleared of the
// temporary files that a killed run left for this name, then written whole.
// Returns "" or why it failed.
std::string WriteInto(OutputFolder& folder, const std::string& name, const Encoder& encode) {
    if (folder.TakeAlone()) {
        const std::string_view stem = TemporaryStem(name);
        folder.RemoveStaleTemporaries([stem](std::string_view shown) { return shown == stem; });
    }
    folder.Share();
    std::string reason;
    ReplacingFile file;
    if (!file.Create(folder, name, reason)) return reason;
    reason = encode(file);
    if (!file.WriteError().empty()) reason = file.WriteError();
    if (!reason.empty()) {
        file.Abandon();
        return reason;
    }
    if (!file.Commit(reason)) return reason;
    if (DurableWrites()) folder.Sync(reason);
    return reason;
}

}  // namespace

bool WriteOutputFile(RunState& run, const char* what, const std::string& path, const Encoder& encode) {
    const std::string shown = PrintableName(path);
    std::fprintf(run.Console, " -> Writing the %s \"%s\"...   ", what, shown.c_str());
    std::string reason;
    // The folders above the file are made as the frames' folder is.
    const size_t slash = path.find_last_of(kPathSeparators);
    // "/x.json" and "C:\\x.json" are in the top folder, which keeps its separator.
    const bool top = slash == 0 || (slash != std::string::npos && path[slash - 1] == ':');
    const std::string folderPath = slash == std::string::npos ? "." : path.substr(0, top ? slash + 1 : slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    OutputFolder folder;
    if (slash != std::string::npos && slash > 0 && !MakeFolder(folderPath, reason)) {
        reason = "its folder could not be made: " + reason;
    } else if (!folder.Open(folderPath, reason)) {
        reason = "its folder could not be opened: " + reason;
    } else {
        reason = WriteInto(folder, name, encode);
    }
    if (reason.empty()) {
        std::fputs("Complete\n", run.Console);
        return true;
    }
    std::fprintf(run.Console, "Failed (%s)\n", reason.c_str());
    if (run.Errors != nullptr)
        Tell(run.Errors, "%s: could not write the %s (%s)\n", shown.c_str(), what, reason.c_str());
    return false;
}
