// Box fusing the slow way: every turn compares the outer box with every other
// record in slot order, and every fuse deletes a record by moving the rest of
// the list down byte by byte and shrinking the block. The deleted record's
// set joins the set of the record that takes the union.
#include <cstdio>

#include "core/list_layout.h"
#include "core/work_buffer.h"
#include "reference/reference_stages.h"

namespace {

constexpr int32_t kRecord = kSpritePosRecordBytes;

// Serves both axes, with touching or overlapping spans counted as near. With d = 3, spans 0 to 10
// and 13 to 20 are near, since 13 - 10 = 3; a second span starting at 14 would not be.
bool NearOnAxis(int32_t a0, int32_t a1, int32_t b0, int32_t b1, int32_t d) {
    const int32_t t = Diff32(a0, b1);
    if (t >= 0) {
        return t <= d;
    }
    const int32_t u = Diff32(b0, a1);
    if (u < 0) {
        return true;
    }
    return u <= d;
}

// The set of slot `gone` joins that of slot `taker`, and goes.
void JoinSet(RunSets* sets, int32_t gone, int32_t taker) {
    if (sets == nullptr) return;
    std::vector<uint32_t>& to = (*sets)[static_cast<size_t>(taker)];
    const std::vector<uint32_t>& from = (*sets)[static_cast<size_t>(gone)];
    // Joined before the erase, which destroys the source set. Both callers pass a taker below
    // gone, so the erase does not shift the taker's slot.
    to.insert(to.end(), from.begin(), from.end());
    sets->erase(sets->begin() + gone);
}

void RemoveRecord(RunState& run, int32_t slot) {
    // Copying upwards from the lowest byte is right here, because each target lies below its
    // source and is overwritten only after it has been moved.
    for (int32_t k = kRecord * (slot + 1); k < run.SpritePosSize; ++k) {
        run.SpritePos[k - kRecord] = run.SpritePos[k];
    }
    run.SpritePosSize -= kRecord;
    AdjustRam(&run.SpritePos, run.SpritePosSize);
}

}  // namespace

void ReferenceBoxFusingWithSets(RunState& run, RunSets* sets) {
    std::fputs(" -> Finding any final similar positioned sprites, and fusing if true\n", run.Console);
    const int32_t d = run.SpriteDistance;

    int32_t i = 0;
    // The count is worked out afresh each turn, as fuses shrink the list.
    while (i < run.SpritePosSize / kRecord) {
        run.SpritePosLoc = kRecord * i;
        int32_t ax0 = ReadWord(run.SpritePos, run.SpritePosLoc);
        int32_t ax1 = ReadWord(run.SpritePos, run.SpritePosLoc);
        int32_t ay0 = ReadWord(run.SpritePos, run.SpritePosLoc);
        int32_t ay1 = ReadWord(run.SpritePos, run.SpritePosLoc);
        run.SpritePosLoc = kRecord * (i + 1);

        bool outerDeleted = false;
        int32_t j = 0;
        while (j < run.SpritePosSize / kRecord) {
            if (j == i) {
                j = j + 1;
                continue;
            }
            int32_t loc = kRecord * j;
            const int32_t bx0 = ReadWord(run.SpritePos, loc);
            const int32_t bx1 = ReadWord(run.SpritePos, loc);
            const int32_t by0 = ReadWord(run.SpritePos, loc);
            const int32_t by1 = ReadWord(run.SpritePos, loc);
            // Boxes must be near on both axes; being level on one alone does not fuse them.
            if (!(NearOnAxis(ax0, ax1, bx0, bx1, d) && NearOnAxis(ay0, ay1, by0, by1, d))) {
                j = j + 1;
                continue;
            }
            const int32_t ux0 = ax0 < bx0 ? ax0 : bx0;
            const int32_t ux1 = ax1 > bx1 ? ax1 : bx1;
            const int32_t uy0 = ay0 < by0 ? ay0 : by0;
            const int32_t uy1 = ay1 > by1 ? ay1 : by1;
            // The union stays in the lower slot. Here that is the outer box, so its local copy
            // grows too and the rest of the scan compares against the larger box. j is not
            // advanced, since the next record has slid into its slot; records already passed are
            // not revisited in this turn.
            if (i < j) {
                ax0 = ux0;
                ax1 = ux1;
                ay0 = uy0;
                ay1 = uy1;
                loc = kRecord * i;
                WriteWord(run.SpritePos, loc, ax0);
                WriteWord(run.SpritePos, loc, ax1);
                WriteWord(run.SpritePos, loc, ay0);
                WriteWord(run.SpritePos, loc, ay1);
                RemoveRecord(run, j);
                JoinSet(sets, j, i);
            } else {
                // The outer box joins an earlier record and its own slot goes, so its scan ends.
                loc = kRecord * j;
                WriteWord(run.SpritePos, loc, ux0);
                WriteWord(run.SpritePos, loc, ux1);
                WriteWord(run.SpritePos, loc, uy0);
                WriteWord(run.SpritePos, loc, uy1);
                RemoveRecord(run, i);
                JoinSet(sets, i, j);
                outerDeleted = true;
                break;
            }
        }
        // After the outer record is deleted, slot i already holds the next one. If slot 2 of four
        // fuses into slot 0, the old slot 3 becomes the next outer box at i = 2.
        if (!outerDeleted) {
            i = i + 1;
        }
    }
    run.SpritePosLoc = run.SpritePosSize;
}
