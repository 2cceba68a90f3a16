// Order prediction: drops the Age word of every SpritePos record, then puts
// the 16-byte boxes into reading order in Coordinate.
//
// The list is cut into bands: a band opens with a record, its bound is that
// record's YEnd, and it takes the records right after it as long as each
// starts above the bound (YStart < bound); the first that does not opens the
// next band. The bound is never widened by the records that join. Each band is
// sorted by XStart, stably, and follows the bands before it in Coordinate.
// A band that stands in order already, as most do, is left as it is.
// When the run records its runs' owners, each sorted band also notes where
// its records went.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>

#include "core/list_layout.h"
#include "core/progress.h"
#include "core/run_owners.h"
#include "core/work_buffer.h"
#include "detect/stages.h"

namespace {

// Moves every record's four coordinates down to 16-byte slots, front to back;
// each destination lies at or before its source, so nothing is lost.
void CompactSpritePos(RunState& run) {
    const int32_t count = run.SpritePosSize / kSpritePosRecordBytes;
    for (int32_t k = 1; k < count; ++k) {
        std::memmove(run.SpritePos + kBoxRecordBytes * k, run.SpritePos + kSpritePosRecordBytes * k, kBoxRecordBytes);
    }
    run.SpritePosSize = kBoxRecordBytes * count;
    AdjustRam(&run.SpritePos, run.SpritePosSize);
}

struct BandEntry {
    int32_t xStart;
    int32_t record;
};

// Puts each band of the count records at boxes in order where it stands, and
// returns the first record of the last band. With kOwners, placed[k] becomes
// the place of record k. The meter (or null) hears how many records are placed.
template <bool kOwners>
int32_t SortBands(char* boxes, int32_t count, std::vector<uint32_t>& placed, std::vector<int32_t>& starts,
                  ProgressMeter* meter) {
    std::vector<BandEntry> band;
    std::vector<char> records;
    int32_t open = 0, lastBand = 0;
    StageProgress progress(meter, ProgressStage::Order, count);
    while (open < count) {
        progress.Advance(open);
        starts.push_back(open);
        const int32_t bound = GetWord(boxes + kBoxRecordBytes * open + kYEndAt);
        int32_t end = open + 1;
        bool sorted = true;
        int32_t previous = GetWord(boxes + kBoxRecordBytes * open + kXStartAt);
        while (end < count && GetWord(boxes + kBoxRecordBytes * end + kYStartAt) < bound) {
            const int32_t xStart = GetWord(boxes + kBoxRecordBytes * end + kXStartAt);
            sorted = sorted && previous <= xStart;
            previous = xStart;
            ++end;
        }
        if (!sorted) {
            band.clear();
            for (int32_t k = open; k < end; ++k) band.push_back({GetWord(boxes + kBoxRecordBytes * k + kXStartAt), k});
            std::stable_sort(band.begin(), band.end(),
                             [](const BandEntry& a, const BandEntry& b) { return a.xStart < b.xStart; });
            records.assign(boxes + kBoxRecordBytes * open, boxes + kBoxRecordBytes * end);
            char* to = boxes + kBoxRecordBytes * open;
            for (const BandEntry& entry : band) {
                std::memcpy(to, records.data() + kBoxRecordBytes * (entry.record - open), kBoxRecordBytes);
                to += kBoxRecordBytes;
            }
            if constexpr (kOwners) {
                for (size_t k = 0; k < band.size(); ++k)
                    placed[static_cast<size_t>(band[k].record)] =
                        static_cast<uint32_t>(open) + static_cast<uint32_t>(k);
            }
        }
        lastBand = open;
        open = end;
    }
    return lastBand;
}

}  // namespace

void PredictOrder(RunState& run) {
    CompactSpritePos(run);
    std::fputs(" -> Predicting their order\n", run.Console);

    // The bands are put in order where they stand, and the compacted block
    // then becomes Coordinate: the same bytes as a copy, with no second list
    // of every box held at once.
    char* boxes = run.SpritePos;
    const int32_t count = run.SpritePosSize / kBoxRecordBytes;
    RunOwners* owners = run.Owners;
    // With owners: per record, its place in Coordinate.
    std::vector<uint32_t> placed;
    if (owners != nullptr) {
        placed.resize(static_cast<size_t>(count));
        std::iota(placed.begin(), placed.end(), 0u);
    }
    run.BandStarts.clear();
    const int32_t lastBand = owners != nullptr ? SortBands<true>(boxes, count, placed, run.BandStarts, run.Progress)
                                               : SortBands<false>(boxes, count, placed, run.BandStarts, run.Progress);

    ReleaseBuffer(run.Coordinate, run.CoordinateSize, run.CoordinateLoc);
    run.Coordinate = std::exchange(run.SpritePos, nullptr);
    run.CoordinateSize = run.SpritePosSize;
    // Where the last band was appended, as an append by bands leaves it.
    run.CoordinateLoc = kBoxRecordBytes * lastBand;

    ReleaseBuffer(run.Order, run.OrderSize, run.OrderLoc);
    ReleaseBuffer(run.SpritePos, run.SpritePosSize, run.SpritePosLoc);
    if (owners != nullptr) owners->Follow(std::move(placed));
}
