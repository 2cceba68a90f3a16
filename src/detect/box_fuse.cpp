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
// "the smallest live index in a range whose box is near the outer box" with a
// pair of search trees over the live boxes (BoxIndex below). Every fuse and every turn
// costs a few tree searches instead of a walk over the list, and the
// survivors, their slots and their unions are exactly those of the
// slot-by-slot pass.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>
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

// The live boxes, for "the smallest index in [from, to) whose box reaches a
// window". The leaves hold the boxes in a given order; each node keeps the
// bounding rectangle of its live boxes and the smallest and largest live index
// under it, and a search goes down only where a box may reach the window with
// an index in range and below the best found so far. Growing and deleting a
// box update the path to its leaf. A search can be given a budget of nodes and
// then gives up when it is spent.
class BoxTree {
public:
    BoxTree(const std::vector<Box>& boxes, const std::vector<uint32_t>& order) : leafOf_(boxes.size()) {
        const size_t n = boxes.size();
        while (leaves_ < n) leaves_ *= 2;
        nodes_.assign(2 * leaves_, kEmpty);
        for (size_t at = 0; at < n; ++at) {
            const uint32_t k = order[at];
            leafOf_[k] = leaves_ + at;
            nodes_[leaves_ + at] = {boxes[k], k, k};
        }
        for (size_t v = leaves_ - 1; v >= 1; --v) Pull(v);
    }

    void Set(size_t k, const Box& b) { Put(leafOf_[k], {b, static_cast<uint32_t>(k), static_cast<uint32_t>(k)}); }
    void Clear(size_t k) { Put(leafOf_[k], kEmpty); }

    // Searches [from, to) with at most `budget` node visits. False when the
    // budget ran out; otherwise *found is the index, or -1 for none, and
    // *visits the nodes the search took.
    bool FindFirst(size_t from, size_t to, const Window& w, int64_t budget, int64_t* found, int64_t* visits) const {
        Search search{w, static_cast<uint32_t>(from), static_cast<uint32_t>(to), kNone, budget};
        if (from < to) Find(1, search);
        if (search.budget < 0) return false;
        *found = search.best == kNone ? -1 : int64_t{search.best};
        *visits = budget - search.budget;
        return true;
    }

private:
    static constexpr uint32_t kNone = UINT32_MAX;

    struct Node {
        Box bounds;
        uint32_t minIndex, maxIndex;
    };
    // No live box: no index (the largest is 0 so that it never raises a
    // parent's), and an empty rectangle (start INT32_MAX, end INT32_MIN),
    // which reaches no window: every window's lo is above INT32_MIN for plain
    // boxes.
    static constexpr Node kEmpty{{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN}, kNone, 0};

    struct Search {
        const Window& window;
        uint32_t from, to;
        uint32_t best;
        int64_t budget;
    };

    void Put(size_t v, const Node& leaf) {
        nodes_[v] = leaf;
        for (v /= 2; v >= 1; v /= 2) Pull(v);
    }

    void Pull(size_t v) {
        const Node& a = nodes_[2 * v];
        const Node& b = nodes_[2 * v + 1];
        nodes_[v] = {Union(a.bounds, b.bounds), std::min(a.minIndex, b.minIndex), std::max(a.maxIndex, b.maxIndex)};
    }

    void Find(size_t v, Search& s) const {
        if (--s.budget < 0) return;
        const Node& node = nodes_[v];
        if (node.minIndex == kNone || node.maxIndex < s.from || node.minIndex >= std::min(s.to, s.best) ||
            !s.window.Reaches(node.bounds)) {
            return;
        }
        if (v >= leaves_) {
            s.best = node.minIndex;
            return;
        }
        size_t first = 2 * v, second = 2 * v + 1;
        if (nodes_[second].minIndex < nodes_[first].minIndex) std::swap(first, second);
        Find(first, s);
        Find(second, s);
    }

    size_t leaves_ = 1;
    std::vector<Node> nodes_;
    std::vector<size_t> leafOf_;
};

// Two trees over the same boxes, in two leaf orders that fail in different
// places. In index order a node covers consecutive records; since records
// come roughly row by row, that prunes well, except where many tall boxes
// cross the same rows (a node spanning several rows spans the whole width).
// In the second order the boxes are grouped by bands of kBandRows rows of
// their first row and by XStart within a band, so a node covers boxes that lie
// together on the sheet; that one does badly where records skipped earlier in
// a turn lie among the candidates of the same band. A search runs on both in
// turn with a doubling budget, so it costs about what the better one costs.
class BoxIndex {
public:
    static constexpr int32_t kBandRows = 32;

    explicit BoxIndex(const std::vector<Box>& boxes)
        : byIndex_(boxes, IndexOrder(boxes.size())), byPlace_(boxes, PlaceOrder(boxes)) {}

    void Set(size_t k, const Box& b) {
        byIndex_.Set(k, b);
        byPlace_.Set(k, b);
    }

    void Clear(size_t k) {
        byIndex_.Clear(k);
        byPlace_.Clear(k);
    }

    // The smallest live index in [from, to) whose box reaches the window, or
    // -1. Searches that follow each other look alike, so the tree that
    // answered the last one goes first, with a budget of about what it took
    // then; when that is not enough, both trees take turns with doubling
    // budgets.
    int64_t FindFirst(size_t from, size_t to, const Window& w) {
        int64_t found = -1;
        int64_t visits = 0;
        const BoxTree* trees[2] = {&byIndex_, &byPlace_};
        if (trees[lastTree_]->FindFirst(from, to, w, 2 * lastVisits_ + 64, &found, &visits)) {
            lastVisits_ = visits;
            return found;
        }
        for (int64_t budget = 64;; budget *= 2) {
            for (int t = 0; t < 2; ++t) {
                if (trees[t]->FindFirst(from, to, w, budget, &found, &visits)) {
                    lastTree_ = t;
                    lastVisits_ = visits;
                    return found;
                }
            }
        }
    }

private:
    static std::vector<uint32_t> IndexOrder(size_t n) {
        std::vector<uint32_t> order(n);
        for (size_t k = 0; k < n; ++k) order[k] = static_cast<uint32_t>(k);
        return order;
    }

    static std::vector<uint32_t> PlaceOrder(const std::vector<Box>& boxes) {
        std::vector<uint32_t> order = IndexOrder(boxes.size());
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            const int32_t bandA = boxes[a].y0 / kBandRows, bandB = boxes[b].y0 / kBandRows;
            if (bandA != bandB) return bandA < bandB;
            if (boxes[a].x0 != boxes[b].x0) return boxes[a].x0 < boxes[b].x0;
            return a < b;
        });
        return order;
    }

    BoxTree byIndex_;
    BoxTree byPlace_;
    int lastTree_ = 0;
    int64_t lastVisits_ = 0;
};

// The pass over plain boxes, by original index.
void FuseIndexed(std::vector<Box>& boxes, std::vector<bool>& alive, int32_t d) {
    const size_t n = boxes.size();
    BoxIndex tree(boxes);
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
