// Run merging on X: within each row, a run and the next one are joined when
// the next start minus the current end (a signed 32-bit difference) is at
// most SpriteDistance; joins chain, so the joined run is tested against the
// run after it as well.
//
// One pass over the list with a read and a write cursor, then a single
// shrink of the block; no pass at all when the distance is below the
// smallest gap.
#include <cstdio>

#include "core/list_layout.h"
#include "core/work_buffer.h"
#include "detect/stages.h"

void OrganiseCoordinatesOnX(RunState& run) {
    std::fputs(" -> Organising the co-ordinates on X\n", run.Console);
    const int32_t distance = run.SpriteDistance;
    run.PixelListLoc = run.PixelListSize;
    // The scan leaves at least one background pixel between two runs of a
    // row, a gap of 2 or more: below 2 nothing can join.
    if (distance < 2) return;
    char* list = run.PixelList;

    int32_t read = 0;
    int32_t write = 0;
    int32_t w = ReadWord(list, read);
    while (w != kListEnd) {
        if (w != kRowEnd) {
            int32_t start = w;
            int32_t end = ReadWord(list, read);
            for (;;) {
                w = ReadWord(list, read);
                if (w == kRowEnd) break;
                if (Diff32(w, end) > distance) {
                    WriteWord(list, write, start);
                    WriteWord(list, write, end);
                    start = w;
                }
                end = ReadWord(list, read);
            }
            WriteWord(list, write, start);
            WriteWord(list, write, end);
        }
        WriteWord(list, write, kRowEnd);
        w = ReadWord(list, read);
    }
    WriteWord(list, write, kListEnd);

    if (write != run.PixelListSize) {
        run.PixelListSize = write;
        AdjustRam(&run.PixelList, run.PixelListSize);
    }
    run.PixelListLoc = run.PixelListSize;
}
