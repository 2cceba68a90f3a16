// Order prediction the slow way: the compaction word by word, then each band
// built in Order by insertion with byte moves and appended to Coordinate.
// Each record's set is inserted and appended with it.
#include <cstdio>

#include "core/list_layout.h"
#include "core/work_buffer.h"
#include "reference/reference_stages.h"

namespace {

// Returns the record's place in Order.
int32_t InsertIntoOrder(RunState& run, int32_t xStart, int32_t xEnd, int32_t yStart, int32_t yEnd) {
    int32_t at = run.OrderSize;
    for (int32_t loc = 0; loc < run.OrderSize; loc += kBoxRecordBytes) {
        if (GetWord(run.Order + loc + kXStartAt) > xStart) {
            at = loc;
            break;
        }
    }
    const int32_t oldEnd = run.OrderSize;
    run.OrderSize += kBoxRecordBytes;
    AdjustRam(&run.Order, run.OrderSize);
    for (int32_t k = oldEnd - 1; k >= at; --k) {
        run.Order[k + kBoxRecordBytes] = run.Order[k];
    }
    run.OrderLoc = at;
    WriteWord(run.Order, run.OrderLoc, xStart);
    WriteWord(run.Order, run.OrderLoc, xEnd);
    WriteWord(run.Order, run.OrderLoc, yStart);
    WriteWord(run.Order, run.OrderLoc, yEnd);
    return at / kBoxRecordBytes;
}

}  // namespace

void ReferenceOrderPredictionWithSets(RunState& run, RunSets* sets) {
    RunSets placed, band;  // the sets of Coordinate and of Order
    // Compaction: record i's four words go from 20 * i to 16 * i.
    const int32_t count = run.SpritePosSize / kSpritePosRecordBytes;
    for (int32_t i = 1; i < count; ++i) {
        for (int32_t w = 0; w < kBoxRecordBytes / kWordBytes; ++w) {
            int32_t from = kSpritePosRecordBytes * i + kWordBytes * w;
            int32_t to = kBoxRecordBytes * i + kWordBytes * w;
            const int32_t word = ReadWord(run.SpritePos, from);
            WriteWord(run.SpritePos, to, word);
        }
    }
    run.SpritePosSize = kBoxRecordBytes * count;
    AdjustRam(&run.SpritePos, run.SpritePosSize);

    std::fputs(" -> Predicting their order\n", run.Console);
    run.CoordinateSize = 0;
    AdjustRam(&run.Coordinate, run.CoordinateSize);

    run.SpritePosLoc = 0;
    while (run.SpritePosLoc < run.SpritePosSize) {
        const int32_t bound = GetWord(run.SpritePos + run.SpritePosLoc + kYEndAt);

        run.OrderSize = 0;
        AdjustRam(&run.Order, run.OrderSize);
        band.clear();

        // The opening record, then every following record that starts above the bound.
        int32_t loc = run.SpritePosLoc;
        do {
            int32_t read = loc;
            const int32_t xStart = ReadWord(run.SpritePos, read);
            const int32_t xEnd = ReadWord(run.SpritePos, read);
            const int32_t yStart = ReadWord(run.SpritePos, read);
            const int32_t yEnd = ReadWord(run.SpritePos, read);
            const int32_t at = InsertIntoOrder(run, xStart, xEnd, yStart, yEnd);
            if (sets != nullptr) band.insert(band.begin() + at, (*sets)[static_cast<size_t>(loc / kBoxRecordBytes)]);
            loc += kBoxRecordBytes;
        } while (loc < run.SpritePosSize && GetWord(run.SpritePos + loc + kYStartAt) < bound);

        run.CoordinateLoc = run.CoordinateSize;
        run.CoordinateSize += run.OrderSize;
        AdjustRam(&run.Coordinate, run.CoordinateSize);
        for (int32_t k = 0; k < run.OrderSize; ++k) {
            run.Coordinate[run.CoordinateLoc + k] = run.Order[k];
        }
        placed.insert(placed.end(), band.begin(), band.end());

        run.SpritePosLoc = loc;
    }

    ReleaseBuffer(run.Order, run.OrderSize, run.OrderLoc);
    ReleaseBuffer(run.SpritePos, run.SpritePosSize, run.SpritePosLoc);
    if (sets != nullptr) *sets = placed;
}
