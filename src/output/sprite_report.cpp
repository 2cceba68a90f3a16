/*
 * Prints the plain-text account of the found boxes to the run's console. The sprite and grid
 * reports both print the numbered box list first, and the count it returns picks the wording of
 * the summary below it. The run is only read, so a report shows the boxes as they stand when it is
 * called.
 */
#include <cstdio>

#include "core/box_list.h"
#include "output/output.h"

namespace {

// The numbered list of the boxes; returns how many there are.
// "%.4d" is "%0.4d" without the zero flag, which printf ignores beside a
// precision anyway: at least four digits, zero-filled, wider numbers in full.
int32_t ListSprites(const RunState& run) {
    std::fputs("\n", run.Console);
    int32_t count = 0;
    for (const FrameBox box : BoxList(run)) {
        // Raised before printing, so the list starts at 0001, while the preview's labels count the
        // same boxes from 0.
        ++count;
        std::fprintf(run.Console, "  Sprite: %.4d   X Start %.4d X End %.4d\n", count, box.xStart, box.xEnd);
        std::fprintf(run.Console, "                 Y Start %.4d Y End %.4d\n", box.yStart, box.yEnd);
    }
    return count;
}

// "1 cell was", "2 cells were".
const char* Plural(int32_t n) { return n == 1 ? "" : "s"; }
// Zero takes the plural, as in Plural: "0 cells were".
const char* Were(int32_t n) { return n == 1 ? "was" : "were"; }

}  // namespace

void ReportSprites(const RunState& run) {
    const int32_t count = ListSprites(run);
    // %X takes an unsigned int; a distance of 16 prints as 10.
    const unsigned int distance = static_cast<unsigned int>(run.SpriteDistance);
    if (count == 1) {
        std::fprintf(run.Console, "\n -> Only 1 Sprite was found at a seperation distance of %X (Hex) pixels\n",
                     distance);
    } else {
        std::fprintf(run.Console, "\n -> %d Sprites were found at a seperation distance of %X (Hex) pixels\n", count,
                     distance);
    }
}

void ReportDroppedBoxes(const RunState& run, int32_t dropped, int32_t minSize) {
    // The verb agrees with dropped, not with minSize: 1 and 8 give "1 box narrower and shorter
    // than 8 pixels was dropped".
    std::fprintf(run.Console, " -> %d box%s narrower and shorter than %d pixel%s %s dropped\n", dropped,
                 dropped == 1 ? "" : "es", minSize, Plural(minSize), Were(dropped));
}

void ReportGridCells(const RunState& run, const GridLayout& grid, const GridCount& cells) {
    const int32_t count = ListSprites(run);
    // Taken from the caller's tally, not checked against the boxes listed.
    const int32_t whole = cells.cells;
    if (count == 1) {
        std::fprintf(run.Console, "\n -> Only 1 Sprite was found in %d cell%s of %d x %d pixels\n", whole,
                     Plural(whole), grid.cellWidth, grid.cellHeight);
    } else {
        std::fprintf(run.Console, "\n -> %d Sprites were found in %d cell%s of %d x %d pixels\n", count, whole,
                     Plural(whole), grid.cellWidth, grid.cellHeight);
    }
    // Printed even for none: "0 empty cells were skipped".
    const int32_t empty = cells.empty;
    std::fprintf(run.Console, " -> %d empty cell%s %s %s\n", empty, Plural(empty), Were(empty),
                 grid.keepEmpty ? "kept" : "skipped");
    const int32_t cutOff = cells.cutOff;
    std::fprintf(run.Console, " -> %d cell%s cut off by the sheet's right or bottom edge %s left out\n", cutOff,
                 Plural(cutOff), Were(cutOff));
}
