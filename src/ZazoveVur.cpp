// Zuvavo Raw: cuts a 24-bit BMP sprite sheet into one BMP file per sprite.
//
// The run, from start to end: the banner, the sheet, the separation distance,
// the five detection stages, the report and the frame files, then the final
// prompt. Standard output carries the transcript and nothing else; prompts
// and messages go to standard error. The exit status is 0 after a complete
// run in which every frame was written, 1 otherwise.
#include <csignal>
#include <cstdio>
#include <new>
#include <string>

#include "console_watch.h"
#include "detect/stages.h"
#include "distance_dialog.h"
#include "file_access.h"
#include "output/output.h"
#include "platform/final_prompt.h"
#include "platform/message_box.h"
#include "platform/open_file_request.h"
#include "png_reader.h"
#include "printable_name.h"
#include "run_state.h"
#include "sheet_loader.h"
#include "sheet_request.h"
#include "work_buffer.h"

namespace {

// The run up to the final prompt. Returns the exit status.
int CutSheet(RunState& run) {
    std::fputs("Zuvavo Raw V:1.5 - by Dorovuzav\n\n", stdout);
    std::fputs(" Bitmap:  ", stdout);
    std::fflush(stdout);

    OpenFileRequest ofn{};
    SetOFN(ofn, run.FileName, "Please select a sprite sheet (bitmap)", kSheetFilter, "bmp");
    GetOpenFileName(ofn);
    if (run.FileName.empty()) {
        std::fputs("\"<NULL>\"\n Error: No bitmap file was selected\n", stdout);
        return 1;
    }
    const std::string shownName = PrintableName(run.FileName);
    std::printf("\"%s\"\n", shownName.c_str());

    {
        // Closed when loading ends, however it ends.
        ReadOnlyFile BitmapFile;
        std::string reason;
        if (!BitmapFile.Open(run.FileName, reason)) {
            std::fputs(" Error: the sprite sheet file could not be opened\n", stdout);
            std::fprintf(run.Messages, "The sprite sheet \"%s\" could not be opened: %s\n", shownName.c_str(),
                         reason.c_str());
            return 1;
        }
        if (IsPngSheet(BitmapFile)) {
            reason = ReadPngSheet(run, BitmapFile);
            if (!reason.empty()) {
                std::printf(" Error: the sprite sheet is not a usable PNG image (%s)\n", reason.c_str());
                return 1;
            }
        } else {
            SheetHeader header;
            reason = GetBitmapInfo(BitmapFile, header);
            if (reason.empty()) reason = LoadSheet(run, BitmapFile, header);
            if (!reason.empty()) {
                std::printf(" Error: the sprite sheet is not a usable 24-bit bitmap (%s)\n", reason.c_str());
                return 1;
            }
        }
    }

    std::fflush(stdout);
    ShowSpriteDistDialog(run);
    std::printf(" -> Sprite Distance is set to %X\n", static_cast<unsigned>(run.SpriteDistance));

    FindSpriteCoordinates(run);
    OrganiseCoordinatesOnX(run);
    FindSpritePositions(run);
    FuseSimilarSprites(run);
    PredictOrder(run);
    ReportSprites(run);
    WriteFrames(run);

    ReleaseBuffer(run.Coordinate, run.CoordinateSize, run.CoordinateLoc);
    ReleaseBuffer(run.Bitmap, run.BitmapSize, run.BitmapLoc);
    std::fputs(" -> Complete\n", stdout);
    return run.FrameFailed ? 1 : 0;
}

}  // namespace

int main() {
    // Past a file-size limit a write then fails with EFBIG, and the frame is
    // reported as failed, instead of the process being killed mid-frame.
    std::signal(SIGXFSZ, SIG_IGN);
    // When the transcript's reader goes away (| head -1), writing to it fails
    // with EPIPE instead of killing the run: the frames are still written,
    // and the loss is told on standard error.
    std::signal(SIGPIPE, SIG_IGN);
    int status = 1;
    bool memoryLost = false;
    {
        RunState run;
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
    int consoleError = FlushConsole(stdout);
    if (consoleError != 0) std::fprintf(stderr, "%s\n", ConsoleLostLine(consoleError).c_str());
    FinalPrompt();
    if (consoleError == 0) {
        consoleError = FlushConsole(stdout);
        if (consoleError != 0) std::fprintf(stderr, "%s\n", ConsoleLostLine(consoleError).c_str());
    }
    return consoleError != 0 ? 1 : status;
}
