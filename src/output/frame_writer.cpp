// The frame loop: one file per box of Coordinate, a transcript line per
// frame, and on run.Errors why a frame failed, how many did, and which
// frames of an earlier run are still in the folder, or, when asked, their
// removal. With the runs' owners, each frame's encoder is handed the other
// boxes' runs as cleared pixels.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "core/background.h"
#include "core/box_list.h"
#include "core/printable_name.h"
#include "core/progress.h"
#include "core/run_owners.h"
#include "core/tell.h"
#include "output/frame_encoder.h"
#include "output/output.h"
#include "system/console_watch.h"
#include "system/file_access.h"
#include "system/threads.h"

namespace {

// How many frames each thread of the pool may run ahead of the transcript:
// the results waiting for their line, a reason each, stay this few.
constexpr int64_t kFramesAheadPerThread = 16;

// The threads that write the frames: the run's, and no more than there are
// frames to write.
int32_t FrameThreads(const RunState& run, size_t frames) {
    return static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(std::max(run.jobs, 1)), frames));
}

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

// The frame files of the folder numbered from count on, by number: left by
// an earlier run with more frames. Only regular files, never a link or a
// folder at such a name.
std::vector<int32_t> EarlierFrames(const OutputFolder& folder, std::string_view extension, int32_t count) {
    std::vector<int32_t> frames;
    folder.List([&](std::string_view name, bool regular) {
        int32_t frame = 0;
        if (regular && FrameNumberOf(name, extension, frame) && frame >= count) frames.push_back(frame);
    });
    std::sort(frames.begin(), frames.end());
    return frames;
}

// "00009.bmp" for one frame, "00009.bmp to 00063.bmp" for more.
std::string FrameRange(const std::vector<int32_t>& frames, std::string_view extension) {
    const std::string first = FrameName(frames.front(), extension);
    return frames.size() == 1 ? first : first + " to " + FrameName(frames.back(), extension);
}

// Frame files numbered from count on: left by an earlier run with more
// frames. They are only counted, never removed unless asked: they may be
// someone's work.
void NoteEarlierFrames(const RunState& run, const OutputFolder& folder, std::string_view extension, int32_t count) {
    const std::vector<int32_t> frames = EarlierFrames(folder, extension, count);
    if (frames.empty() || run.Errors == nullptr) return;
    const std::string label = PrintableName(FolderLabel(folder.Path()));
    Tell(run.Errors, "%s also holds %d frame%s from an earlier run (%s)\n", label.c_str(),
         static_cast<int>(frames.size()), frames.size() == 1 ? "" : "s", FrameRange(frames, extension).c_str());
}

// --clean after a complete run: removes the frame files numbered from count
// on and says in the transcript how many went. Only while no other run
// writes into the folder, whose frames they may be; otherwise they are only
// told of.
void RemoveEarlierFrames(RunState& run, OutputFolder& folder, std::string_view extension, int32_t count) {
    const std::string label = PrintableName(FolderLabel(folder.Path()));
    if (!folder.TakeAlone()) {
        if (run.Errors != nullptr)
            Tell(run.Errors, "%s is being written by another run: its frames from an earlier run were left\n",
                 label.c_str());
        NoteEarlierFrames(run, folder, extension, count);
        return;
    }
    std::vector<int32_t> removed;
    for (const int32_t frame : EarlierFrames(folder, extension, count)) {
        const std::string name = FrameName(frame, extension);
        std::string reason;
        if (folder.Remove(name, reason)) {
            removed.push_back(frame);
        } else {
            if (run.Errors != nullptr)
                Tell(run.Errors, "%s: could not remove the frame from an earlier run (%s)\n",
                     PrintableName(folder.Path() + "/" + name).c_str(), reason.c_str());
            run.FrameFailed = true;
        }
    }
    folder.Share();
    if (removed.empty()) {
        std::fputs(" -> The folder held no frames from an earlier run\n", run.Console);
    } else {
        std::fprintf(run.Console, " -> Removed %d frame%s from an earlier run (%s)\n", static_cast<int>(removed.size()),
                     removed.size() == 1 ? "" : "s", FrameRange(removed, extension).c_str());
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

    int32_t count = 0, failed = 0;
    const BoxList boxes(run);
    // The frame of box k, placed, with its pixels around it and, with the
    // runs' owners, the pixels that other boxes' runs become.
    const auto frameOf = [&](size_t k) {
        Frame frame;
        frame.box = boxes[k];
        frame.place = PlaceBox(output.region, frame.box.Width(), frame.box.Height(), largest);
        frame.blank = padded ? blankRow : nullptr;
        if (owned) {
            frame.runs = &*owned;
            frame.index = static_cast<uint32_t>(k);
            frame.cleared = blankRow;
        }
        return frame;
    };
    {  // the stage ends before the lines after the frames
        StageProgress progress(run.Progress, ProgressStage::Frames, static_cast<int64_t>(boxes.size()));
        // The line of frame `count`: begun (when the transcript's reader is
        // still there; the frames are written all the same), then ended once
        // the frame has been written or has failed for `reason`.
        const auto beginLine = [&] {
            const bool print = ConsoleWorks(run.Console);
            if (print) std::fprintf(run.Console, "    Writing frame %.5d...   ", count);
            return print;
        };
        const auto endLine = [&](bool print, const std::string& name, const std::string& reason) {
            if (reason.empty()) {
                if (print) std::fputs("Complete\n", run.Console);
            } else {
                if (print) std::fputs("Failed (Could not write the file)\n", run.Console);
                progress.Clear();
                if (run.Errors != nullptr)
                    Tell(run.Errors, "%s: could not write the frame (%s)\n",
                         PrintableName(output.folder + "/" + name).c_str(), reason.c_str());
                run.FrameFailed = true;
                ++failed;
            }
            ++count;
        };
        // The names --name-files gives the frames, or their numbers.
        const auto nameOf = [&](int32_t frame) {
            return static_cast<size_t>(frame) < output.names.size() ? output.names[static_cast<size_t>(frame)]
                                                                    : FrameName(frame, extension);
        };
        const int32_t threads = FrameThreads(run, boxes.size());
        if (threads <= 1) {
            // One frame after another: each line is begun before its frame is
            // written, so that a terminal shows the frame being written.
            ReplacingFile file;
            for (size_t k = 0; k < boxes.size(); ++k) {
                progress.Advance(count);
                const Frame frame = frameOf(k);
                const bool print = beginLine();
                const std::string name = nameOf(count);
                endLine(print, name,
                        folderReason.empty() ? WriteFrame(run, frame, folder, name, *encoder, file) : folderReason);
            }
        } else {
            // The pool encodes and writes; this thread prints each frame's
            // line in order as soon as that frame and those before it are
            // through, so that the transcript is the same as one thread's.
            struct Writer {
                std::unique_ptr<FrameEncoder> encoder;
                ReplacingFile file;
            };
            std::vector<Writer> writers(static_cast<size_t>(threads));
            for (Writer& writer : writers) writer.encoder = MakeFrameEncoder(run);
            const int64_t ahead = kFramesAheadPerThread * threads;
            std::vector<std::string> reasons(static_cast<size_t>(ahead));
            RunInOrder(
                static_cast<int64_t>(boxes.size()), threads, ahead,
                [&](int64_t k, int32_t thread) {
                    Writer& writer = writers[static_cast<size_t>(thread)];
                    const std::string name = nameOf(static_cast<int32_t>(k));
                    reasons[static_cast<size_t>(k % ahead)] =
                        folderReason.empty() ? WriteFrame(run, frameOf(static_cast<size_t>(k)), folder, name,
                                                          *writer.encoder, writer.file)
                                             : folderReason;
                },
                [&](int64_t k) {
                    progress.Advance(count);
                    const bool print = beginLine();
                    endLine(print, nameOf(count), reasons[static_cast<size_t>(k % ahead)]);
                });
        }
    }
    // With --sync, the renames are made durable once for the whole folder.
    std::string syncReason;
    if (DurableWrites() && folderReason.empty() && count > failed && !folder.Sync(syncReason)) {
        run.FrameFailed = true;
        if (run.Errors != nullptr)
            Tell(run.Errors, "%s: %s\n", PrintableName(output.folder).c_str(), syncReason.c_str());
    }
    if (output.clean && failed == 0 && folderReason.empty() && !run.FrameFailed) {
        RemoveEarlierFrames(run, folder, extension, count);
        return;
    }
    if (run.Errors == nullptr) return;
    if (failed > 0) Tell(run.Errors, "%d of %d frame%s could not be written\n", failed, count, count == 1 ? "" : "s");
    if (output.names.empty()) NoteEarlierFrames(run, folder, extension, count);
}
