// Zuvavo Raw: cuts a sprite sheet, a BMP or PNG file, into one image file per
// sprite, each frame in the sheet's own format. From the command line it
// can also write an atlas of the boxes and a preview of the sheet with every
// box outlined and numbered.
//
// Three ways to run it. Without arguments at a terminal, it prompts for the
// sheet and the separation distance (on Windows, in the system's dialogs).
// Without arguments and with a script on standard input, each line of it
// answers one prompt. With a command line (`ZazoveVur [OPTIONS] SHEET...`),
// it cuts every sheet named, without prompts.
//
// The run, from start to end: the banner, the sheet, the separation distance,
// the five detection stages, the report and the outputs, then, after
// prompts, the final prompt. Standard output carries the transcript and
// nothing else; prompts and messages go to standard error. The exit status
// is 0 after a complete run in which everything was written, 1 otherwise,
// and 2 for a usage error on the command line.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "cli/command_line.h"
#include "cli/output_plan.h"
#include "core/printable_name.h"
#include "core/run_owners.h"
#include "core/run_state.h"
#include "core/tell.h"
#include "core/version.h"
#include "core/work_buffer.h"
#include "detect/stages.h"
#include "dialog/distance_dialog.h"
#include "dialog/sheet_request.h"
#include "output/atlas_writer.h"
#include "output/output.h"
#include "output/preview_writer.h"
#include "platform/final_prompt.h"
#include "platform/message_box.h"
#include "platform/open_file_request.h"
#include "platform/program_entry.h"
#include "sheet/sheet_loader.h"
#include "system/console_watch.h"
#include "system/file_access.h"

namespace {

// Tells on standard error that the transcript was lost, when error says so
// (FlushConsole's result). Returns whether it was.
bool ReportLostConsole(int error) {
    if (error == 0) return false;
    Tell(stderr, "%s\n", ConsoleLostLine(error).c_str());
    return true;
}

// Loads run.FileName into Bitmap. Returns "" or the error line's text;
// openReason gets the system's reason when the file cannot be opened. The
// sheet is closed when loading ends, however it ends.
std::string LoadChosenSheet(RunState& run, std::string& openReason) {
    ReadOnlyFile BitmapFile;
    if (!BitmapFile.Open(run.FileName, openReason)) return "the sprite sheet file could not be opened";
    return ReadSheet(run, BitmapFile);
}

// What is written from the boxes of one sheet.
struct SheetOutputs {
    FrameOutput frames;
    bool writeFrames = true;
    bool isolate = false;     // each frame holds its own sprite alone
    std::string atlas;        // empty: none
    std::string atlasFormat;  // the name of its format (atlas_formats.cpp)
    std::string image;        // the sheet's name in the atlas
    std::string preview;      // empty: none
};

// From the distance line to " -> Complete": the detection stages, the report
// and the outputs of the loaded sheet. Returns false when an output failed.
bool CutLoadedSheet(RunState& run, const SheetOutputs& outputs) {
    std::fprintf(run.Console, " -> Sprite Distance is set to %X\n", static_cast<unsigned>(run.SpriteDistance));

    // The stages record which box each run of the scan goes into, for the
    // frames to clear the runs of other boxes.
    RunOwners owners;
    if (outputs.isolate && outputs.writeFrames) run.Owners = &owners;
    FindSpriteCoordinates(run);
    OrganiseCoordinatesOnX(run);
    FindSpritePositions(run);
    FuseSimilarSprites(run);
    PredictOrder(run);
    ReportSprites(run);
    if (outputs.writeFrames) WriteFrames(run, outputs.frames);
    run.Owners = nullptr;
    bool written = !run.FrameFailed;
    if (!outputs.atlas.empty()) {
        // The command line takes only the names of listed formats.
        const AtlasWriter* writer = FindAtlasWriter(outputs.atlasFormat);
        written &= writer != nullptr && WriteAtlas(run, *writer, outputs.atlas, outputs.image, outputs.frames.region);
    }
    if (!outputs.preview.empty()) written &= WritePreview(run, outputs.preview);

    ReleaseBuffer(run.Coordinate, run.CoordinateSize, run.CoordinateLoc);
    ReleaseBuffer(run.Bitmap, run.BitmapSize, run.BitmapLoc);
    std::fputs(" -> Complete\n", run.Console);
    return written;
}

// The run with prompts, up to the final prompt. Returns the exit status.
int CutSheet(RunState& run) {
    std::printf("Zuvavo Raw V:%s - by Dorovuzav\n\n", kVersion);
    std::fputs(" Bitmap:  ", stdout);
    std::fflush(stdout);

    OpenFileRequest ofn{};
    SetOFN(ofn, run.FileName, "Please select a sprite sheet (bitmap)", kSheetFilter, "bmp");
    GetOpenFileName(ofn);
    if (run.FileName.empty()) {
        std::fputs("\"<NULL>\"\n Error: No bitmap file was selected\n", stdout);
        return 1;
    }
    // A control byte in the name would drive the terminal.
    const std::string shownName = PrintableName(run.FileName);
    std::printf("\"%s\"\n", shownName.c_str());
    std::string openReason;
    if (const std::string error = LoadChosenSheet(run, openReason); !error.empty()) {
        std::printf(" Error: %s\n", error.c_str());
        if (!openReason.empty())
            Tell(run.Errors, "%s: %s (%s)\n", shownName.c_str(), error.c_str(), openReason.c_str());
        return 1;
    }
    std::fflush(stdout);
    ShowSpriteDistDialog(run);
    return CutLoadedSheet(run, {}) ? 0 : 1;
}

// One sheet of a command-line run: the transcript of a run with prompts,
// less the prompts. Returns false when the sheet was refused or an output
// failed; every failure also goes to standard error.
bool CutSheetJob(const CommandLine& options, const SheetJob& job, FILE* console) {
    RunState run;
    run.Console = console;
    run.Errors = stderr;
    run.FileName = job.sheet;
    run.SpriteDistance = options.distance;
    try {
        const std::string shownName = PrintableName(job.sheet);
        std::fprintf(console, " Bitmap:  \"%s\"\n", shownName.c_str());
        std::string openReason;
        if (const std::string error = LoadChosenSheet(run, openReason); !error.empty()) {
            std::fprintf(console, " Error: %s\n", error.c_str());
            if (openReason.empty()) {
                Tell(stderr, "%s: %s\n", shownName.c_str(), error.c_str());
            } else {
                Tell(stderr, "%s: %s (%s)\n", shownName.c_str(), error.c_str(), openReason.c_str());
            }
            return false;
        }
        SheetOutputs outputs;
        outputs.writeFrames = !job.frameFolder.empty();
        outputs.frames.folder = job.frameFolder;
        outputs.frames.region = options.region;
        outputs.isolate = options.isolate;
        outputs.atlas = job.atlas;
        outputs.atlasFormat = options.atlasFormat;
        outputs.image = SheetFileName(job.sheet);
        outputs.preview = job.preview;
        return CutLoadedSheet(run, outputs);
    } catch (const std::exception&) {  // MemoryLost and std::bad_alloc
        Tell(stderr, "%s: %s\n", job.sheet.c_str(), kMemoryLostText);
        return false;
    }
}

// The run of `ZazoveVur [OPTIONS] SHEET...`. Returns the exit status.
int RunCommandLine(int argc, char* argv[]) {
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
    const CommandLine& options = parsed.options;
    std::vector<SheetJob> jobs;
    std::string error = parsed.error;
    if (error.empty() && options.action == CommandLine::Action::Cut) error = PlanSheets(options, jobs);
    if (!error.empty()) {
        Tell(stderr, "%s\n%s\nTry 'ZazoveVur --help' for more.\n", error.c_str(), kUsageLine);
        return 2;
    }
    if (options.action == CommandLine::Action::Help) return std::fputs(HelpText().c_str(), stdout) < 0 ? 1 : 0;
    if (options.action == CommandLine::Action::Version) return std::fputs(VersionText().c_str(), stdout) < 0 ? 1 : 0;

    FILE* console = stdout;
    if (options.quiet) {
        console = std::fopen(kNullDevice, "w");
        if (console == nullptr) {
            Tell(stderr, "%s: %s\n", kNullDevice, std::strerror(errno));
            return 1;
        }
    }
    std::fprintf(console, "Zuvavo Raw V:%s - by Dorovuzav\n", kVersion);
    bool allCut = true;
    for (const SheetJob& job : jobs) {
        std::fputs("\n", console);
        allCut &= CutSheetJob(options, job, console);
        std::fflush(console);
    }
    if (console != stdout) {
        std::fclose(console);
        return allCut ? 0 : 1;
    }
    return ReportLostConsole(FlushConsole(stdout)) || !allCut ? 1 : 0;
}

}  // namespace

int ZazoveVurMain(int argc, char** argv) {
    if (argc > 1) return RunCommandLine(argc, argv);
    int status = 1;
    bool memoryLost = false;
    {
        RunState run;
        run.Errors = stderr;
        try {
            status = CutSheet(run);
        } catch (const MemoryLost&) {
            memoryLost = true;
        } catch (const std::bad_alloc&) {
            memoryLost = true;
        }
    }  // every list is released here
    if (memoryLost) ShowMessageBox(kMemoryLostText, "Error");
    // Told before the final prompt, so that a user at the terminal sees it
    // while the program waits; the prompt's own line is checked after it.
    bool lost = ReportLostConsole(FlushConsole(stdout));
    FinalPrompt();
    if (!lost) lost = ReportLostConsole(FlushConsole(stdout));
    return lost ? 1 : status;
}
