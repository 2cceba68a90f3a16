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
// depends only on the rows passed since it last grew, so it is written once,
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
    uint32_t lookedAt;  // the last run that tested this box
    uint32_t leader;    // the box whose columns and last row this one shares
};

// Boxes whose columns and last row have become the same take the same runs
// from then on, since the tests look at nothing else; they are followed as
// one box, their leader, and take its final columns and last row at the end.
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

// What the boxes' bookkeeping needs to know of the list before the build.
struct ListShape {
    int32_t rows = 0;
    uint32_t runs = 0;
    int64_t minColumn = std::numeric_limits<int64_t>::max();
    int64_t maxColumn = std::numeric_limits<int64_t>::min();
};

ListShape MeasureList(const char* list) {
    ListShape shape;
    int32_t loc = 0;
    int32_t w = ReadWord(list, loc);
    while (w != kListEnd) {
        while (w != kRowEnd) {
            const int32_t end = ReadWord(list, loc);
            ++shape.runs;
            shape.minColumn = std::min<int64_t>(shape.minColumn, w);
            shape.maxColumn = std::max<int64_t>(shape.maxColumn, end);
            w = ReadWord(list, loc);
        }
        ++shape.rows;
        w = ReadWord(list, loc);
    }
    return shape;
}

// Writes the records (XStart, XEnd, YStart, YEnd, Age) into SpritePos with
// one resize.
void StoreRecords(RunState& run, const std::vector<Box>& boxes, int32_t rowCount, int32_t distance) {
    const size_t bytes = boxes.size() * 20;
    // A list too long for the 32-bit byte count is memory AdjustRam cannot get.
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

    // Lists a new box in every bucket of its columns.
    void Add(uint32_t id, const Box& box) {
        for (int64_t b = Bucket(box.xStart), last = Bucket(box.xEnd); b <= last; ++b)
            buckets_[static_cast<size_t>(b)].push_back(id);
    }

    // Lists a box that has grown from the columns from..to in the buckets of
    // the columns it now covers and did not before.
    void AddWidening(uint32_t id, int32_t from, int32_t to, const Box& box) {
        const int64_t oldFirst = Bucket(from), oldLast = Bucket(to);
        for (int64_t b = Bucket(box.xStart); b < oldFirst; ++b) buckets_[static_cast<size_t>(b)].push_back(id);
        for (int64_t b = oldLast + 1, last = Bucket(box.xEnd); b <= last; ++b)
            buckets_[static_cast<size_t>(b)].push_back(id);
    }

    // Collects into takers every box that can grow in row y and is near the
    // columns start..end, once each; stamp tells this run from the others.
    void FindNear(int32_t start, int32_t end, int32_t y, int32_t distance, std::vector<Box>& boxes, uint32_t stamp,
                  std::vector<uint32_t>& takers) {
        const int64_t from = std::max<int64_t>(int64_t{start} - distance, origin_);
        const int64_t to = int64_t{end} + distance;
        const int64_t last = std::min<int64_t>(Bucket(to), static_cast<int64_t>(buckets_.size()) - 1);
        for (int64_t b = Bucket(from); b <= last; ++b) {
            std::vector<uint32_t>& bucket = buckets_[static_cast<size_t>(b)];
            for (size_t i = 0; i < bucket.size();) {
                const uint32_t id = bucket[i];
                Box& box = boxes[id];
                if (box.leader != id || int64_t{y} - box.yEnd > distance) {
                    // It now follows another box, or its time to grow is
                    // over: either way for good.
                    bucket[i] = bucket.back();
                    bucket.pop_back();
                    continue;
                }
                ++i;
                if (box.lookedAt == stamp) continue;
                box.lookedAt = stamp;
                if (std::max<int64_t>(start, box.xStart) - std::min<int64_t>(end, box.xEnd) <= distance)
                    takers.push_back(id);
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
    const char* list = run.PixelList;

    const ListShape shape = MeasureList(list);
    std::vector<Box> boxes;
    boxes.reserve(shape.runs);

    if (shape.runs != 0) {
        ActiveBoxes active(shape.minColumn, shape.maxColumn, distance < 0 ? 0 : distance);
        std::vector<uint32_t> takers;
        uint32_t stamp = 0;
        int32_t loc = 0;
        int32_t w = ReadWord(list, loc);
        for (int32_t y = 0; w != kListEnd; ++y, w = ReadWord(list, loc)) {
            for (; w != kRowEnd; w = ReadWord(list, loc)) {
                const int32_t start = w;
                const int32_t end = ReadWord(list, loc);
                if (distance < 0) {
                    // No box is ever tested beyond its age: every run is a box.
                    boxes.push_back({start, end, y, y, 0, 0});
                    continue;
                }
                takers.clear();
                active.FindNear(start, end, y, distance, boxes, ++stamp, takers);
                if (takers.empty()) {
                    const auto id = static_cast<uint32_t>(boxes.size());
                    boxes.push_back({start, end, y, y, stamp, id});
                    active.Add(id, boxes.back());
                    continue;
                }
                for (const uint32_t id : takers) {
                    Box& box = boxes[id];
                    box.yEnd = y;
                    if (start >= box.xStart && end <= box.xEnd) continue;
                    const int32_t from = box.xStart, to = box.xEnd;
                    box.xStart = std::min(start, box.xStart);
                    box.xEnd = std::max(end, box.xEnd);
                    active.AddWidening(id, from, to, box);
                }
                if (takers.size() > 1) {
                    // Every taker now ends on this row; those with the same
                    // columns become one.
                    std::sort(takers.begin(), takers.end(), [&](uint32_t a, uint32_t b) {
                        return boxes[a].xStart != boxes[b].xStart ? boxes[a].xStart < boxes[b].xStart
                                                                  : boxes[a].xEnd < boxes[b].xEnd;
                    });
                    uint32_t lead = takers[0];
                    for (size_t i = 1; i < takers.size(); ++i) {
                        Box& box = boxes[takers[i]];
                        if (box.xStart == boxes[lead].xStart && box.xEnd == boxes[lead].xEnd)
                            box.leader = lead;
                        else
                            lead = takers[i];
                    }
                }
            }
        }
    }

    if (distance >= 0) {
        for (uint32_t id = 0; id < boxes.size(); ++id) {
            const Box& lead = boxes[Leader(boxes, id)];
            boxes[id].xStart = lead.xStart;
            boxes[id].xEnd = lead.xEnd;
            boxes[id].yEnd = lead.yEnd;
        }
    }
    StoreRecords(run, boxes, shape.rows, distance);
    ReleaseBuffer(run.PixelList, run.PixelListSize, run.PixelListLoc);
}
