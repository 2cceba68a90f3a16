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
// "the first live index in a range whose box is near the outer box" through a
// segment tree holding the bounding rectangle of the live boxes under each
// node. Every fuse and every turn costs a few tree descents instead of a walk
// over the list, and the survivors, their slots and their unions are exactly
// those of the slot-by-slot pass.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "detect/stages.h"
#include "work_buffer.h"

namespace {

constexpr int32_t kRecordBytes = 20;

struct Box {
    int32_t x0, x1, y0, y1;
};

Box ReadBox(const char* at) { return {GetWord(at), GetWord(at + 4), GetWord(at + 8), GetWord(at + 12)}; }

void WriteBox(char* at, const Box& b) {
    PutWord(at, b.x0);
    PutWord(at + 4, b.x1);
    PutWord(at + 8, b.y0);
    PutWord(at + 12, b.y1);
}

Box Union(const Box& a, const Box& b) {
    return {a.x0 < b.x0 ? a.x0 : b.x0, a.x1 > b.x1 ? a.x1 : b.x1, a.y0 < b.y0 ? a.y0 : b.y0,
            a.y1 > b.y1 ? a.y1 : b.y1};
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

// With 0 <= start <= end on both axes no difference wraps, and "near on both
// axes" becomes a plain rectangle test: the inner box reaches the window
// [lo, hi] of the outer box on each axis (b1 >= lo and b0 <= hi). For D >= 0
// the window is the outer range widened by D; for D < 0 nearness means the
// ranges overlap with each starting before the other ends, a0 < b1 and
// b0 < a1, which is the window a0 + 1 .. a1 - 1.
struct Window {
    int64_t xLo, xHi, yLo, yHi;

    static Window Around(const Box& b, int32_t d) {
        if (d >= 0) return {int64_t{b.x0} - d, int64_t{b.x1} + d, int64_t{b.y0} - d, int64_t{b.y1} + d};
        return {int64_t{b.x0} + 1, int64_t{b.x1} - 1, int64_t{b.y0} + 1, int64_t{b.y1} - 1};
    }

    // Whether a box within the bounds (min start, max end on each axis) can reach the window.
    bool Reaches(const Box& bounds) const {
        return bounds.x1 >= xLo && bounds.x0 <= xHi && bounds.y1 >= yLo && bounds.y0 <= yHi;
    }
};

bool Plain(const Box& b) { return 0 <= b.x0 && b.x0 <= b.x1 && 0 <= b.y0 && b.y0 <= b.y1; }

// Bounding rectangles of the live boxes over index ranges. A node with no live
// box holds an empty rectangle (start INT32_MAX, end INT32_MIN), which reaches
// no window: every window's lo is above INT32_MIN for plain boxes.
class BoxTree {
public:
    explicit BoxTree(const std::vector<Box>& boxes) {
        const size_t n = boxes.size();
        while (leaves_ < n) leaves_ *= 2;
        nodes_.assign(2 * leaves_, kEmpty);
        for (size_t k = 0; k < n; ++k) nodes_[leaves_ + k] = boxes[k];
        for (size_t v = leaves_ - 1; v >= 1; --v) Pull(v);
    }

    void Set(size_t k, const Box& b) {
        size_t v = leaves_ + k;
        nodes_[v] = b;
        for (v /= 2; v >= 1; v /= 2) Pull(v);
    }

    void Clear(size_t k) { Set(k, kEmpty); }

    // The first index in [from, to) whose box reaches the window, or -1.
    int64_t FindFirst(size_t from, size_t to, const Window& w) const {
        if (from >= to) return -1;
        return Find(1, 0, leaves_, from, to, w);
    }

private:
    static constexpr Box kEmpty{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};

    void Pull(size_t v) { nodes_[v] = Union(nodes_[2 * v], nodes_[2 * v + 1]); }

    int64_t Find(size_t v, size_t lo, size_t hi, size_t from, size_t to, const Window& w) const {
        if (hi <= from || to <= lo || !w.Reaches(nodes_[v])) return -1;
        if (hi - lo == 1) return static_cast<int64_t>(lo);
        const size_t mid = lo + (hi - lo) / 2;
        const int64_t left = Find(2 * v, lo, mid, from, to, w);
        if (left >= 0) return left;
        return Find(2 * v + 1, mid, hi, from, to, w);
    }

    size_t leaves_ = 1;
    std::vector<Box> nodes_;
};

// The pass over plain boxes, by original index.
void FuseIndexed(std::vector<Box>& boxes, std::vector<bool>& alive, int32_t d) {
    const size_t n = boxes.size();
    BoxTree tree(boxes);
    for (size_t o = 0; o < n; ++o) {
        if (!alive[o]) continue;
        Box outer = boxes[o];
        Window window = Window::Around(outer, d);

        const int64_t before = tree.FindFirst(0, o, window);
        if (before >= 0) {
            const auto p = static_cast<size_t>(before);
            boxes[p] = Union(boxes[p], outer);
            tree.Set(p, boxes[p]);
            alive[o] = false;
            tree.Clear(o);
            continue;
        }

        size_t scan = o + 1;
        for (;;) {
            const int64_t after = tree.FindFirst(scan, n, window);
            if (after < 0) break;
            const auto q = static_cast<size_t>(after);
            outer = Union(outer, boxes[q]);
            window = Window::Around(outer, d);
            alive[q] = false;
            tree.Clear(q);
            scan = q + 1;
        }
        boxes[o] = outer;
        tree.Set(o, outer);
    }
}

// The same pass for lists holding boxes that are not plain (a negative
// coordinate or a start behind its end), where differences may wrap: the
// nearness test is taken word by word.
void FuseByComparison(std::vector<Box>& boxes, std::vector<bool>& alive, int32_t d) {
    const size_t n = boxes.size();
    for (size_t o = 0; o < n; ++o) {
        if (!alive[o]) continue;
        Box outer = boxes[o];
        bool taken = false;
        for (size_t p = 0; p < o && !taken; ++p) {
            if (alive[p] && Near(outer, boxes[p], d)) {
                boxes[p] = Union(boxes[p], outer);
                alive[o] = false;
                taken = true;
            }
        }
        if (taken) continue;
        for (size_t q = o + 1; q < n; ++q) {
            if (alive[q] && Near(outer, boxes[q], d)) {
                outer = Union(outer, boxes[q]);
                alive[q] = false;
            }
        }
        boxes[o] = outer;
    }
}

}  // namespace

void FuseSimilarSprites(RunState& run) {
    std::fputs(" -> Finding any final similar positioned sprites, and fusing if true\n", run.Console);

    const int32_t count = run.SpritePosSize / kRecordBytes;
    std::vector<Box> boxes(static_cast<size_t>(count));
    bool plain = true;
    for (int32_t k = 0; k < count; ++k) {
        boxes[static_cast<size_t>(k)] = ReadBox(run.SpritePos + kRecordBytes * k);
        plain = plain && Plain(boxes[static_cast<size_t>(k)]);
    }

    std::vector<bool> alive(static_cast<size_t>(count), true);
    if (plain) {
        FuseIndexed(boxes, alive, run.SpriteDistance);
    } else {
        FuseByComparison(boxes, alive, run.SpriteDistance);
    }

    // Survivors move down into their slots with their own Age words; a
    // record only ever moves to a lower address, so nothing is overwritten
    // before it is read.
    int32_t kept = 0;
    for (int32_t k = 0; k < count; ++k) {
        if (!alive[static_cast<size_t>(k)]) continue;
        char* to = run.SpritePos + kRecordBytes * kept;
        const int32_t age = GetWord(run.SpritePos + kRecordBytes * k + 16);
        WriteBox(to, boxes[static_cast<size_t>(k)]);
        PutWord(to + 16, age);
        ++kept;
    }
    if (kept < count) {
        run.SpritePosSize = kRecordBytes * kept;
        AdjustRam(&run.SpritePos, run.SpritePosSize);
    }
    run.SpritePosLoc = run.SpritePosSize;
}
