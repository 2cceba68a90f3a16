// Literal forms of the detection stages, written step by step the slow way:
// words read and written one byte at a time, one AdjustRam per appended word
// or record, removals that move the whole rest of the list, and walks over
// every record. They are the yardstick the fast stages in src/detect/ are
// checked against; each takes the same RunState, prints the same line and
// leaves the same lists.
#pragma once

#include "core/run_state.h"

// Run scan: Bitmap -> Palette and PixelList.
void ReferenceRunScan(RunState& run);

// Run merging on X: joins runs of a row in PixelList, in place.
void ReferenceRunMerge(RunState& run);

// Box building: PixelList -> SpritePos; releases PixelList.
void ReferenceBoxBuild(RunState& run);

// Box fusing: one pass over SpritePos, every pair compared, in place.
void ReferenceBoxFusing(RunState& run);

// Compaction to 16-byte records, then the bands, each sorted into Order by
// insertion and appended to Coordinate; releases SpritePos and Order.
void ReferenceOrderPrediction(RunState& run);
