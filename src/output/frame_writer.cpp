// The frame loop: one file per box of Coordinate, a transcript line per
// frame, and on standard error why a frame failed, how many did, and which
// frames of an earlier run are still in the folder.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "console_watch.h"
#include "file_access.h"
#include "list_layout.h"
#include "output/frame_encoder.h"
#include "output/output.h"
#include "work_buffer.h"

namespace {

namespace fs = std::filesystem;

bool InsideSheet(const RunState& run, const FrameBox& box) {
    if (run.Bitmap == nullptr || run.BitmapLine <= 0) return false;
    return 0 <= box.xStart && box.xStart <= box.xEnd && box.xEnd < run.SheetWidth() && 0 <= box.yStart &&
           box.yStart <= box.yEnd && box.yEnd < run.SheetHeight();
}

// Writes one frame file whole, or leaves whatever stood at its name as it
// was. Returns "" or why the frame could not be written.
std::string WriteFrame(const RunState& run, const FrameBox& box, const std::string& path, FrameEncoder& encoder,
                       ReplacingFile& file) {
    if (!InsideSheet(run, box)) return "its box does not lie inside the sheet";
    std::string reason;
    if (!file.Create(path, reason)) return reason;
    if (!encoder.Encode(run, box, file, reason)) {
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
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        int32_t frame = 0;
        if (!FrameNumberOf(entry->path().filename().string(), extension, frame) || frame < count) continue;
        std::error_code ignored;
        if (!fs::is_regular_file(entry->symlink_status(ignored))) continue;
        ++found;
        lowest = std::min(lowest, frame);
        highest = std::max(highest, frame);
    }
    if (found == 0) return;
    const std::string first = FrameName(lowest, extension);
    const std::string name = fs::path(folder).filename().string();
    if (found == 1) {
        std::fprintf(run.Messages, "%s also holds 1 frame from an earlier run (%s)\n", name.c_str(), first.c_str());
    } else {
        std::fprintf(run.Messages, "%s also holds %d frames from an earlier run (%s to %s)\n", name.c_str(), found,
                     first.c_str(), FrameName(highest, extension).c_str());
    }
}

}  // namespace

void WriteFramesTo(RunState& run, const std::string& folder, FrameEncoder& encoder) {
    std::fputs(" -> Creating bitmap frames in the \"Frames\" folder:\n", run.Console);
    const std::string_view extension = encoder.Extension();
    // An existing folder is used as it is; if none can be made, every frame
    // below fails with that reason.
    std::string folderReason;
    if (MakeFolder(folder, folderReason)) {
        RemoveStaleTemporaries(folder, [extension](std::string_view name) {
            int32_t frame = 0;
            return FrameNumberOf(name, extension, frame);
        });
    } else {
        folderReason = "the folder " + folder + " could not be made: " + folderReason;
    }

    ReplacingFile file;
    int32_t frame = 0, failed = 0;
    run.CoordinateLoc = 0;
    while (run.CoordinateSize - run.CoordinateLoc >= kBoxRecordBytes) {
        FrameBox box{};
        box.xStart = ReadWord(run.Coordinate, run.CoordinateLoc);
        box.xEnd = ReadWord(run.Coordinate, run.CoordinateLoc);
        box.yStart = ReadWord(run.Coordinate, run.CoordinateLoc);
        box.yEnd = ReadWord(run.Coordinate, run.CoordinateLoc);
        // Once the transcript's reader is gone, the frames are still written
        // but no more lines are.
        const bool print = ConsoleWorks(run.Console);
        if (print) std::fprintf(run.Console, "    Writing frame %.5d...   ", frame);
        const std::string path = folder + "/" + FrameName(frame, extension);
        const std::string reason = folderReason.empty() ? WriteFrame(run, box, path, encoder, file) : folderReason;
        if (reason.empty()) {
            if (print) std::fputs("Complete\n", run.Console);
        } else {
            if (print) std::fputs("Failed (Could not write the file)\n", run.Console);
            std::fprintf(run.Messages, "Frame %.5d could not be written to %s: %s\n", frame, path.c_str(),
                         reason.c_str());
            run.FrameFailed = true;
            ++failed;
        }
        ++frame;
    }
    if (failed > 0)
        std::fprintf(run.Messages, "%d of %d frame%s could not be written\n", failed, frame, frame == 1 ? "" : "s");
    NoteEarlierFrames(run, folder, extension, frame);
}

void WriteFrames(RunState& run) {
    const std::unique_ptr<FrameEncoder> encoder = MakeFrameEncoder(run);
    WriteFramesTo(run, "./Frames", *encoder);
}
