// Run merging, step by step: every join removes the 8 bytes of the end and
// the next start by moving the whole rest of the list down, then shrinks it;
// the next run's set moves into the current run's.
#include <cstdio>

#include "core/list_layout.h"
#include "core/work_buffer.h"
#include "reference/reference_stages.h"

void ReferenceRunMergeWithSets(RunState& run, RunSets* sets) {
    std::fputs(" -> Organising the co-ordinates on X\n", run.Console);
    const int32_t distance = run.SpriteDistance;
    // The current run's place among the list's runs.
    size_t current = 0;

    run.PixelListLoc = 0;
    int32_t w = ReadWord(run.PixelList, run.PixelListLoc);
    for (;;) {
        if (w == kListEnd) return;
        if (w == kRowEnd) {
            w = ReadWord(run.PixelList, run.PixelListLoc);
            continue;
        }
        // w is the start of the current run.
        for (;;) {
            const int32_t startAt = run.PixelListLoc - kWordBytes;
            const int32_t end = ReadWord(run.PixelList, run.PixelListLoc);
            const int32_t next = ReadWord(run.PixelList, run.PixelListLoc);
            if (next == kRowEnd) {
                w = next;
                ++current;
                break;
            }
            if (Diff32(next, end) > distance) {
                w = next;
                ++current;
                continue;
            }
            if (sets != nullptr) {
                std::vector<uint32_t>& joined = (*sets)[current + 1];
                (*sets)[current].insert((*sets)[current].end(), joined.begin(), joined.end());
                sets->erase(sets->begin() + static_cast<std::ptrdiff_t>(current) + 1);
            }
            const int32_t removedAt = startAt + kWordBytes;
            for (int32_t i = removedAt + kRunBytes; i < run.PixelListSize; ++i) {
                run.PixelList[i - kRunBytes] = run.PixelList[i];
            }
            run.PixelListSize -= kRunBytes;
            AdjustRam(&run.PixelList, run.PixelListSize);
            run.PixelListLoc = startAt;
            w = ReadWord(run.PixelList, run.PixelListLoc);
        }
        // w is the row terminator here; the outer loop reads past it.
    }
}
