// Box building, step by step: every run is tested against every record in
// list order, the age first; every record opened costs one resize. A run's
// set goes to the first record that takes it, or with it to the record it
// opens.
#include <cstdio>

#include "core/list_layout.h"
#include "core/work_buffer.h"
#include "reference/reference_stages.h"

namespace {

// Distance is measured between end coordinates, and overlapping spans are near. For a record
// spanning 10 to 20 and a distance of 2, a run starting at 22 is near and one starting at 23 is
// not; on the other side, a run ending at 8 is near and one ending at 7 is not.
bool NearOnX(int32_t start, int32_t end, int32_t xStart, int32_t xEnd, int32_t distance) {
    const int32_t t = Diff32(start, xEnd);
    if (t >= 0) return t <= distance;
    const int32_t u = Diff32(xStart, end);
    if (u < 0) return true;
    return u <= distance;
}

}  // namespace

// On entry sets, if given, holds one set per run in list order; on return it holds one per record
// of SpritePos. PixelList is used up and released.
void ReferenceBoxBuildWithSets(RunState& run, RunSets* sets) {
    std::fputs(" -> Finding Sprite Positions\n", run.Console);
    const int32_t distance = run.SpriteDistance;
    RunSets records;  // one per record
    size_t runIndex = 0;

    run.SpritePosSize = 0;
    run.SpritePosLoc = 0;
    AdjustRam(&run.SpritePos, run.SpritePosSize);

    int32_t y = 0;
    run.PixelListLoc = 0;
    int32_t w = ReadWord(run.PixelList, run.PixelListLoc);
    while (w != kListEnd) {
        while (w != kRowEnd) {
            const int32_t start = w;
            const int32_t end = ReadWord(run.PixelList, run.PixelListLoc);
            bool taken = false;
            for (run.SpritePosLoc = 0; run.SpritePosLoc < run.SpritePosSize;
                 run.SpritePosLoc += kSpritePosRecordBytes) {
                char* record = run.SpritePos + run.SpritePosLoc;
                // The age is the number of rows since a run last touched the record. With a
                // distance of 2, a record touched on row 5 can still take a run on row 7, but not
                // on row 8.
                if (GetWord(record + kAgeAt) > distance) continue;
                const int32_t xStart = GetWord(record + kXStartAt);
                const int32_t xEnd = GetWord(record + kXEndAt);
                if (!NearOnX(start, end, xStart, xEnd, distance)) continue;
                PutWord(record + kXStartAt, start < xStart ? start : xStart);
                PutWord(record + kXEndAt, end > xEnd ? end : xEnd);
                PutWord(record + kYEndAt, y);
                PutWord(record + kAgeAt, 0);
                // The loop does not stop at the first match: every near record is widened, but the
                // set is copied once so that it is not duplicated.
                if (sets != nullptr && !taken) {
                    std::vector<uint32_t>& to = records[static_cast<size_t>(run.SpritePosLoc / kSpritePosRecordBytes)];
                    to.insert(to.end(), (*sets)[runIndex].begin(), (*sets)[runIndex].end());
                }
                taken = true;
            }
            if (!taken) {
                run.SpritePosSize += kSpritePosRecordBytes;
                AdjustRam(&run.SpritePos, run.SpritePosSize);
                // The search loop ended with SpritePosLoc at the old size, so these five words
                // fill the new record, age last.
                WriteWord(run.SpritePos, run.SpritePosLoc, start);
                WriteWord(run.SpritePos, run.SpritePosLoc, end);
                WriteWord(run.SpritePos, run.SpritePosLoc, y);
                WriteWord(run.SpritePos, run.SpritePosLoc, y);
                WriteWord(run.SpritePos, run.SpritePosLoc, 0);
                if (sets != nullptr) records.push_back((*sets)[runIndex]);
            }
            ++runIndex;
            w = ReadWord(run.PixelList, run.PixelListLoc);
        }
        for (run.SpritePosLoc = 0; run.SpritePosLoc < run.SpritePosSize; run.SpritePosLoc += kSpritePosRecordBytes) {
            char* age = run.SpritePos + run.SpritePosLoc + kAgeAt;
            const int32_t value = GetWord(age);
            // Ageing stops at distance + 1, which is enough to keep the record closed.
            if (value <= distance) PutWord(age, Add32(value, 1));
        }
        w = ReadWord(run.PixelList, run.PixelListLoc);
        y = y + 1;
    }
    ReleaseBuffer(run.PixelList, run.PixelListSize, run.PixelListLoc);
    if (sets != nullptr) *sets = records;
}
