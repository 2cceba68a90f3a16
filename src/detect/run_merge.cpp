// Run merging on X: within each row, a run and the next one are joined when
// the next start minus the current end (a signed 32-bit difference) is at
// most SpriteDistance; joins chain, so the joined run is tested against the
// run after it as well.
//
// One pass over the list with a read and a write cursor, then a single
// shrink of the block; no pass at all when the distance is below the
// smallest gap. When the run records its runs' owners, the same pass also
// notes which merged run each run went into.
#include <cstdio>
#include <utility>
#include <vector>

#include "core/list_layout.h"
#include "core/progress.h"
#include "core/run_owners.h"
#include "core/work_buffer.h"
#include "detect/stages.h"

namespace {

// Joins the runs of the list in place and returns the merged list's byte
// count. With kOwners, into gets one entry per run read: the index of the
// merged run it went into.
template <bool kOwners>
int32_t MergeRuns(char* list, int32_t size, int32_t distance, std::vector<uint32_t>& into, ProgressMeter* meter) {
    int32_t read = 0;
    int32_t write = 0;
    uint32_t merged = 0;  // with kOwners, the merged runs written so far
    StageProgress progress(meter, ProgressStage::Merge, size);
    int32_t w = ReadWord(list, read);
    while (w != kListEnd) {
        progress.Advance(read);
        if (w != kRowEnd) {
            int32_t start = w;
            int32_t end = ReadWord(list, read);
            if constexpr (kOwners) into.push_back(merged);
            for (;;) {
                w = ReadWord(list, read);
                if (w == kRowEnd) break;
                if (Diff32(w, end) > distance) {
                    WriteWord(list, write, start);
                    WriteWord(list, write, end);
                    start = w;
                    if constexpr (kOwners) ++merged;
                }
                end = ReadWord(list, read);
                if constexpr (kOwners) into.push_back(merged);
            }
            WriteWord(list, write, start);
            WriteWord(list, write, end);
            if constexpr (kOwners) ++merged;
        }
        WriteWord(list, write, kRowEnd);
        w = ReadWord(list, read);
    }
    WriteWord(list, write, kListEnd);
    return write;
}

}  // namespace

void OrganiseCoordinatesOnX(RunState& run) {
    std::fputs(" -> Organising the co-ordinates on X\n", run.Console);
    const int32_t distance = run.SpriteDistance;
    run.PixelListLoc = run.PixelListSize;
    RunOwners* owners = run.Owners;
    // The list is about to change: the frames need the scan's own runs.
    if (owners != nullptr) owners->KeepRuns(run.PixelList, run.PixelListSize);
    // The scan leaves at least one background pixel between two runs of a
    // row, a gap of 2 or more: below 2 nothing can join.
    if (distance < 2) return;

    std::vector<uint32_t> into;
    // Room for every run the list can hold, 8 bytes each.
    if (owners != nullptr) into.reserve(static_cast<size_t>(run.PixelListSize) / kRunBytes);
    const int32_t write = owners != nullptr
                              ? MergeRuns<true>(run.PixelList, run.PixelListSize, distance, into, run.Progress)
                              : MergeRuns<false>(run.PixelList, run.PixelListSize, distance, into, run.Progress);
    if (owners != nullptr) owners->Follow(std::move(into));

    if (write != run.PixelListSize) {
        run.PixelListSize = write;
        AdjustRam(&run.PixelList, run.PixelListSize);
    }
    run.PixelListLoc = run.PixelListSize;
}
