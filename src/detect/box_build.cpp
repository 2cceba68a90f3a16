// Box building: the runs are gathered, row by row from the top, into boxes.
// A run extends every box that can still grow (its last row is at most
// SpriteDistance rows above) and whose columns overlap the run's or come
// within SpriteDistance of them; a run that no box takes opens a new box.
// Records stay in the order the boxes were opened.
//
// Instead of testing every run against every record, the boxes that can
// still grow are kept in column buckets: a box is listed in every bucket its
// columns touch, and a run looks only in the buckets that its columns,
// widened by the distance on both sides, touch. A box whose time to grow is
// over is dropped from a bucket when a run next looks there. A record's age
// depends only on the rows passed since it last grew, so it is written once
// at the end.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "detect/stages.h"
#include "work_buffer.h"

namespace {

struct Box {
    int32_t xStart, xEnd, yStart, yEnd;
};

struct RunRange {
    int32_t start, end;
};

// The row structure of the list: its runs in order, and for each row the
// index of its first run (rowFirst has one entry per row plus one).
struct Rows {
    std::vector<RunRange> runs;
    std::vector<uint32_t> rowFirst;
    int64_t minColumn = 0, maxColumn = 0;
};

Rows ReadRows(const char* list) {
    Rows rows;
    rows.minColumn = std::numeric_limits<int64_t>::max();
    rows.maxColumn = std::numeric_limits<int64_t>::min();
    int32_t loc = 0;
    int32_t w = ReadWord(list, loc);
    while (w != kListEnd) {
        rows.rowFirst.push_back(static_cast<uint32_t>(rows.runs.size()));
        while (w != kRowEnd) {
            const int32_t end = ReadWord(list, loc);
            rows.runs.push_back({w, end});
            rows.minColumn = std::min<int64_t>(rows.minColumn, w);
            rows.maxColumn = std::max<int64_t>(rows.maxColumn, end);
            w = ReadWord(list, loc);
        }
        w = ReadWord(list, loc);
    }
    rows.rowFirst.push_back(static_cast<uint32_t>(rows.runs.size()));
    return rows;
}

// Writes the records (XStart, XEnd, YStart, YEnd, Age) into SpritePos with
// one resize.
void StoreRecords(RunState& run, const std::vector<Box>& boxes, int32_t rowCount, int32_t distance) {
    const size_t bytes = boxes.size() * 20;
    run.SpritePosSize = bytes <= static_cast<size_t>(std::numeric_limits<int32_t>::max() - 1)
                            ? static_cast<int32_t>(bytes)
                            : -1;
    AdjustRam(&run.SpritePos, run.SpritePosSize);
    run.SpritePosLoc = 0;
    for (const Box& box : boxes) {
        // The age counts the row ends since the box last grew, up to
        // distance + 1; with a negative distance it never leaves 0.
        int64_t age = 0;
        if (distance >= 0) age = std::min<int64_t>(int64_t{rowCount} - box.yEnd, int64_t{distance} + 1);
        WriteWord(run.SpritePos, run.SpritePosLoc, box.xStart);
        WriteWord(run.SpritePos, run.SpritePosLoc, box.xEnd);
        WriteWord(run.SpritePos, run.SpritePosLoc, box.yStart);
        WriteWord(run.SpritePos, run.SpritePosLoc, box.yEnd);
        WriteWord(run.SpritePos, run.SpritePosLoc, static_cast<int32_t>(age));
    }
}

// The boxes that can still grow, listed by column bucket.
class ActiveBoxes {
public:
    ActiveBoxes(int64_t minColumn, int64_t maxColumn, int32_t distance) : origin_(minColumn) {
        // Buckets at least as wide as the distance keep a widened run within
        // a few of them.
        while (shift_ < 31 && (int64_t{1} << shift_) < distance) ++shift_;
        buckets_.resize(static_cast<size_t>(Bucket(maxColumn)) + 1);
    }

    // Lists a new box in every bucket of its columns from..to.
    void Add(uint32_t id, int64_t from, int64_t to) {
        for (int64_t b = Bucket(from), last = Bucket(to); b <= last; ++b) buckets_[static_cast<size_t>(b)].push_back(id);
    }

    // Lists a box that has grown in the buckets of the columns it now covers
    // and did not before.
    void AddWidening(uint32_t id, const Box& before, const Box& after) {
        const int64_t oldFirst = Bucket(before.xStart), oldLast = Bucket(before.xEnd);
        for (int64_t b = Bucket(after.xStart); b < oldFirst; ++b) buckets_[static_cast<size_t>(b)].push_back(id);
        for (int64_t b = oldLast + 1, last = Bucket(after.xEnd); b <= last; ++b) buckets_[static_cast<size_t>(b)].push_back(id);
    }

    // Calls take(id) once for every box that can grow in row y and is near
    // the columns start..end.
    template <typename Take>
    void ForEachNear(int32_t start, int32_t end, int32_t y, int32_t distance, const std::vector<Box>& boxes,
                     std::vector<uint32_t>& seen, uint32_t stamp, Take take) {
        const int64_t from = std::max<int64_t>(int64_t{start} - distance, origin_);
        const int64_t to = int64_t{end} + distance;
        const int64_t last = std::min<int64_t>(Bucket(to), static_cast<int64_t>(buckets_.size()) - 1);
        for (int64_t b = Bucket(from); b <= last; ++b) {
            std::vector<uint32_t>& bucket = buckets_[static_cast<size_t>(b)];
            for (size_t i = 0; i < bucket.size();) {
                const uint32_t id = bucket[i];
                const Box& box = boxes[id];
                if (int64_t{y} - box.yEnd > distance) {
                    // Its time to grow is over, for good.
                    bucket[i] = bucket.back();
                    bucket.pop_back();
                    continue;
                }
                ++i;
                if (seen[id] == stamp) continue;
                seen[id] = stamp;
                if (std::max<int64_t>(start, box.xStart) - std::min<int64_t>(end, box.xEnd) <= distance) take(id);
            }
        }
    }

private:
    int64_t Bucket(int64_t column) const { return (column - origin_) >> shift_; }

    int64_t origin_;
    int shift_ = 5;
    std::vector<std::vector<uint32_t>> buckets_;
};

}  // namespace

void FindSpritePositions(RunState& run) {
    std::fputs(" -> Finding Sprite Positions\n", run.Console);
    const int32_t distance = run.SpriteDistance;

    const Rows rows = ReadRows(run.PixelList);
    const auto rowCount = static_cast<int32_t>(rows.rowFirst.size() - 1);
    std::vector<Box> boxes;

    if (distance < 0) {
        // No box is ever tested beyond its age: every run is a box of its own.
        boxes.reserve(rows.runs.size());
        for (int32_t y = 0; y < rowCount; ++y)
            for (uint32_t r = rows.rowFirst[y]; r < rows.rowFirst[y + 1]; ++r)
                boxes.push_back({rows.runs[r].start, rows.runs[r].end, y, y});
    } else if (!rows.runs.empty()) {
        ActiveBoxes active(rows.minColumn, rows.maxColumn, distance);
        std::vector<uint32_t> seen;  // per box: the last run that looked at it
        std::vector<uint32_t> takers;
        uint32_t stamp = 0;
        for (int32_t y = 0; y < rowCount; ++y) {
            for (uint32_t r = rows.rowFirst[y]; r < rows.rowFirst[y + 1]; ++r) {
                const RunRange cur = rows.runs[r];
                ++stamp;
                takers.clear();
                active.ForEachNear(cur.start, cur.end, y, distance, boxes, seen, stamp,
                                   [&](uint32_t id) { takers.push_back(id); });
                if (takers.empty()) {
                    const auto id = static_cast<uint32_t>(boxes.size());
                    boxes.push_back({cur.start, cur.end, y, y});
                    seen.push_back(stamp);
                    active.Add(id, cur.start, cur.end);
                    continue;
                }
                for (const uint32_t id : takers) {
                    const Box before = boxes[id];
                    Box& box = boxes[id];
                    box.xStart = std::min(cur.start, box.xStart);
                    box.xEnd = std::max(cur.end, box.xEnd);
                    box.yEnd = y;
                    active.AddWidening(id, before, box);
                }
            }
        }
    }

    StoreRecords(run, boxes, rowCount, distance);
    ReleaseBuffer(run.PixelList, run.PixelListSize, run.PixelListLoc);
}
