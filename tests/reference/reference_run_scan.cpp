// The run scan, step by step: one pixel word at a time, one resize per word.
// Each run, once its end is written, gets a set of its own.
#include <cstdio>

#include "core/list_layout.h"
#include "core/work_buffer.h"
#include "reference/reference_stages.h"

namespace {

// The size goes up before the write, so the four bytes at PixelListLoc already lie inside the
// buffer.
void AppendRunWord(RunState& run, int32_t word) {
    run.PixelListSize += kWordBytes;
    AdjustRam(&run.PixelList, run.PixelListSize);
    WriteWord(run.PixelList, run.PixelListLoc, word);
}

// The set's one number is sets->size() taken before the push, so the first run gets {0}, the
// second {1}, in step with the order in the list.
void EndRun(RunState& run, int32_t end, RunSets* sets) {
    AppendRunWord(run, end);
    if (sets != nullptr) sets->push_back({static_cast<uint32_t>(sets->size())});
}

}  // namespace

void ReferenceRunScanWithSets(RunState& run, RunSets* sets) {
    if (sets != nullptr) sets->clear();
    std::fputs(" -> Finding Sprite Co-ordinates\n", run.Console);

    run.PaletteSize += 4;
    AdjustRam(&run.Palette, run.PaletteSize);
    for (int i = 0; i < 4; ++i) run.Palette[i] = run.Bitmap[i];
    int32_t paletteLoc = 0;
    // The background is whatever the first pixel of Bitmap holds, compared as a whole four-byte
    // word.
    const int32_t background = ReadWord(run.Palette, paletteLoc);

    run.PixelListSize = 0;
    run.PixelListLoc = 0;
    AdjustRam(&run.PixelList, run.PixelListSize);
    bool inRun = false;

    const int32_t rows = run.BitmapSize / run.BitmapLine;
    const int32_t rowLength = run.BitmapLine / 4;
    run.BitmapLoc = 0;
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < rowLength; ++x) {
            const int32_t pixel = ReadWord(run.Bitmap, run.BitmapLoc);
            // Both ends of a run are inclusive, so the run stops one column before this background
            // pixel. With B for background, the row B B X X B appends 2, 3 and kRowEnd.
            if (pixel == background && inRun) {
                inRun = false;
                EndRun(run, x - 1, sets);
            } else if (pixel != background && !inRun) {
                inRun = true;
                AppendRunWord(run, x);
            }
        }
        // A run that reaches the last column meets no background pixel to end it, so it is closed
        // here and none carries over into the next row.
        if (inRun) {
            inRun = false;
            EndRun(run, rowLength - 1, sets);
        }
        AppendRunWord(run, kRowEnd);
    }
    AppendRunWord(run, kListEnd);
}
