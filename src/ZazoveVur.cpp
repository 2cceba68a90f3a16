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
#include "run_state.h"
#include "sheet_loader.h"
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
    std::printf("\"%s\"\n", run.FileName.c_str());

    {
        // Closed when loading ends, however it ends.
        ReadOnlyFile BitmapFile;
        std::string reason;
        if (!BitmapFile.Open(run.FileName, reason)) {
            std::fputs(" Error: the sprite sheet file could not be opened\n", stdout);
            return 1;
        }
        SheetHeader header;
        reason = GetBitmapInfo(BitmapFile, header);
        if (reason.empty()) reason = LoadSheet(run, BitmapFile, header);
        if (!reason.empty()) {
            std::printf(" Error: the sprite sheet is not a usable 24-bit bitmap (%s)\n", reason.c_str());
            return 1;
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
    int status = 1;
    {
        RunState run;
        try {
            status = CutSheet(run);
        } catch (const MemoryLost&) {
            status = 1;  // AdjustRam has shown the message
        } catch (const std::bad_alloc&) {
            ShowMessageBox("Could not reallocate memory", "Error");
            status = 1;
        }
    }  // every list is released here
    FinalPrompt();
    return status;
}
