// The live boxes of the fusing pass, searchable by "the smallest original
// index in a range whose box is near a given box": levels of uniform grids,
// each four times as coarse as the one before, with every box in the finest
// grid where it touches few cells, and pairs of bounding-rectangle trees for
// the windows a grid does not take and for boxes too big for every grid.
// Used by box_fuse.cpp only.
//
// What holds between calls:
//  - A box is named by its original index k in the list; `boxes[k]` is the
//    box as last stored. Boxes only grow: Grow is given a box that contains
//    the stored one and lies within the bounds of the boxes the structure
//    was made with, as a union of two of them does. Every box is plain
//    (0 <= start <= end on both axes).
//  - A live box is kept at exactly one level: in that level's grid (and in
//    the level's trees, once those are built), or, past the coarsest grid,
//    in the trees of boxes too big for any grid. A box only ever moves to a
//    coarser level. A removed box is at none.
//  - Grid entries are never taken out: an entry counts only while its box is
//    still kept at that grid's level, so stale entries are skipped, never
//    answered.
//  - Every tree leaf holds its live box and its index (none: kNone and 0,
//    and an empty rectangle that reaches no window); every node above holds
//    a rectangle containing the boxes under it and an index range around
//    theirs, exact after a build or a box's change on its path, and looser
//    where boxes under it were deleted since.
//  - "Find first" has one answer form: std::optional<uint32_t>, the smallest
//    live index in [from, to) whose box reaches the window, or none. A search
//    that may give up (a node budget, or a grid window too big) says so with
//    its bool result, and its answer is then not to be used.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace fusing {

struct Box {
    int32_t x0, x1, y0, y1;
};

inline Box Union(const Box& a, const Box& b) {
    return {a.x0 < b.x0 ? a.x0 : b.x0, a.x1 > b.x1 ? a.x1 : b.x1, a.y0 < b.y0 ? a.y0 : b.y0, a.y1 > b.y1 ? a.y1 : b.y1};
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

inline bool Plain(const Box& b) { return 0 <= b.x0 && b.x0 <= b.x1 && 0 <= b.y0 && b.y0 <= b.y1; }

// The live boxes, for "the smallest index in [from, to) whose box reaches a
// window". The leaves hold the boxes in a given order; each node keeps a
// rectangle around its live boxes and a range around their indices, and a
// search goes down only where a box may reach the window with an index in
// range and below the best found so far. Growing a box updates the path to
// its leaf; deleting one empties the leaf alone (see Clear). A search can be
// given a budget of nodes and then gives up when it is spent.
class BoxTree {
public:
    // Holds the boxes listed in `order`, in that order, with room for
    // `spare` more to be added. The leaves are nodes leaves_ .. 2 leaves_ - 1
    // and node v is made of nodes 2v and 2v + 1; with a count of leaves that
    // is not a power of two some nodes join the last leaves with the first,
    // which costs a little pruning and no memory.
    BoxTree(const std::vector<Box>& boxes, const std::vector<uint32_t>& order, size_t spare)
        : leaves_(std::max<size_t>(1, order.size() + spare)), leafOf_(boxes.size()), used_(order.size()) {
        nodes_.assign(2 * leaves_, kEmpty);
        for (size_t at = 0; at < order.size(); ++at) {
            const uint32_t k = order[at];
            leafOf_[k] = static_cast<uint32_t>(leaves_ + at);
            nodes_[leaves_ + at] = {boxes[k], k, k};
        }
        for (size_t v = leaves_ - 1; v >= 1; --v) Pull(v);
    }

    // Adds box k in the next free leaf; false when there is none.
    bool Add(size_t k, const Box& b) {
        if (used_ == leaves_) return false;
        leafOf_[k] = static_cast<uint32_t>(leaves_ + used_++);
        Set(k, b);
        return true;
    }

    // For a box the tree holds.
    void Set(size_t k, const Box& b) { Put(leafOf_[k], {b, static_cast<uint32_t>(k), static_cast<uint32_t>(k)}); }
    // A cleared leaf leaves the nodes above it as they were: they still
    // hold every live box under them, only less tightly, and a search
    // skips the empty leaf. Walking up would change most of the path each
    // time when boxes die in the order of the leaves. Once half the leaves
    // have been cleared so, every node is made tight again.
    void Clear(size_t k) {
        nodes_[leafOf_[k]] = kEmpty;
        if (++loose_ >= leaves_ / 2) {
            for (size_t v = leaves_ - 1; v >= 1; --v) Pull(v);
            loose_ = 0;
        }
    }

    // Searches [from, to) with at most `budget` node visits. False when the
    // budget ran out; otherwise `first` is the answer and `visits` the nodes
    // the search took.
    bool FindFirst(size_t from, size_t to, const Window& w, int64_t budget, std::optional<uint32_t>& first,
                   int64_t& visits) const {
        Search search{w, static_cast<uint32_t>(from), static_cast<uint32_t>(to), kNone, budget};
        if (from < to) Find(1, search);
        if (search.budget < 0) return false;
        first = search.best == kNone ? std::nullopt : std::optional<uint32_t>(search.best);
        visits = budget - search.budget;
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

    // A node that comes out as it was leaves every node above it as it was,
    // so the walk up stops there.
    void Put(size_t v, const Node& leaf) {
        nodes_[v] = leaf;
        for (v /= 2; v >= 1 && Pull(v); v /= 2) {
        }
    }

    // Whether the node changed.
    bool Pull(size_t v) {
        const Node& a = nodes_[2 * v];
        const Node& b = nodes_[2 * v + 1];
        const Node now{Union(a.bounds, b.bounds), std::min(a.minIndex, b.minIndex), std::max(a.maxIndex, b.maxIndex)};
        Node& node = nodes_[v];
        const bool changed = now.bounds.x0 != node.bounds.x0 || now.bounds.x1 != node.bounds.x1 ||
                             now.bounds.y0 != node.bounds.y0 || now.bounds.y1 != node.bounds.y1 ||
                             now.minIndex != node.minIndex || now.maxIndex != node.maxIndex;
        node = now;
        return changed;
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

    size_t leaves_;
    std::vector<Node> nodes_;
    std::vector<uint32_t> leafOf_;  // a list holds fewer than 2^31 boxes
    size_t used_;                   // leaves given to boxes
    size_t loose_ = 0;              // leaves cleared since the nodes were last made tight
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

    // Over the boxes listed in `indices`, in increasing order, with room for
    // `spare` more. Boxes added later take the leaves after those in both
    // trees, which prunes less well but gives the same answers. With
    // `placeTree` false only the tree in index order is kept, for boxes that
    // are all small, where it does well and the second tree would double
    // the memory of a large index.
    BoxIndex(const std::vector<Box>& boxes, const std::vector<uint32_t>& indices, size_t spare, bool placeTree)
        : byIndex_(boxes, indices, spare) {
        if (placeTree) byPlace_.emplace(boxes, PlaceOrder(boxes, indices), spare);
    }

    // False when there is no room left.
    bool Add(size_t k, const Box& b) { return byIndex_.Add(k, b) && (!byPlace_ || byPlace_->Add(k, b)); }

    void Set(size_t k, const Box& b) {
        byIndex_.Set(k, b);
        if (byPlace_) byPlace_->Set(k, b);
    }

    void Clear(size_t k) {
        byIndex_.Clear(k);
        if (byPlace_) byPlace_->Clear(k);
    }

    // The smallest live index in [from, to) whose box reaches the window.
    // Searches that follow each other look alike, so the tree that answered
    // the last one goes first, with a budget of about what it took then;
    // when that is not enough, both trees take turns with doubling budgets.
    std::optional<uint32_t> FindFirst(size_t from, size_t to, const Window& w) {
        std::optional<uint32_t> first;
        int64_t visits = 0;
        if (!byPlace_) {
            byIndex_.FindFirst(from, to, w, INT64_MAX, first, visits);
            return first;
        }
        const BoxTree* trees[2] = {&byIndex_, &*byPlace_};
        if (trees[lastTree_]->FindFirst(from, to, w, 2 * lastVisits_ + 64, first, visits)) {
            lastVisits_ = visits;
            return first;
        }
        for (int64_t budget = 64;; budget *= 2) {
            for (int t = 0; t < 2; ++t) {
                if (trees[t]->FindFirst(from, to, w, budget, first, visits)) {
                    lastTree_ = t;
                    lastVisits_ = visits;
                    return first;
                }
            }
        }
    }

private:
    static std::vector<uint32_t> PlaceOrder(const std::vector<Box>& boxes, std::vector<uint32_t> order) {
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            const int32_t bandA = boxes[a].y0 / kBandRows, bandB = boxes[b].y0 / kBandRows;
            if (bandA != bandB) return bandA < bandB;
            if (boxes[a].x0 != boxes[b].x0) return boxes[a].x0 < boxes[b].x0;
            return a < b;
        });
        return order;
    }

    BoxTree byIndex_;
    std::optional<BoxTree> byPlace_;
    int lastTree_ = 0;
    int64_t lastVisits_ = 0;
};

// A uniform grid of square cells over the sheet, 2^shift pixels on a side.
// A box is entered in every cell its rectangle touches; a box that grows is
// entered in the cells it newly touches. Entries are never removed: an entry
// counts only while its box is still kept at this grid's level (see the
// `level` list the caller passes), so a box that dies or moves on leaves
// stale entries behind that a search skips. The cells are allocated when
// the first box is entered.
class BoxGrid {
public:
    // A box touching more cells than this is kept at a coarser level.
    static constexpr int64_t kMaxBoxCells = 16;
    // A search over more cells or entries than these gives up.
    static constexpr int64_t kMaxSearchCells = 64;
    static constexpr int64_t kMaxSearchEntries = 256;

    // Over columns 0..xMax and rows 0..yMax. A grid that is not enabled
    // holds no entries and refuses every search.
    BoxGrid(int shift, int64_t xMax, int64_t yMax, bool enabled)
        : enabled_(enabled), shift_(shift), columns_(At(xMax) + 1), rows_(At(yMax) + 1), xMax_(xMax), yMax_(yMax) {}

    // Whether the box touches few enough cells to be kept here.
    bool Fits(const Box& b) const { return (At(b.x1) - At(b.x0) + 1) * (At(b.y1) - At(b.y0) + 1) <= kMaxBoxCells; }

    void Reserve(size_t entries) { entries_.reserve(entries); }

    // Whether the whole sheet is one cell: every box fits.
    bool Whole() const { return columns_ == 1 && rows_ == 1; }

    // Enters box k, now `now`, in the cells it touches outside the box `was`
    // it was entered with, or in all of them for a box new here (no `was`).
    void Enter(uint32_t k, const Box* was, const Box& now) {
        if (!enabled_) return;
        if (cells_.empty()) cells_.assign(static_cast<size_t>(columns_ * rows_), Cell{kNone, 0});
        int64_t wx0 = 1, wx1 = 0, wy0 = 1, wy1 = 0;
        if (was) {
            wx0 = At(was->x0);
            wx1 = At(was->x1);
            wy0 = At(was->y0);
            wy1 = At(was->y1);
        }
        for (int64_t cy = At(now.y0); cy <= At(now.y1); ++cy) {
            for (int64_t cx = At(now.x0); cx <= At(now.x1); ++cx) {
                if (wx0 <= cx && cx <= wx1 && wy0 <= cy && cy <= wy1) continue;
                Cell& cell = cells_[static_cast<size_t>(cy * columns_ + cx)];
                entries_.push_back({k, cell.head});
                cell.head = static_cast<uint32_t>(entries_.size() - 1);
                ++cell.entries;
            }
        }
    }

    // The smallest index in [from, to) of a box kept here (level[k] == self)
    // that reaches the window, in `first`. False when the window or its cells
    // are too big for the grid to answer cheaply.
    template <typename Level>
    bool FindFirst(size_t from, size_t to, const Window& w, const std::vector<Box>& boxes,
                   const std::vector<Level>& level, Level self, std::optional<uint32_t>& first) const {
        first.reset();
        if (!enabled_) return false;
        if (cells_.empty()) return true;
        // A box reaching the window on an axis holds a column of the window
        // there, or, for a window whose lo lies above its hi, all of hi..lo;
        // either way it touches a cell over the columns between them.
        const int64_t x0 = std::max<int64_t>(std::min(w.xLo, w.xHi), 0);
        const int64_t x1 = std::min(std::max(w.xLo, w.xHi), xMax_);
        const int64_t y0 = std::max<int64_t>(std::min(w.yLo, w.yHi), 0);
        const int64_t y1 = std::min(std::max(w.yLo, w.yHi), yMax_);
        if (x0 > x1 || y0 > y1 || from >= to) return true;
        const int64_t cx0 = At(x0), cx1 = At(x1), cy0 = At(y0), cy1 = At(y1);
        if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > kMaxSearchCells) return false;
        int64_t entries = 0;
        for (int64_t cy = cy0; cy <= cy1; ++cy) {
            for (int64_t cx = cx0; cx <= cx1; ++cx) entries += cells_[static_cast<size_t>(cy * columns_ + cx)].entries;
            if (entries > kMaxSearchEntries) return false;
        }
        size_t best = to;
        for (int64_t cy = cy0; cy <= cy1; ++cy) {
            for (int64_t cx = cx0; cx <= cx1; ++cx) {
                const Cell& cell = cells_[static_cast<size_t>(cy * columns_ + cx)];
                for (uint32_t e = cell.head; e != kNone; e = entries_[e].next) {
                    const uint32_t k = entries_[e].box;
                    if (k >= from && k < best && level[k] == self && w.Reaches(boxes[k])) best = k;
                }
            }
        }
        if (best < to) first = static_cast<uint32_t>(best);
        return true;
    }

private:
    static constexpr uint32_t kNone = UINT32_MAX;

    struct Entry {
        uint32_t box;
        uint32_t next;
    };
    // A list of entries, newest first, and their number, stale ones included.
    struct Cell {
        uint32_t head;
        uint32_t entries;
    };

    // The cell column (or row) of a sheet column (or row).
    int64_t At(int64_t v) const { return v >> shift_; }

    bool enabled_;
    int shift_;
    int64_t columns_, rows_, xMax_, yMax_;
    std::vector<Cell> cells_;
    std::vector<Entry> entries_;
};

// The live boxes, searchable. They are kept by size in levels of grids, each
// level's cells four times as wide as the last's: a box sits in the finest grid
// where it touches at most BoxGrid::kMaxBoxCells cells, so that tall, wide
// and small boxes alike touch few cells, and a search with a small window
// costs a few cells in each level that holds boxes. Boxes too big for every
// grid (there are none once a grid's one cell is the whole sheet) are kept
// in a pair of search trees (BoxIndex) of their own. A window that a grid
// cannot answer goes to a pair of trees over that grid's boxes instead,
// built the first time one is needed. A box that grows moves to a coarser
// level when it no longer fits its own, never back.
class LiveBoxes {
public:
    LiveBoxes(std::vector<Box>& boxes, int32_t d) : boxes_(boxes), level_(boxes.size(), kGone) {
        MakeGrids(d);
        levels_ = grids_.size() + 1;
        index_.resize(levels_);
        live_.assign(levels_, 0);
        entered_.assign(levels_, 0);
        grids_[0].Reserve(boxes.size() + boxes.size() / 2);
        for (size_t k = 0; k < boxes.size(); ++k) Place(k, 0);
    }

    // The smallest live index in [from, to) whose box reaches the window.
    std::optional<uint32_t> FindFirst(size_t from, size_t to, const Window& w) {
        std::optional<uint32_t> best;
        for (size_t l = 0; l <= top_; ++l) {
            if (live_[l] == 0) continue;
            const size_t until = best ? *best : to;
            std::optional<uint32_t> first;
            if (l == grids_.size() ||
                !grids_[l].FindFirst(from, until, w, boxes_, level_, static_cast<Level>(l), first)) {
                // Room for as many boxes again as have ever come to this
                // level, so that rebuilds get rarer as they come.
                if (!index_[l]) index_[l] = MakeIndex(l, l == 0 ? 0 : std::max<size_t>(16, entered_[l]));
                first = index_[l]->FindFirst(from, until, w);
            }
            if (first) best = first;
        }
        return best;
    }

    // Box k grows from its stored box to `now`, which contains it.
    void Grow(size_t k, const Box& now) {
        const Box was = boxes_[k];
        if (now.x0 == was.x0 && now.x1 == was.x1 && now.y0 == was.y0 && now.y1 == was.y1) return;
        boxes_[k] = now;
        const auto l = static_cast<size_t>(level_[k]);
        if (l < grids_.size() && FitsAt(l, now)) {
            grids_[l].Enter(static_cast<uint32_t>(k), &was, now);
            if (index_[l]) index_[l]->Set(k, now);
            return;
        }
        if (l == grids_.size()) {
            if (index_[l]) index_[l]->Set(k, now);
            return;
        }
        Leave(k);
        Place(k, l + 1);
    }

    // Box k is deleted.
    void Remove(size_t k) {
        if (level_[k] != kGone) Leave(k);
    }

private:
    using Level = uint8_t;
    static constexpr Level kGone = UINT8_MAX;

    // Cells a little larger than the usual box widened by the distance, so
    // that most boxes and windows touch one to four cells at the finest
    // level; coarser when that grid would otherwise have more than four
    // cells a box (a sparse grid costs more in cache misses than it saves)
    // or more than kMaxCells. With cells so crowded that nearly every search
    // would be refused, the finest grid is left empty and refuses them all,
    // and every box is kept in its trees.
    void MakeGrids(int32_t d) {
        int64_t xMax = 0, yMax = 0;
        std::vector<int64_t> extents(boxes_.size());
        for (size_t k = 0; k < boxes_.size(); ++k) {
            const Box& b = boxes_[k];
            xMax = std::max<int64_t>(xMax, b.x1);
            yMax = std::max<int64_t>(yMax, b.y1);
            extents[k] = std::max(int64_t{b.x1} - b.x0, int64_t{b.y1} - b.y0) + 1;
        }
        int64_t typical = 1;
        if (!extents.empty()) {
            auto mid = extents.begin() + static_cast<std::ptrdiff_t>(extents.size() / 2);
            std::nth_element(extents.begin(), mid, extents.end());
            typical = *mid;
        }
        if (d > 0) typical += 2 * std::min<int64_t>(d, int64_t{1} << 24);
        int shift = 0;
        while ((int64_t{1} << shift) < typical) ++shift;
        const int64_t maxCells =
            std::min<int64_t>(kMaxCells, std::max<int64_t>(1024, 4 * static_cast<int64_t>(boxes_.size())));
        while (((xMax >> shift) + 1) * ((yMax >> shift) + 1) > maxCells) ++shift;
        const int64_t cells = ((xMax >> shift) + 1) * ((yMax >> shift) + 1);
        if (static_cast<int64_t>(boxes_.size()) > BoxGrid::kMaxSearchEntries / 4 * cells) {
            grids_.emplace_back(shift, xMax, yMax, false);
            crowded_ = true;
            return;
        }
        for (;; shift += kLevelStep) {
            grids_.emplace_back(shift, xMax, yMax, true);
            if (grids_.back().Whole()) return;
        }
    }

    bool FitsAt(size_t l, const Box& b) const { return crowded_ || grids_[l].Fits(b); }

    // Keeps box k at the first level from `from` on where it fits.
    void Place(size_t k, size_t from) {
        size_t l = from;
        while (l < grids_.size() && !FitsAt(l, boxes_[k])) ++l;
        level_[k] = static_cast<Level>(l);
        top_ = std::max(top_, l);
        ++live_[l];
        ++entered_[l];
        if (l < grids_.size()) grids_[l].Enter(static_cast<uint32_t>(k), nullptr, boxes_[k]);
        // A full index is dropped, to be built again with more room.
        if (index_[l] && !index_[l]->Add(k, boxes_[k])) index_[l].reset();
    }

    void Leave(size_t k) {
        const auto l = static_cast<size_t>(level_[k]);
        if (index_[l]) index_[l]->Clear(k);
        --live_[l];
        level_[k] = kGone;
    }

    std::unique_ptr<BoxIndex> MakeIndex(size_t l, size_t spare) const {
        std::vector<uint32_t> indices;
        for (size_t k = 0; k < level_.size(); ++k) {
            if (level_[k] == l) indices.push_back(static_cast<uint32_t>(k));
        }
        return std::make_unique<BoxIndex>(boxes_, indices, spare, l > 0 || crowded_);
    }

    static constexpr int64_t kMaxCells = int64_t{1} << 22;
    // Each level's cells are 2^kLevelStep times as wide as the last's.
    static constexpr int kLevelStep = 2;

    std::vector<Box>& boxes_;
    std::vector<BoxGrid> grids_;                    // finest first
    bool crowded_ = false;                          // the finest grid refuses every search
    size_t levels_ = 0;                             // the grids, and the trees of boxes too big for them
    size_t top_ = 0;                                // the coarsest level that ever held a box
    std::vector<Level> level_;                      // where each live box is kept; kGone once removed
    std::vector<size_t> live_;                      // live boxes at each level
    std::vector<size_t> entered_;                   // boxes that ever came to each level
    std::vector<std::unique_ptr<BoxIndex>> index_;  // each level's trees, built when first needed
};

}  // namespace fusing
