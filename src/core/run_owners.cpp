/*
 * Chains the stages' maps into one owner per scan run, and lets runs be looked up by row.
 * OwnedRuns indexes the kept bytes once and then reads columns from them in place, so those bytes
 * must not change afterwards.
 */
#include "core/run_owners.h"

#include <utility>

#include "core/list_layout.h"
#include "core/work_buffer.h"

void RunOwners::KeepRuns(const char* list, int32_t size) {
    if (!runs.empty() || list == nullptr || size <= 0) return;
    runs.assign(list, list + size);
}

void RunOwners::Follow(std::vector<uint32_t>&& map) {
    if (owner.empty()) {
        owner = std::move(map);
        return;
    }
    // With owner {0, 0, 1} and map {2, 5}, the result is {2, 2, 5}.
    for (uint32_t& entry : owner) entry = entry < map.size() ? map[entry] : kNoOwner;
}

OwnedRuns::OwnedRuns(const RunOwners& owners) : owners_(owners) {
    const char* list = owners.runs.data();
    const size_t size = owners.runs.size();
    uint32_t run = 0;
    first_.push_back(0);
    for (size_t at = 0; at + kWordBytes <= size;) {
        const int32_t w = GetWord(list + at);
        if (w == kListEnd) break;
        if (w == kRowEnd) {
            first_.push_back(run);
            at += kWordBytes;
            continue;
        }
        if (at + kRunBytes > size) break;
        ++run;
        at += kRunBytes;
    }
    // Owners that do not cover the runs one for one are not of these runs:
    // then no row has any.
    if (!owners.owner.empty() && owners.owner.size() != run) first_.assign(1, 0);
}

size_t OwnedRuns::FirstEndingFrom(int32_t y, int32_t x) const {
    size_t lo = RowBegin(y), hi = RowEnd(y);
    // The halving relies on run ends that ascend within the row.
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (End(y, mid) < x) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

int32_t OwnedRuns::Start(int32_t y, size_t k) const {
    // k counts runs from the start of the list: each earlier run takes two words and each earlier
    // row one end word, so run 3 in row 1 starts at word 7.
    return GetWord(owners_.runs.data() + kWordBytes * (2 * k + static_cast<size_t>(y)));
}

int32_t OwnedRuns::End(int32_t y, size_t k) const {
    return GetWord(owners_.runs.data() + kWordBytes * (2 * k + static_cast<size_t>(y)) + kWordBytes);
}
