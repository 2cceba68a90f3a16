// Which box each run of the run scan belongs to, for frames that hold their
// own sprite's pixels alone (--isolate).
//
// When RunState::Owners points at a RunOwners, every detection stage does
// its work as always and then tells what became of the entries it was given,
// as it decided it:
//  - run merging keeps the scan's list, and which merged run each scan run
//    went into;
//  - box building, which SpritePos record each merged run went into: the one
//    it opened, or of the records that took it, the first in the list;
//  - box fusing, the slot that each record's box ends up in: its own, or
//    that of the record it was fused into, through every later fuse;
//  - order prediction, where each record stands in Coordinate.
// A stage that moves nothing (run merging below a distance of 2, box
// building where every run is a box) tells nothing. Follow chains the maps,
// so that after order prediction Of(k) is the Coordinate index of scan run
// k's box. Without a RunOwners the stages record nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

// No entry: a run that no stage's map took (only a map of the wrong length
// gives it).
inline constexpr uint32_t kNoOwner = std::numeric_limits<uint32_t>::max();

struct RunOwners {
    // The scan's runs, PixelList's bytes as the run scan left them.
    std::vector<char> runs;
    // One word per run of `runs`, in list order: the entry of the last
    // mapped stage's list that holds the run. Empty until a stage moves the
    // runs: run k is then entry k.
    std::vector<uint32_t> owner;

    // Keeps the list as the scan's runs, unless a stage before kept them.
    void KeepRuns(const char* list, int32_t size);

    // Takes one stage's map, from each entry it was given (by index) to the
    // entry of its own list that holds it.
    void Follow(std::vector<uint32_t>&& map);

    // The entry that holds run k.
    uint32_t Of(size_t k) const { return owner.empty() ? static_cast<uint32_t>(k) : owner[k]; }
};

// The kept runs row by row, each with its owner, for the frames: made once
// after order prediction from a complete RunOwners, which must outlive it.
class OwnedRuns {
public:
    explicit OwnedRuns(const RunOwners& owners);

    // The runs of row y are [RowBegin(y), RowEnd(y)), left to right; a row
    // outside the list has none.
    size_t RowBegin(int32_t y) const { return InList(y) ? first_[static_cast<size_t>(y)] : 0; }
    size_t RowEnd(int32_t y) const { return InList(y) ? first_[static_cast<size_t>(y) + 1] : 0; }

    // The first run of row y that ends at or after column x, or RowEnd(y).
    size_t FirstEndingFrom(int32_t y, int32_t x) const;

    // Run k of row y: its columns, both inclusive, and its box in Coordinate.
    int32_t Start(int32_t y, size_t k) const;
    int32_t End(int32_t y, size_t k) const;
    uint32_t Owner(size_t k) const { return owners_.Of(k); }

private:
    bool InList(int32_t y) const { return y >= 0 && static_cast<size_t>(y) + 1 < first_.size(); }

    const RunOwners& owners_;
    std::vector<uint32_t> first_;  // per row: the index of its first run; one more at the end
};
