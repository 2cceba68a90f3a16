// Order prediction: drops the Age word of every SpritePos record, then puts
// the 16-byte boxes into reading order in Coordinate.
//
// The list is cut into bands: a band opens with a record, its bound is that
// record's YEnd, and it takes the records right after it as long as each
// starts above the bound (YStart < bound); the first that does not opens the
// next band. The bound is never widened by the records that join. Each band is
// sorted by XStart, stably, and follows the bands before it in Coordinate.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "detect/stages.h"
#include "work_buffer.h"

namespace {

constexpr int32_t kFullRecordBytes = 20;
constexpr int32_t kBoxBytes = 16;

// Moves every record's four coordinates down to 16-byte slots, front to back;
// each destination lies at or before its source, so nothing is lost.
void CompactSpritePos(RunState& run) {
    const int32_t count = run.SpritePosSize / kFullRecordBytes;
    for (int32_t k = 1; k < count; ++k) {
        std::memmove(run.SpritePos + kBoxBytes * k, run.SpritePos + kFullRecordBytes * k, kBoxBytes);
    }
    run.SpritePosSize = kBoxBytes * count;
    AdjustRam(&run.SpritePos, run.SpritePosSize);
}

struct BandEntry {
    int32_t xStart;
    int32_t record;
};

}  // namespace

void PredictOrder(RunState& run) {
    CompactSpritePos(run);
    std::fputs(" -> Predicting their order\n", run.Console);

    run.CoordinateSize = 0;
    AdjustRam(&run.Coordinate, run.CoordinateSize);

    const int32_t count = run.SpritePosSize / kBoxBytes;
    if (count > 0) {
        run.CoordinateSize = kBoxBytes * count;
        AdjustRam(&run.Coordinate, run.CoordinateSize);
    }

    const char* boxes = run.SpritePos;
    std::vector<BandEntry> band;
    int32_t open = 0;
    while (open < count) {
        const int32_t bound = GetWord(boxes + kBoxBytes * open + 12);
        int32_t end = open + 1;
        while (end < count && GetWord(boxes + kBoxBytes * end + 8) < bound) ++end;

        band.clear();
        for (int32_t k = open; k < end; ++k) band.push_back({GetWord(boxes + kBoxBytes * k), k});
        std::stable_sort(band.begin(), band.end(),
                         [](const BandEntry& a, const BandEntry& b) { return a.xStart < b.xStart; });

        run.CoordinateLoc = kBoxBytes * open;
        char* to = run.Coordinate + run.CoordinateLoc;
        for (const BandEntry& entry : band) {
            std::memcpy(to, boxes + kBoxBytes * entry.record, kBoxBytes);
            to += kBoxBytes;
        }
        open = end;
    }

    ReleaseBuffer(run.Order, run.OrderSize, run.OrderLoc);
    ReleaseBuffer(run.SpritePos, run.SpritePosSize, run.SpritePosLoc);
}
