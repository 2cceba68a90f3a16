#include "output/output_file.h"

#include <cstdio>

#include "core/tell.h"
#include "system/file_access.h"

bool WriteOutputFile(RunState& run, const char* what, const std::string& path, const Encoder& encode) {
    std::fprintf(run.Console, " -> Writing the %s \"%s\"...   ", what, path.c_str());
    std::string reason;
    // The folders above the file are made as the frames' folder is.
    const size_t slash = path.find_last_of(kPathSeparators);
    if (slash != std::string::npos && slash > 0 && !MakeFolder(path.substr(0, slash), reason)) {
        reason = "its folder could not be made: " + reason;
    }
    ReplacingFile file;
    if (reason.empty() && file.Create(path, reason)) {
        reason = encode(file);
        if (!file.WriteError().empty()) reason = file.WriteError();
        if (reason.empty()) {
            file.Commit(reason);
        } else {
            file.Abandon();
        }
    }
    if (reason.empty()) {
        std::fputs("Complete\n", run.Console);
        return true;
    }
    std::fprintf(run.Console, "Failed (%s)\n", reason.c_str());
    if (run.Errors != nullptr)
        Tell(run.Errors, "%s: could not write the %s (%s)\n", path.c_str(), what, reason.c_str());
    return false;
}
