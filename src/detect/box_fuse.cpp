// Box fusing: one pass over the SpritePos records that fuses boxes lying near
// each other on X and on Y.
//
// The pass has a fixed shape. Records take turns in slot order. In a turn the
// outer record is compared with the other records, scanning from slot 0:
//  - the first near record before it takes the union, the outer record is
//    deleted and the turn ends (the record that moves into its slot has the
//    next turn);
//  - otherwise every near record after it is absorbed in scan order: the outer
//    box grows, the absorbed record is deleted, and the scan goes on with the
//    record that moved into that slot, never going back to records it passed.
// Deleting keeps the relative order of the rest, so a record's slot order is
// the order of its original index. We keep records by that index and find
// "the smallest live index in a range whose box is near the outer box"
// through LiveBoxes (live_boxes.h): levels of uniform grids, each box in the
// finest one where it touches few cells, which answer a search with a small
// window from the few cells it touches at each level, and pairs of search
// trees (BoxIndex) for the windows a grid does not take. Every fuse and every turn costs a few searches instead of a
// walk over the list, and the survivors, their slots and their unions are
// exactly those of the slot-by-slot pass.
//
// When the run records its runs' owners, the pass also notes every fuse in
// `into`, by original index: into[gone] is the record that took it, which
// always stands before it. The passes by comparison and by row have a second
// form for it (kOwners); the indexed pass, whose own code stays as one for
// both, is given `into` or null and tests it at each fuse, outside its
// searches.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "core/list_layout.h"
#include "core/progress.h"
#include "core/run_owners.h"
#include "core/work_buffer.h"
#include "detect/live_boxes.h"
#include "detect/stages.h"

namespace {

using fusing::Box;
using fusing::LiveBoxes;
using fusing::Window;

constexpr int32_t kRecordBytes = kSpritePosRecordBytes;

Box ReadBox(const char* at) {
    return {GetWord(at + kXStartAt), GetWord(at + kXEndAt), GetWord(at + kYStartAt), GetWord(at + kYEndAt)};
}

void WriteBox(char* at, const Box& b) {
    PutWord(at + kXStartAt, b.x0);
    PutWord(at + kXEndAt, b.x1);
    PutWord(at + kYStartAt, b.y0);
    PutWord(at + kYEndAt, b.y1);
}

// Nearness of the outer range a0..a1 and the inner range b0..b1 on one axis,
// with signed 32-bit differences as they wrap on a 32-bit machine.
bool NearOnAxis(int32_t a0, int32_t a1, int32_t b0, int32_t b1, int32_t d) {
    const int32_t t = Diff32(a0, b1);
    if (t >= 0) return t <= d;
    const int32_t u = Diff32(b0, a1);
    return u < 0 || u <= d;
}

bool Near(const Box& outer, const Box& inner, int32_t d) {
    return NearOnAxis(outer.x0, outer.x1, inner.x0, inner.x1, d) &&
           NearOnAxis(outer.y0, outer.y1, inner.y0, inner.y1, d);
}

// Records opened in the same row of the sheet lie next to each other in the
// list, so once the outer box has begun to take records, the next one it
// takes is often one of the few after the last: those are looked at in turn
// before a search.
constexpr size_t kLookAhead = 8;

// The smallest live index from `scan` on whose box reaches the window.
std::optional<uint32_t> NextAfter(LiveBoxes& live, const std::vector<Box>& boxes, const std::vector<bool>& alive,
                                  size_t scan, const Window& window) {
    const size_t n = boxes.size(), end = std::min(n, scan + kLookAhead);
    for (size_t k = scan; k < end; ++k) {
        if (alive[k] && window.Reaches(boxes[k])) return static_cast<uint32_t>(k);
    }
    return end < n ? live.FindFirst(end, n, window) : std::nullopt;
}

// The pass over plain boxes, by original index; into, when not null, gets
// each fuse; progress, when not null, how many outer boxes are through.
void FuseIndexed(std::vector<Box>& boxes, std::vector<bool>& alive, int32_t d, uint32_t* into,
                 StageProgress* progress = nullptr) {
    const size_t n = boxes.size();
    LiveBoxes live(boxes, d);
    // The record that took the last outer record in: a box that grows by
    // taking records in turn often takes the next one too, and when it
    // reaches the outer box only the records before it are left to search.
    std::optional<uint32_t> taker;
    for (size_t o = 0; o < n; ++o) {
        if (progress != nullptr) progress->Advance(static_cast<int64_t>(o));
        if (!alive[o]) continue;
        Box outer = boxes[o];
        Window window = Window::Around(outer, d);

        std::optional<uint32_t> before;
        if (taker && alive[*taker] && window.Reaches(boxes[*taker])) {
            before = live.FindFirst(0, *taker, window);
            if (!before) before = taker;
        } else {
            before = live.FindFirst(0, o, window);
        }
        if (before) {
            const uint32_t p = *before;
            taker = p;
            live.Grow(p, fusing::Union(boxes[p], outer));
            alive[o] = false;
            live.Remove(o);
            if (into != nullptr) into[o] = p;
            continue;
        }

        // While the outer box grows its stored box stays as it was: no
        // search of this turn covers index o.
        bool grown = false;
        size_t scan = o + 1;
        while (const std::optional<uint32_t> after =
                   grown ? NextAfter(live, boxes, alive, scan, window) : live.FindFirst(scan, n, window)) {
            const uint32_t q = *after;
            outer = fusing::Union(outer, boxes[q]);
            window = Window::Around(outer, d);
            alive[q] = false;
            live.Remove(q);
            if (into != nullptr) into[q] = static_cast<uint32_t>(o);
            grown = true;
            scan = q + 1;
        }
        if (grown) live.Grow(o, outer);
    }
}

// The same pass for lists holding boxes that are not plain (a negative
// coordinate or a start behind its end), where differences may wrap: the
// nearness test is taken word by word.
template <bool kOwners>
void FuseByComparison(std::vector<Box>& boxes, std::vector<bool>& alive, int32_t d, std::vector<uint32_t>& into,
                      StageProgress& progress) {
    const size_t n = boxes.size();
    for (size_t o = 0; o < n; ++o) {
        progress.Advance(static_cast<int64_t>(o));
        if (!alive[o]) continue;
        Box outer = boxes[o];
        bool taken = false;
        for (size_t p = 0; p < o && !taken; ++p) {
            if (alive[p] && Near(outer, boxes[p], d)) {
                boxes[p] = fusing::Union(boxes[p], outer);
                alive[o] = false;
                taken = true;
                if constexpr (kOwners) into[o] = static_cast<uint32_t>(p);
            }
        }
        if (taken) continue;
        for (size_t q = o + 1; q < n; ++q) {
            if (alive[q] && Near(outer, boxes[q], d)) {
                outer = fusing::Union(outer, boxes[q]);
                alive[q] = false;
                if constexpr (kOwners) into[q] = static_cast<uint32_t>(o);
            }
        }
        boxes[o] = outer;
    }
}

// Boxes one row high, as box building leaves them at a distance of 0 or
// below. With a negative distance two of them are never near on Y (that
// needs a0 < b1 on the same row). At 0 a box is near only boxes of its own
// row, and a union of two stays in that row, so the pass falls apart into
// one pass per row; a row whose boxes share no column has nothing to fuse.
// False where the list is not of that kind.
template <bool kOwners>
bool FuseOneRowBoxes(std::vector<Box>& boxes, std::vector<bool>& alive, int32_t d, std::vector<uint32_t>& into,
                     StageProgress& progress) {
    if (d > 0) return false;
    for (const Box& b : boxes) {
        if (b.y0 != b.y1) return false;
    }
    if (d < 0) return true;
    // The boxes by row, in list order within a row.
    std::vector<uint32_t> order(boxes.size());
    for (uint32_t k = 0; k < order.size(); ++k) order[k] = k;
    const auto byRow = [&](uint32_t a, uint32_t b) { return boxes[a].y0 < boxes[b].y0; };
    if (!std::is_sorted(order.begin(), order.end(), byRow)) std::stable_sort(order.begin(), order.end(), byRow);

    std::vector<Box> row;
    std::vector<bool> rowAlive;
    std::vector<uint32_t> rowInto;
    std::vector<std::pair<int32_t, int32_t>> spans;
    for (size_t first = 0, last; first < order.size(); first = last) {
        progress.Advance(static_cast<int64_t>(first));
        last = first + 1;
        while (last < order.size() && boxes[order[last]].y0 == boxes[order[first]].y0) ++last;
        spans.clear();
        for (size_t k = first; k < last; ++k) spans.emplace_back(boxes[order[k]].x0, boxes[order[k]].x1);
        if (!std::is_sorted(spans.begin(), spans.end())) std::sort(spans.begin(), spans.end());
        bool shared = false;
        for (size_t k = 1; k < spans.size() && !shared; ++k) shared = spans[k].first <= spans[k - 1].second;
        if (!shared) continue;
        row.clear();
        for (size_t k = first; k < last; ++k) row.push_back(boxes[order[k]]);
        rowAlive.assign(row.size(), true);
        if constexpr (kOwners) rowInto.resize(row.size());
        FuseIndexed(row, rowAlive, d, kOwners ? rowInto.data() : nullptr);
        for (size_t k = first; k < last; ++k) {
            boxes[order[k]] = row[k - first];
            alive[order[k]] = rowAlive[k - first];
            if constexpr (kOwners) {
                if (!rowAlive[k - first]) into[order[k]] = order[first + rowInto[k - first]];
            }
        }
    }
    return true;
}

// Whether the list is one that box building leaves at a distance of 0 or
// below when every run is a box: records one row high, row after row from
// the top, each row's records from the left, each starting past the end of
// the one before. No two of them share a column of the same row, so none is
// near another (see FuseOneRowBoxes) and the pass would change nothing. Read
// from the list itself, before any copy of it is made.
bool NothingToFuse(const RunState& run) {
    if (run.SpriteDistance > 0) return false;
    const int32_t count = run.SpritePosSize / kRecordBytes;
    int64_t row = -1, before = -1;
    for (int32_t k = 0; k < count; ++k) {
        const Box b = ReadBox(run.SpritePos + kRecordBytes * k);
        if (b.y0 != b.y1 || !fusing::Plain(b) || b.y0 < row) return false;
        if (b.y0 > row) {
            row = b.y0;
            before = -1;
        }
        if (b.x0 <= before) return false;
        before = b.x1;
    }
    return true;
}

// The pass in the form the list takes.
template <bool kOwners>
void Fuse(std::vector<Box>& boxes, std::vector<bool>& alive, int32_t d, bool plain, std::vector<uint32_t>& into,
          StageProgress& progress) {
    if (plain) {
        if (!FuseOneRowBoxes<kOwners>(boxes, alive, d, into, progress))
            FuseIndexed(boxes, alive, d, kOwners ? into.data() : nullptr, &progress);
    } else {
        FuseByComparison<kOwners>(boxes, alive, d, into, progress);
    }
}

}  // namespace

void FuseSimilarSprites(RunState& run) {
    std::fputs(" -> Finding any final similar positioned sprites, and fusing if true\n", run.Console);
    if (NothingToFuse(run)) {
        run.SpritePosLoc = run.SpritePosSize;
        return;
    }

    const int32_t count = run.SpritePosSize / kRecordBytes;
    std::vector<Box> boxes(static_cast<size_t>(count));
    bool plain = true;
    for (int32_t k = 0; k < count; ++k) {
        boxes[static_cast<size_t>(k)] = ReadBox(run.SpritePos + kRecordBytes * k);
        plain = plain && fusing::Plain(boxes[static_cast<size_t>(k)]);
    }

    std::vector<bool> alive(static_cast<size_t>(count), true);
    // Counted in boxes: those the pass has taken as the outer box, or its
    // rows' first boxes where it goes row by row.
    StageProgress progress(run.Progress, ProgressStage::Fuse, count);
    RunOwners* owners = run.Owners;
    // With owners: per record, the one it was fused into, or itself.
    std::vector<uint32_t> into;
    if (owners == nullptr) {
        Fuse<false>(boxes, alive, run.SpriteDistance, plain, into, progress);
    } else {
        into.resize(static_cast<size_t>(count));
        std::iota(into.begin(), into.end(), 0u);
        Fuse<true>(boxes, alive, run.SpriteDistance, plain, into, progress);
    }

    // Survivors move down into their slots with their own Age words; a
    // record only ever moves to a lower address, so nothing is overwritten
    // before it is read.
    int32_t kept = 0;
    for (int32_t k = 0; k < count; ++k) {
        if (!alive[static_cast<size_t>(k)]) continue;
        char* to = run.SpritePos + kRecordBytes * kept;
        const int32_t age = GetWord(run.SpritePos + kRecordBytes * k + kAgeAt);
        WriteBox(to, boxes[static_cast<size_t>(k)]);
        PutWord(to + kAgeAt, age);
        ++kept;
    }
    if (kept < count) {
        run.SpritePosSize = kRecordBytes * kept;
        AdjustRam(&run.SpritePos, run.SpritePosSize);
    }
    run.SpritePosLoc = run.SpritePosSize;

    if (owners != nullptr) {
        // Each record's slot: its own where it stayed, else its taker's,
        // which stands before it and so is known already.
        uint32_t slot = 0;
        for (size_t k = 0; k < into.size(); ++k) into[k] = alive[k] ? slot++ : into[into[k]];
        owners->Follow(std::move(into));
    }
}
