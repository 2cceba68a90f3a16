// The sets that the literal forms carry, turned round into one entry per run.
#include "reference/reference_stages.h"

std::vector<uint32_t> EntryOfEachRun(const RunSets& sets, size_t runs) {
    std::vector<uint32_t> entry(runs, kInNoSet);
    for (size_t e = 0; e < sets.size(); ++e) {
        for (const uint32_t r : sets[e]) {
            if (r >= runs) continue;
            entry[r] = entry[r] == kInNoSet ? static_cast<uint32_t>(e) : kInSeveralSets;
        }
    }
    return entry;
}
