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
// at the end. The list is read once. Most runs look in one bucket, meet one
// box there and lie within its columns; they are taken on a short path that
// writes nothing but the box's deadline.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "detect/stages.h"
#include "work_buffer.h"

namespace {

// A box as the build follows it. A box can take runs while the row is at most
// its deadline, its last row plus the distance; a box that follows another
// has the deadline -1.
struct Box {
    int32_t xStart, xEnd;
    int64_t deadline;
    int32_t yStart;
    uint32_t leader;  // the box whose columns and last row this one shares
};

struct Boxes {
    std::vector<Box> all;

    uint32_t Open(int32_t start, int32_t end, int32_t y, int64_t deadline) {
        const auto id = static_cast<uint32_t>(all.size());
        all.push_back({start, end, deadline, y, id});
        return id;
    }
    size_t size() const { return all.size(); }

    // Room for the boxes of a list of the given bytes, which hold at most
    // one run per 8; untouched room costs no memory.
    void Reserve(int32_t listBytes) { all.reserve(listBytes > 0 ? static_cast<size_t>(listBytes) / 8 : 0); }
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

// Reads the list's words in order.
class ListReader {
public:
    explicit ListReader(const char* list) : at_(list) {}
    int32_t Next() {
        const int32_t w = GetWord(at_);
        at_ += 4;
        return w;
    }

private:
    const char* at_;
};

// Writes the records (XStart, XEnd, YStart, YEnd, Age) into SpritePos with
// one resize. A box's last row is its deadline less the distance, or with a
// negative distance the row it opened on.
void StoreRecords(RunState& run, const Boxes& boxes, int32_t rowCount, int32_t distance) {
    const size_t bytes = boxes.size() * 20;
    // A list too long for the 32-bit byte count is memory AdjustRam cannot get.
    run.SpritePosSize = bytes <= static_cast<size_t>(std::numeric_limits<int32_t>::max() - 1)
                            ? static_cast<int32_t>(bytes)
                            : -1;
    AdjustRam(&run.SpritePos, run.SpritePosSize);
    run.SpritePosLoc = 0;
    for (size_t id = 0; id < boxes.size(); ++id) {
        const Box& box = boxes.all[id];
        const int32_t yStart = box.yStart;
        const int32_t yEnd = distance < 0 ? yStart : static_cast<int32_t>(box.deadline - distance);
        // The age counts the row ends since the box last grew, up to
        // distance + 1; with a negative distance it never leaves 0.
        int64_t age = 0;
        if (distance >= 0) age = std::min<int64_t>(int64_t{rowCount} - yEnd, int64_t{distance} + 1);
        WriteWord(run.SpritePos, run.SpritePosLoc, box.xStart);
        WriteWord(run.SpritePos, run.SpritePosLoc, box.xEnd);
        WriteWord(run.SpritePos, run.SpritePosLoc, yStart);
        WriteWord(run.SpritePos, run.SpritePosLoc, yEnd);
        WriteWord(run.SpritePos, run.SpritePosLoc, static_cast<int32_t>(age));
    }
}

// The boxes that can still grow, listed by column bucket. Bucket k holds the
// columns k * width to (k + 1) * width - 1; columns left of 0 fall in the
// first bucket and those beyond the last bucket there can be in the last one.
// Any order-keeping map of columns to buckets finds the same boxes.
class ActiveBoxes {
    // The ids of a bucket's boxes, in no order.
    struct Ids {
        uint32_t* begin = nullptr;
        uint32_t* end = nullptr;
        uint32_t* limit = nullptr;
    };

public:
    explicit ActiveBoxes(int32_t distance) {
        // Buckets at least as wide as the distance keep a widened run within
        // a few of them.
        while (shift_ < 31 && (int64_t{1} << shift_) < distance) ++shift_;
    }
    ~ActiveBoxes() {
        for (Ids& bucket : buckets_) std::free(bucket.begin);
    }
    ActiveBoxes(const ActiveBoxes&) = delete;
    ActiveBoxes& operator=(const ActiveBoxes&) = delete;

    // Lists a new box in every bucket of its columns.
    void Add(uint32_t id, const Box& box) {
        const int64_t last = Bucket(box.xEnd);
        Cover(last);
        for (int64_t b = Bucket(box.xStart); b <= last; ++b) Push(buckets_[static_cast<size_t>(b)], id);
    }

    // Lists a box that has grown from the columns from..to in the buckets of
    // the columns it now covers and did not before.
    void AddWidening(uint32_t id, int32_t from, int32_t to, const Box& box) {
        const int64_t oldFirst = Bucket(from), oldLast = Bucket(to), last = Bucket(box.xEnd);
        Cover(last);
        for (int64_t b = Bucket(box.xStart); b < oldFirst; ++b) Push(buckets_[static_cast<size_t>(b)], id);
        for (int64_t b = oldLast + 1; b <= last; ++b) Push(buckets_[static_cast<size_t>(b)], id);
    }

    // The common case, done with no writes but one: the run looks in one
    // bucket only, exactly one box there is near it, and the run lies within
    // that box's columns. The box takes the run without growing, and true is
    // returned. Otherwise nothing is changed and false is returned.
    bool TakeInside(int32_t start, int32_t end, int32_t y, int64_t distance, int64_t deadline, Box* boxes) const {
        const int64_t from = int64_t{start} - distance, to = int64_t{end} + distance;
        const int64_t bucket = std::max<int64_t>(from, 0) >> shift_;
        if (bucket != std::max<int64_t>(to, 0) >> shift_ || bucket > lastBucket_) return false;
        const Ids& ids = buckets_[static_cast<size_t>(bucket)];
        uint32_t near = 0, taker = 0;
        for (const uint32_t* at = ids.begin; at != ids.end; ++at) {
            const Box& box = boxes[*at];
            // A box whose time is over is left for FindNear to drop.
            if (y > box.deadline) return false;
            const bool isNear = (box.xEnd >= from) & (box.xStart <= to);
            near += isNear;
            taker = isNear ? *at : taker;
        }
        if (near != 1) return false;
        Box& box = boxes[taker];
        if (start < box.xStart || end > box.xEnd) return false;
        box.deadline = deadline;
        return true;
    }

    // Puts in takers every box that can grow in row y and is near the
    // columns start..end, once each, and returns how many. Here and in
    // TakeInside a run's buckets are numbered without the cap and then cut
    // at the last bucket there is, which is below the cap: the same buckets.
    uint32_t FindNear(int32_t start, int32_t end, int32_t y, int32_t distance, const Box* boxes,
                      std::vector<uint32_t>& takers) {
        // Near: the box's columns meet start - distance .. end + distance.
        const int shift = shift_;
        Ids* const buckets = buckets_.data();
        const int64_t from = int64_t{start} - distance, to = int64_t{end} + distance;
        const int64_t first = std::max<int64_t>(from, 0) >> shift;
        const int64_t last = std::min<int64_t>(std::max<int64_t>(to, 0) >> shift, lastBucket_);
        if (first > last) return 0;
        // Look writes a box id before it knows whether the box is near:
        // room for every box listed there, and one more.
        size_t listed = 1;
        for (int64_t b = first; b <= last; ++b) listed += static_cast<size_t>(buckets[b].end - buckets[b].begin);
        if (takers.size() < listed) takers.resize(2 * listed);
        uint32_t* const out = takers.data();
        uint32_t count = Look<false>(buckets[first], first, shift, y, from, to, boxes, out, 0);
        for (int64_t b = first + 1; b <= last; ++b)
            count = Look<true>(buckets[b], b, shift, y, from, to, boxes, out, count);
        return count;
    }

private:
    static constexpr int64_t kMostBuckets = int64_t{1} << 20;

    int64_t Bucket(int64_t column) const {
        return column < 0 ? 0 : std::min<int64_t>(column >> shift_, kMostBuckets - 1);
    }

    void Cover(int64_t bucket) {
        if (bucket <= lastBucket_) return;
        buckets_.resize(static_cast<size_t>(bucket) + 1);
        lastBucket_ = bucket;
    }

    static void Push(Ids& bucket, uint32_t id) {
        if (bucket.end == bucket.limit) {
            const auto used = static_cast<size_t>(bucket.end - bucket.begin);
            const size_t room = used == 0 ? 4 : 2 * used;
            void* grown = std::realloc(bucket.begin, room * sizeof(uint32_t));
            if (grown == nullptr) throw std::bad_alloc();
            bucket.begin = static_cast<uint32_t*>(grown);
            bucket.end = bucket.begin + used;
            bucket.limit = bucket.begin + room;
        }
        *bucket.end++ = id;
    }

    // One bucket of FindNear. After the first bucket, a box that reaches
    // into the bucket before was met there already.
    template <bool kAfterFirst>
    static uint32_t Look(Ids& bucket, int64_t b, int shift, int32_t y, int64_t from, int64_t to,
                         const Box* boxes, uint32_t* takers, uint32_t count) {
        uint32_t* ids = bucket.begin;
        uint32_t* idsEnd = bucket.end;
        while (ids != idsEnd) {
            const uint32_t id = *ids;
            const Box& box = boxes[id];
            if (y > box.deadline) {
                // Its time to grow is over, or it follows another box:
                // either way for good.
                *ids = *--idsEnd;
                continue;
            }
            ++ids;
            if (kAfterFirst && (std::max<int64_t>(box.xStart, 0) >> shift) < b) continue;
            takers[count] = id;
            count += static_cast<uint32_t>((box.xEnd >= from) & (box.xStart <= to));
        }
        bucket.end = idsEnd;
        return count;
    }

    int shift_ = 5;
    int64_t lastBucket_ = -1;
    std::vector<Ids> buckets_;
};

// Places runs in the boxes one at a time, for a distance of 0 or more.
class Builder {
public:
    Builder(Boxes& boxes, int32_t distance) : active(distance), boxes_(boxes), distance_(distance) {}

    // The run start..end of row y extends every box near it that can still
    // grow, or opens a box; the boxes it extends, or opens, can grow until
    // the row deadline.
    [[gnu::noinline]] void Place(int32_t start, int32_t end, int32_t y, int64_t deadline) {
        Box* all = boxes_.all.data();
        const uint32_t count = active.FindNear(start, end, y, distance_, all, takers_);
        if (count == 0) {
            const uint32_t id = boxes_.Open(start, end, y, deadline);
            active.Add(id, boxes_.all.back());
            return;
        }
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t id = takers_[k];
            Box& box = all[id];
            box.deadline = deadline;
            if (start >= box.xStart && end <= box.xEnd) continue;
            const int32_t from = box.xStart, to = box.xEnd;
            box.xStart = std::min(start, box.xStart);
            box.xEnd = std::max(end, box.xEnd);
            active.AddWidening(id, from, to, box);
        }
        if (count == 1) return;
        // Every taker now ends on this row; those with the same columns
        // become one, and the others leave the buckets.
        const auto same = [&](uint32_t a, uint32_t b) {
            return all[a].xStart == all[b].xStart && all[a].xEnd == all[b].xEnd;
        };
        const auto follow = [&](uint32_t id, uint32_t lead) {
            all[id].leader = lead;
            all[id].deadline = -1;
        };
        if (count == 2) {
            if (same(takers_[0], takers_[1])) follow(takers_[1], takers_[0]);
            return;
        }
        std::sort(takers_.begin(), takers_.begin() + count, [&](uint32_t a, uint32_t b) {
            return all[a].xStart != all[b].xStart ? all[a].xStart < all[b].xStart : all[a].xEnd < all[b].xEnd;
        });
        uint32_t lead = takers_[0];
        for (uint32_t k = 1; k < count; ++k) {
            if (same(takers_[k], lead))
                follow(takers_[k], lead);
            else
                lead = takers_[k];
        }
    }

    ActiveBoxes active;

private:
    Boxes& boxes_;
    int32_t distance_;
    std::vector<uint32_t> takers_;
};

}  // namespace

void FindSpritePositions(RunState& run) {
    std::fputs(" -> Finding Sprite Positions\n", run.Console);
    const int32_t distance = run.SpriteDistance;
    ListReader list(run.PixelList);
    Boxes boxes;
    boxes.Reserve(run.PixelListSize);
    int32_t y = 0;

    if (distance < 0) {
        // No box is ever tested beyond its age: every run is a box.
        for (int32_t w = list.Next(); w != kListEnd; ++y, w = list.Next()) {
            for (; w != kRowEnd; w = list.Next()) {
                const int32_t start = w;
                boxes.Open(start, list.Next(), y, 0);
            }
        }
    } else {
        Builder builder(boxes, distance);
        const int64_t wide = distance;
        for (int32_t w = list.Next(); w != kListEnd; ++y, w = list.Next()) {
            const int64_t deadline = int64_t{y} + distance;
            for (; w != kRowEnd; w = list.Next()) {
                const int32_t start = w;
                const int32_t end = list.Next();
                if (!builder.active.TakeInside(start, end, y, wide, deadline, boxes.all.data()))
                    builder.Place(start, end, y, deadline);
            }
        }
        for (uint32_t id = 0; id < boxes.size(); ++id) {
            const Box& lead = boxes.all[Leader(boxes.all, id)];
            Box& box = boxes.all[id];
            box.xStart = lead.xStart;
            box.xEnd = lead.xEnd;
            box.deadline = lead.deadline;
        }
    }

    StoreRecords(run, boxes, y, distance);
    ReleaseBuffer(run.PixelList, run.PixelListSize, run.PixelListLoc);
}
