// The frame loop: one file per box of Coordinate, a transcript line per
// frame, and on run.Errors why a frame failed, how many did, and which
// frames of an earlier run are still in the folder. With the runs' owners,
// each frame's encoder is handed the other boxes' runs as cleared pixels.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "core/box_list.h"
#include "core/run_owners.h"
#include "core/tell.h"
#include "output/frame_encoder.h"
#include "output/output.h"
#include "system/console_watch.h"
#include "system/file_access.h"

namespace {

namespace fs = std::filesystem;

// Writes one frame file whole, or leaves whatever stood at its name as it
// was. Returns "" or why the frame could not be written.
std::string WriteFrame(const RunState& run, const Frame& frame, const std::string& path, FrameEncoder& encoder,
                       ReplacingFile& file) {
    if (!BoxInsideSheet(run, frame.box)) return "its box does not lie inside the sheet";
    std::string reason;
    if (!file.Create(path, reason)) return reason;
    if (!encoder.Encode(run, frame, file, reason)) {
        if (reason.empty()) reason = file.WriteError();
        file.Abandon();
        return reason;
    }
    if (!file.Commit(reason)) return reason;
    return "";
}

// Frame files numbered from count on: left by an earlier run with more
// frames. They are only counted, never removed: they may be someone's work.
void NoteEarlierFrames(const RunState& run, const std::string& folder, std::string_view extension, int32_t count) {
    std::error_code error;
    int32_t found = 0, lowest = INT32_MAX, highest = -1;
    for (fs::directory_iterator entry(SystemPath(folder), error), end; !error && entry != end; entry.increment(error)) {
        int32_t frame = 0;
        if (!FrameNumberOf(SystemBytes(entry->path().filename()), extension, frame) || frame < count) continue;
        std::error_code ignored;
        if (!fs::is_regular_file(entry->symlink_status(ignored))) continue;
        ++found;
        lowest = std::min(lowest, frame);
        highest = std::max(highest, frame);
    }
    if (found == 0) return;
    const std::string first = FrameName(lowest, extension);
    const std::string label = FolderLabel(folder);
    if (found == 1) {
        Tell(run.Errors, "%s also holds 1 frame from an earlier run (%s)\n", label.c_str(), first.c_str());
    } else {
        Tell(run.Errors, "%s also holds %d frames from an earlier run (%s to %s)\n", label.c_str(), found,
             first.c_str(), FrameName(highest, extension).c_str());
    }
}

}  // namespace

std::string FolderLabel(const std::string& folder) {
    return folder.size() > 2 && folder.compare(0, 2, "./") == 0 ? folder.substr(2) : folder;
}

void WriteFrames(RunState& run, const FrameOutput& output) {
    std::fprintf(run.Console, " -> Creating bitmap frames in the \"%s\" folder:\n", FolderLabel(output.folder).c_str());
    const std::unique_ptr<FrameEncoder> encoder = MakeFrameEncoder(run);
    const std::string_view extension = encoder->Extension();
    // An existing folder is used as it is, and the folders above it are made
    // too; if it cannot be made, every frame below fails with that reason.
    std::string folderReason;
    FolderClaim claim;
    if (MakeFolder(output.folder, folderReason)) {
        if (claim.TakeAlone(output.folder)) {
            RemoveStaleTemporaries(output.folder, [extension](std::string_view name) {
                int32_t frame = 0;
                return FrameNumberOf(name, extension, frame);
            });
        }
        claim.Share();
    } else {
        folderReason = "the folder could not be made: " + folderReason;
    }

    // A row of the pixels around the boxes, and of those that the runs of
    // other boxes become in a frame of its own sprite alone: the background
    // colour, or transparency where the sheet has it.
    const LargestBox largest = FindLargestBox(run);
    std::vector<uint32_t> blank;
    const bool padded = output.region.margin > 0 || output.region.sameSize;
    std::optional<OwnedRuns> owned;
    if (run.Owners != nullptr) owned.emplace(*run.Owners);
    if ((padded || owned) && run.Bitmap != nullptr) {
        static const unsigned char kTransparent[4] = {0xFF, 0, 0, 0};
        uint32_t background;
        std::memcpy(&background, run.SheetAlpha ? reinterpret_cast<const char*>(kTransparent) : run.Bitmap, 4);
        blank.assign(static_cast<size_t>(largest.width + (padded ? 2 * int64_t{output.region.margin} : 0)), background);
    }
    const auto* blankRow = blank.empty() ? nullptr : reinterpret_cast<const unsigned char*>(blank.data());

    ReplacingFile file;
    int32_t count = 0, failed = 0;
    for (const FrameBox box : BoxList(run)) {
        Frame frame;
        frame.box = box;
        frame.place = PlaceBox(output.region, box.Width(), box.Height(), largest);
        frame.blank = padded ? blankRow : nullptr;
        if (owned) {
            frame.runs = &*owned;
            frame.index = static_cast<uint32_t>(count);
            frame.cleared = blankRow;
        }
        // Once the transcript's reader is gone, the frames are still written
        // but no more lines are.
        const bool print = ConsoleWorks(run.Console);
        if (print) std::fprintf(run.Console, "    Writing frame %.5d...   ", count);
        const std::string path = output.folder + "/" + FrameName(count, extension);
        const std::string reason = folderReason.empty() ? WriteFrame(run, frame, path, *encoder, file) : folderReason;
        if (reason.empty()) {
            if (print) std::fputs("Complete\n", run.Console);
        } else {
            if (print) std::fputs("Failed (Could not write the file)\n", run.Console);
            if (run.Errors != nullptr)
                Tell(run.Errors, "%s: could not write the frame (%s)\n", path.c_str(), reason.c_str());
            run.FrameFailed = true;
            ++failed;
        }
        ++count;
    }
    if (run.Errors == nullptr) return;
    if (failed > 0) Tell(run.Errors, "%d of %d frame%s could not be written\n", failed, count, count == 1 ? "" : "s");
    NoteEarlierFrames(run, output.folder, extension, count);
}
