// Box building: the runs are gathered, row by row from the top, into boxes.
// A run extends every box that can still grow (its last row is at most
// SpriteDistance rows above) and whose columns overlap the run's or come
// within SpriteDistance of them; a run that no box takes opens a new box.
// Records stay in the order the boxes were opened.
//
// The work is done once per box and row, not once per run and box. After run
// merging, each run of a row starts more than the distance after the one
// before it ends. Taking a run then never brings a box near a later run of
// the same row: the box grows towards the run it took, which is too far from
// the next. So in such a row a box takes exactly the runs near the columns it
// had when the row began, and those are consecutive: from the first run that
// ends at or after XStart - distance to the last that starts at or before
// XEnd + distance, two binary searches in the row. A row whose runs do not
// stand so (a list that has not been merged) is taken run by run, as the
// rule reads. Boxes that come to share their columns and last row take the
// same runs from then on and are followed as one. A record's age depends only
// on the rows passed since it last grew, so it is written once, at the end.
//
// When the run records its runs' owners, a second form of the same builder
// (kOwners) also notes the record that each run went into: the one it
// opened, or of those that took it, the first in the list, which is the
// lowest record among the boxes that took it and those following them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/list_layout.h"
#include "core/progress.h"
#include "core/run_owners.h"
#include "core/work_buffer.h"
#include "detect/stages.h"

namespace {

// The deadline of a box that follows another (see Leader): below every row,
// so that the box takes no run of its own and leaves the live boxes at the
// next row.
constexpr int64_t kFollows = -1;

// A box as the build follows it. A box can take runs while the row is at most
// its deadline, its last row plus the distance.
struct Box {
    int32_t xStart, xEnd;
    int64_t deadline;
    int32_t yStart;
    uint32_t leader;  // the box this one follows; itself while it leads
};

// Leader is the find of a union-find forest (path compression, no union by
// rank): boxes that follow one another form trees, each box pointing at the
// one it was found equal to. The root of a box's tree is the box that
// carries its columns and last row; the walk points every box it passes
// straight at the root.
uint32_t Leader(std::vector<Box>& boxes, uint32_t id) {
    uint32_t root = id;
    while (boxes[root].leader != root) root = boxes[root].leader;
    while (boxes[id].leader != root) {
        const uint32_t next = boxes[id].leader;
        boxes[id].leader = root;
        id = next;
    }
    return root;
}

// Reads the list's words in order.
class ListReader {
public:
    explicit ListReader(const char* list) : at_(list) {}
    int32_t Next() {
        const int32_t w = GetWord(at_);
        at_ += kWordBytes;
        return w;
    }

private:
    const char* at_;
};

// Signed 32-bit nearness on X of the run start..end and a box, as the rule
// states it, for rows taken run by run.
bool NearOnX(int32_t start, int32_t end, const Box& box, int32_t distance) {
    const int32_t t = Diff32(start, box.xEnd);
    if (t >= 0) return t <= distance;
    const int32_t u = Diff32(box.xStart, end);
    return u < 0 || u <= distance;
}

// For one row whose runs stand in increasing order, apart: the first run
// that ends at or after a column. With many boxes to look up, a table by
// groups of 2^kGroupShift columns gives the first run that ends at or after each
// group's first column, and a few steps finish; otherwise a binary search.
class RowIndex {
public:
    static constexpr int kGroupShift = 3;

    // With `lookups` to come; the table is kept in `table` between rows.
    RowIndex(const std::vector<int32_t>& ends, std::vector<uint32_t>& table, size_t lookups) : ends_(ends) {
        const size_t groups = (static_cast<size_t>(ends.back()) >> kGroupShift) + 1;
        // A row far wider than its runs would cost more to table than to search.
        indexed_ = lookups >= 16 && groups <= 8 * (ends.size() + lookups) + 4096;
        if (!indexed_) return;
        table.resize(groups);
        size_t k = 0;
        for (size_t g = 0; g < groups; ++g) {
            const int64_t from = static_cast<int64_t>(g) << kGroupShift;
            while (ends[k] < from) ++k;  // the last run ends in the last group
            table[g] = static_cast<uint32_t>(k);
        }
        table_ = table.data();
    }

    size_t FirstEndingFrom(int64_t column) const {
        if (column <= 0) return 0;
        if (column > ends_.back()) return ends_.size();
        if (!indexed_) {
            return static_cast<size_t>(std::lower_bound(ends_.begin(), ends_.end(), static_cast<int32_t>(column)) -
                                       ends_.begin());
        }
        size_t k = table_[static_cast<size_t>(column) >> kGroupShift];
        while (ends_[k] < column) ++k;
        return k;
    }

private:
    const std::vector<int32_t>& ends_;
    const uint32_t* table_ = nullptr;
    bool indexed_;
};

// Builds the boxes for a distance of 0 or more, one row at a time: TakeRow
// takes a row whose runs stand apart box by box (TakeRowByBox, the fast
// path), any other row run by run. Every list it works in is a std::vector
// kept from row to row, so that once they have grown a row costs no heap
// work. With kOwners it also fills `into`.
template <bool kOwners>
class Builder {
public:
    // For a list of `runs` runs, which open at most as many boxes.
    Builder(int32_t distance, size_t runs) : distance_(distance) {
        boxes.reserve(runs);
        if constexpr (kOwners) into.reserve(runs);
    }

    // The runs of row y, in list order, as start and end columns.
    void TakeRow(const std::vector<int32_t>& starts, const std::vector<int32_t>& ends, int32_t y) {
        if (starts.empty()) return;
        if (StandApart(starts, ends)) {
            TakeRowByBox(starts, ends, y);
        } else {
            TakeRowRunByRun(starts, ends, y);
        }
    }

    // Every box that follows another takes its leader's columns and last row.
    void Settle() {
        for (uint32_t id = 0; id < boxes.size(); ++id) {
            const Box& lead = boxes[Leader(boxes, id)];
            Box& box = boxes[id];
            box.xStart = lead.xStart;
            box.xEnd = lead.xEnd;
            box.deadline = lead.deadline;
        }
    }

    std::vector<Box> boxes;

private:
    // Whether every run lies in 0 <= start <= end and starts more than the
    // distance after the one before it ends. The first condition, once it has
    // failed, fails for good: a box may then hold columns that the 64-bit
    // tests below would compare differently from the 32-bit rule.
    bool StandApart(const std::vector<int32_t>& starts, const std::vector<int32_t>& ends) {
        for (size_t k = 0; k < starts.size() && plain_; ++k) plain_ = 0 <= starts[k] && starts[k] <= ends[k];
        if (!plain_) return false;
        for (size_t k = 1; k < starts.size(); ++k) {
            if (int64_t{starts[k]} - ends[k - 1] <= distance_) return false;
        }
        return true;
    }

    uint32_t Open(int32_t start, int32_t end, int32_t y) {
        const auto id = static_cast<uint32_t>(boxes.size());
        boxes.push_back({start, end, int64_t{y} + distance_, y, id});
        live_.push_back(id);
        if constexpr (kOwners) lowest_.push_back(id);
        return id;
    }

    // With kOwners: the runs of the row get entries in `into`, none taken
    // yet; returns where the row's entries begin.
    size_t NoteRow(size_t runs) {
        if constexpr (kOwners) {
            const size_t base = into.size();
            into.resize(base + runs, kNoOwner);
            return base;
        } else {
            return 0;
        }
    }

    // With kOwners: box id took the run whose entry is `entry`.
    void NoteTaken(uint32_t& entry, uint32_t id) const {
        if constexpr (kOwners) entry = std::min(entry, lowest_[id]);
    }

    // Drops the live box at live_[k] whose time is over; false when it is
    // still live.
    bool DropIfOver(size_t k, int32_t y) {
        if (y <= boxes[live_[k]].deadline) return false;
        live_[k] = live_.back();
        live_.pop_back();
        return true;
    }

    // A row whose runs stand apart: each live box takes the runs near the
    // columns it had when the row began; runs that no box takes open boxes,
    // in list order, after every older box.
    void TakeRowByBox(const std::vector<int32_t>& starts, const std::vector<int32_t>& ends, int32_t y) {
        const size_t n = starts.size();
        const int64_t deadline = int64_t{y} + distance_;
        const size_t base = NoteRow(n);
        // taken_[k] - taken_[k - 1] counts the boxes whose runs begin at k
        // less those whose runs end before k.
        taken_.assign(n + 1, 0);
        sharing_.assign(n, 0);
        grown_.clear();
        const RowIndex index(ends, index_, live_.size());
        for (size_t k = 0; k < live_.size();) {
            if (DropIfOver(k, y)) continue;
            const uint32_t id = live_[k++];
            Box& box = boxes[id];
            const size_t first = index.FirstEndingFrom(int64_t{box.xStart} - distance_);
            const int64_t reach = int64_t{box.xEnd} + distance_;
            if (first == n || starts[first] > reach) continue;
            // The first run past the reach ends beyond it; it lies inside
            // the reach when it starts there.
            size_t last = index.FirstEndingFrom(reach + 1);
            if (last < n && starts[last] <= reach) ++last;
            box.xStart = std::min(box.xStart, starts[first]);
            box.xEnd = std::max(box.xEnd, ends[last - 1]);
            box.deadline = deadline;
            ++taken_[first];
            --taken_[last];
            ++sharing_[first];
            grown_.push_back({id, static_cast<uint32_t>(first)});
            if constexpr (kOwners)
                for (size_t r = first; r < last; ++r) NoteTaken(into[base + r], id);
        }
        FoldSame();
        if constexpr (kOwners) {
            // A box that now follows another hands its lowest record on.
            for (const Grown& g : grown_) {
                const uint32_t lead = boxes[g.id].leader;
                if (lead != g.id) lowest_[lead] = std::min(lowest_[lead], lowest_[g.id]);
            }
        }
        int32_t takers = 0;
        for (size_t k = 0; k < n; ++k) {
            takers += taken_[k];
            if (takers != 0) continue;
            const uint32_t id = Open(starts[k], ends[k], y);
            if constexpr (kOwners) into[base + k] = id;
        }
    }

    // Any other row, one run at a time over every live box.
    void TakeRowRunByRun(const std::vector<int32_t>& starts, const std::vector<int32_t>& ends, int32_t y) {
        const int64_t deadline = int64_t{y} + distance_;
        const size_t base = NoteRow(starts.size());
        for (size_t r = 0; r < starts.size(); ++r) {
            bool taken = false;
            for (size_t k = 0; k < live_.size();) {
                if (DropIfOver(k, y)) continue;
                const uint32_t id = live_[k++];
                Box& box = boxes[id];
                if (!NearOnX(starts[r], ends[r], box, distance_)) continue;
                box.xStart = std::min(box.xStart, starts[r]);
                box.xEnd = std::max(box.xEnd, ends[r]);
                box.deadline = deadline;
                taken = true;
                if constexpr (kOwners) NoteTaken(into[base + r], id);
            }
            if (taken) continue;
            const uint32_t id = Open(starts[r], ends[r], y);
            if constexpr (kOwners) into[base + r] = id;
        }
    }

    // The boxes that grew in this row all end on it; those with the same
    // columns follow the first of them found, from now on. Two boxes can
    // only come out the same when they took the same first run of the row
    // (a box's first run follows from its XStart, and a box that kept its
    // XStart lies before the run it took from), so only boxes that share
    // their first run with another are matched, in a hash table of their
    // columns, open addressing, cleared per row.
    void FoldSame() {
        if (grown_.size() < 2) return;
        size_t sharing = 0;
        for (const Grown& g : grown_) sharing += sharing_[g.first] > 1 ? 1 : 0;
        if (sharing < 2) return;
        size_t slots = 16;
        while (slots < 2 * sharing) slots *= 2;
        if (same_.size() < slots) same_.resize(slots);
        ++generation_;
        const size_t mask = slots - 1;
        for (const Grown& g : grown_) {
            if (sharing_[g.first] < 2) continue;
            const uint32_t id = g.id;
            Box& box = boxes[id];
            const uint64_t key = (uint64_t{static_cast<uint32_t>(box.xStart)} << 32) | static_cast<uint32_t>(box.xEnd);
            for (size_t at = (key * 0x9E3779B97F4A7C15ull) >> 40 & mask;; at = (at + 1) & mask) {
                Slot& slot = same_[at];
                if (slot.generation != generation_) {
                    slot = {key, id, generation_};
                    break;
                }
                if (slot.key == key) {
                    box.leader = slot.id;
                    box.deadline = kFollows;
                    break;
                }
            }
        }
    }

    struct Slot {
        uint64_t key = 0;
        uint32_t id = 0;
        uint32_t generation = 0;
    };

    int32_t distance_;
    bool plain_ = true;
    std::vector<uint32_t> index_;
    std::vector<uint32_t> live_;  // boxes that may still grow, leaders only, in no order
    std::vector<int32_t> taken_;
    struct Grown {
        uint32_t id;
        uint32_t first;  // the first run it took
    };
    std::vector<uint32_t> sharing_;  // per run: the boxes whose first run it is
    std::vector<Grown> grown_;
    std::vector<Slot> same_;
    uint32_t generation_ = 0;
    // With kOwners: per box, the lowest record among it and the boxes that
    // follow it, which take the runs it takes.
    std::vector<uint32_t> lowest_;

public:
    // With kOwners: per run of the list, in list order, the record it went
    // into.
    std::vector<uint32_t> into;
};

// Writes the records (XStart, XEnd, YStart, YEnd, Age) into SpritePos with
// one resize. A box's last row is its deadline less the distance; its age
// counts the row ends since it last grew, up to distance + 1.
void StoreRecords(RunState& run, const std::vector<Box>& boxes, int32_t rowCount, int32_t distance) {
    ResizeList(&run.SpritePos, run.SpritePosSize, boxes.size() * kSpritePosRecordBytes);
    char* record = run.SpritePos;
    for (const Box& box : boxes) {
        const auto yEnd = static_cast<int32_t>(box.deadline - distance);
        const int64_t age = std::min<int64_t>(int64_t{rowCount} - yEnd, int64_t{distance} + 1);
        PutWord(record + kXStartAt, box.xStart);
        PutWord(record + kXEndAt, box.xEnd);
        PutWord(record + kYStartAt, box.yStart);
        PutWord(record + kYEndAt, yEnd);
        PutWord(record + kAgeAt, static_cast<int32_t>(age));
        record += kSpritePosRecordBytes;
    }
    run.SpritePosLoc = run.SpritePosSize;
}

// Counts the runs of the list, and tells whether every run is a box of its
// own: always with a negative distance; at 0 when every row's runs stand in
// 0 <= start <= end, each after the end of the one before, for then no box
// from an earlier row can grow (its age is past 0) and no run is near
// another of its row.
bool EveryRunABox(const char* list, int32_t distance, size_t* runs) {
    ListReader words(list);
    bool apart = true;
    *runs = 0;
    for (int32_t w = words.Next(); w != kListEnd; w = words.Next()) {
        int64_t before = -1;
        for (; w != kRowEnd; w = words.Next()) {
            const int32_t end = words.Next();
            apart = apart && before < w && w <= end;
            before = end;
            ++*runs;
        }
    }
    return distance < 0 || (distance == 0 && apart);
}

// Every run becomes its record, straight into SpritePos: (start, end, y, y,
// age), the age 0 with a negative distance and 1 at distance 0.
void StoreRunsAsRecords(RunState& run, size_t runs, int32_t distance) {
    ResizeList(&run.SpritePos, run.SpritePosSize, runs * kSpritePosRecordBytes);
    ListReader words(run.PixelList);
    char* record = run.SpritePos;
    const int32_t age = distance < 0 ? 0 : 1;
    int32_t y = 0;
    for (int32_t w = words.Next(); w != kListEnd; ++y, w = words.Next()) {
        for (; w != kRowEnd; w = words.Next()) {
            PutWord(record + kXStartAt, w);
            PutWord(record + kXEndAt, words.Next());
            PutWord(record + kYStartAt, y);
            PutWord(record + kYEndAt, y);
            PutWord(record + kAgeAt, age);
            record += kSpritePosRecordBytes;
        }
    }
    run.SpritePosLoc = run.SpritePosSize;
}

// The boxes of a list that not every run is a box of, and its row count;
// with kOwners, the record each run went into in `into`.
template <bool kOwners>
std::vector<Box> BuildBoxes(const RunState& run, size_t runs, int32_t distance, int32_t& rows,
                            std::vector<uint32_t>& into, StageProgress& progress) {
    Builder<kOwners> builder(distance, runs);
    ListReader list(run.PixelList);
    std::vector<int32_t> starts, ends;
    int32_t y = 0;
    int64_t taken = 0;  // runs
    for (int32_t w = list.Next(); w != kListEnd; ++y, w = list.Next()) {
        progress.Advance(taken);
        starts.clear();
        ends.clear();
        for (; w != kRowEnd; w = list.Next()) {
            starts.push_back(w);
            ends.push_back(list.Next());
        }
        builder.TakeRow(starts, ends, y);
        taken += static_cast<int64_t>(starts.size());
    }
    builder.Settle();
    rows = y;
    if constexpr (kOwners) into = std::move(builder.into);
    return std::move(builder.boxes);
}

}  // namespace

void FindSpritePositions(RunState& run) {
    std::fputs(" -> Finding Sprite Positions\n", run.Console);
    const int32_t distance = run.SpriteDistance;
    RunOwners* owners = run.Owners;
    // Kept here when no run merging kept them before.
    if (owners != nullptr) owners->KeepRuns(run.PixelList, run.PixelListSize);
    size_t runs = 0;
    if (EveryRunABox(run.PixelList, distance, &runs)) {
        // Run k is record k: the owners stay as they are.
        StoreRunsAsRecords(run, runs, distance);
    } else {
        // Counted in runs, of which EveryRunABox counted the list's.
        StageProgress progress(run.Progress, ProgressStage::Build, static_cast<int64_t>(runs));
        int32_t rows = 0;
        std::vector<uint32_t> into;
        const std::vector<Box> boxes = owners != nullptr ? BuildBoxes<true>(run, runs, distance, rows, into, progress)
                                                         : BuildBoxes<false>(run, runs, distance, rows, into, progress);
        StoreRecords(run, boxes, rows, distance);
        if (owners != nullptr) owners->Follow(std::move(into));
    }
    ReleaseBuffer(run.PixelList, run.PixelListSize, run.PixelListLoc);
}
