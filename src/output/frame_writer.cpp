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

#include "core/background.h"
#include "core/box_list.h"
#include "core/printable_name.h"
#include "core/run_owners.h"
#include "core/tell.h"
#include "output/frame_encoder.h"
#include "output/output.h"
#include "system/console_watch.h"
#include "system/file_access.h"

namespace {

// Writes one frame file whole, or leaves whatever stood at its name as it
// was. Returns "" or why the frame could not be written.
std::string WriteFrame(const RunState& run, const Frame& frame, const OutputFolder& folder, const std::string& name,
                       FrameEncoder& encoder, ReplacingFile& file) {
    if (!BoxInsideSheet(run, frame.box)) return "its box does not lie inside the sheet";
    // Every format's frames are held to the sheets' own bound, before any
    // encoding: a wide margin must not make any encoder work for minutes.
    if (frame.place.height > run.PixelBudget / frame.place.width) {
        return "its " + std::to_string(frame.place.width) + " x " + std::to_string(frame.place.height) +
               " pixels pass the budget of " + std::to_string(run.PixelBudget) + " pixels; --max-pixels raises it";
    }
    std::string reason;
    if (!file.Create(folder, name, reason)) return reason;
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
void NoteEarlierFrames(const RunState& run, const OutputFolder& folder, std::string_view extension, int32_t count) {
    int32_t found = 0, lowest = INT32_MAX, highest = -1;
    folder.List([&](std::string_view name, bool regular) {
        int32_t frame = 0;
        if (!regular || !FrameNumberOf(name, extension, frame) || frame < count) return;
        ++found;
        lowest = std::min(lowest, frame);
        highest = std::max(highest, frame);
    });
    if (found == 0) return;
    const std::string first = FrameName(lowest, extension);
    const std::string label = PrintableName(FolderLabel(folder.Path()));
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
    std::fprintf(run.Console, " -> Creating bitmap frames in the \"%s\" folder:\n",
                 PrintableName(FolderLabel(output.folder)).c_str());
    const std::unique_ptr<FrameEncoder> encoder = MakeFrameEncoder(run);
    const std::string_view extension = encoder->Extension();
    // An existing folder is used as it is, and the folders above it are made
    // too; if it cannot be made, every frame below fails with that reason.
    // The folder is opened once: every frame goes into the folder that its
    // name stood for then, whatever is put at the name meanwhile.
    std::string folderReason;
    OutputFolder folder;
    if (!MakeFolder(output.folder, folderReason)) {
        folderReason = "the folder could not be made: " + folderReason;
    } else if (!folder.Open(output.folder, folderReason)) {
        folderReason = "the folder could not be opened: " + folderReason;
    } else {
        if (folder.TakeAlone()) {
            folder.RemoveStaleTemporaries([extension](std::string_view name) {
                int32_t frame = 0;
                return FrameNumberOf(name, extension, frame);
            });
        }
        folder.Share();
    }

    // A row of the pixels around the boxes, and of those that the runs of
    // other boxes become in a frame of its own sprite alone: the background
    // colour (the top-left pixel's, or the one the rule picked), or
    // transparency where the sheet has it.
    const LargestBox largest = FindLargestBox(run);
    std::vector<uint32_t> blank;
    const bool padded = output.region.margin > 0 || output.region.sameSize;
    std::optional<OwnedRuns> owned;
    if (run.Owners != nullptr) owned.emplace(*run.Owners);
    if ((padded || owned) && run.Bitmap != nullptr) {
        static const unsigned char kTransparent[4] = {0xFF, 0, 0, 0};
        uint32_t background;
        std::memcpy(&background, run.SheetAlpha ? kTransparent : BackgroundBytes(run), 4);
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
        const std::string name = FrameName(count, extension);
        const std::string reason =
            folderReason.empty() ? WriteFrame(run, frame, folder, name, *encoder, file) : folderReason;
        if (reason.empty()) {
            if (print) std::fputs("Complete\n", run.Console);
        } else {
            if (print) std::fputs("Failed (Could not write the file)\n", run.Console);
            if (run.Errors != nullptr)
                Tell(run.Errors, "%s: could not write the frame (%s)\n",
                     PrintableName(output.folder + "/" + name).c_str(), reason.c_str());
            run.FrameFailed = true;
            ++failed;
        }
        ++count;
    }
    // With --sync, the renames are made durable once for the whole folder.
    std::string syncReason;
    if (DurableWrites() && folderReason.empty() && count > failed && !folder.Sync(syncReason)) {
        run.FrameFailed = true;
        if (run.Errors != nullptr)
            Tell(run.Errors, "%s: %s\n", PrintableName(output.folder).c_str(), syncReason.c_str());
    }
    if (run.Errors == nullptr) return;
    if (failed > 0) Tell(run.Errors, "%d of %d frame%s could not be written\n", failed, count, count == 1 ? "" : "s");
    NoteEarlierFrames(run, folder, extension, count);
}
