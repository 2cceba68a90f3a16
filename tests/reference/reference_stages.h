// Literal forms of the detection stages, written step by step the slow way:
// words read and written one byte at a time, one AdjustRam per appended word
// or record, removals that move the whole rest of the list, and walks over
// every record. They are the yardstick the fast stages in src/detect/ are
// checked against; each takes the same RunState, prints the same line and
// leaves the same lists.
//
// The ...WithSets forms, given a RunSets, also carry beside the list the
// runs of the scan that every entry holds, moving, joining and dropping the sets exactly as
// it moves, joins and drops the entries: a run goes where its entry goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/run_state.h"

// One set per entry of the list a stage leaves, in list order, of runs of
// the scan numbered from 0 in list order: after the run scan one per run,
// holding itself; after run merging one per merged run; after box building
// and fusing one per SpritePos record; after order prediction one per
// Coordinate record.
using RunSets = std::vector<std::vector<uint32_t>>;

// Run scan: Bitmap -> Palette and PixelList.
void ReferenceRunScanWithSets(RunState& run, RunSets* sets);
inline void ReferenceRunScan(RunState& run) { ReferenceRunScanWithSets(run, nullptr); }

// Run merging on X: joins runs of a row in PixelList, in place; a joined
// run's set joins the current run's.
void ReferenceRunMergeWithSets(RunState& run, RunSets* sets);
inline void ReferenceRunMerge(RunState& run) { ReferenceRunMergeWithSets(run, nullptr); }

// Box building: PixelList -> SpritePos; releases PixelList. A run's set goes
// to the record it opens, or to the first record in the walk that takes it.
void ReferenceBoxBuildWithSets(RunState& run, RunSets* sets);
inline void ReferenceBoxBuild(RunState& run) { ReferenceBoxBuildWithSets(run, nullptr); }

// Box fusing: one pass over SpritePos, every pair compared, in place; the
// deleted record's set joins the one that takes the union.
void ReferenceBoxFusingWithSets(RunState& run, RunSets* sets);
inline void ReferenceBoxFusing(RunState& run) { ReferenceBoxFusingWithSets(run, nullptr); }

// Compaction to 16-byte records, then the bands, each sorted into Order by
// insertion and appended to Coordinate; releases SpritePos and Order. Each
// set travels with its record.
void ReferenceOrderPredictionWithSets(RunState& run, RunSets* sets);
inline void ReferenceOrderPrediction(RunState& run) { ReferenceOrderPredictionWithSets(run, nullptr); }

// The sets turned round: for each of `runs` runs, the entry whose set holds
// it; kInNoSet or kInSeveralSets where not exactly one does.
inline constexpr uint32_t kInNoSet = 0xFFFFFFFFu;
inline constexpr uint32_t kInSeveralSets = 0xFFFFFFFEu;
std::vector<uint32_t> EntryOfEachRun(const RunSets& sets, size_t runs);
