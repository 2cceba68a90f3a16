// The five detection stages. Each prints its own progress line first, reads
// the list that the stage before it left in the RunState and leaves its own.
#pragma once

#include <cstdint>

#include "core/run_state.h"

// Run scan: background colour into Palette, runs of other colours into PixelList.
// With run.jobs above 1, a sheet of several times kScanBandPixels is scanned
// in bands of rows, into the same bytes.
void FindSpriteCoordinates(RunState& run);

// The fewest pixels the run scan gives a band of its own: about half a
// millisecond of work, against some tens of microseconds to start a thread
// and join its list. Smaller sheets are scanned by one thread.
constexpr int64_t kScanBandPixels = int64_t{1} << 20;

// The run scan with bands of no fewer than minBandPixels pixels (the scan
// above keeps them large enough to pay for their threads): with a small
// one, even a small sheet is cut into bands, up to one a row, on up to
// run.jobs threads (core/parallel_bands.h).
void FindSpriteCoordinatesInBands(RunState& run, int64_t minBandPixels);

// Run merging on X: joins runs of a row whose gap is at most SpriteDistance.
void OrganiseCoordinatesOnX(RunState& run);

// Box building: gathers the runs into 20-byte SpritePos records; releases PixelList.
void FindSpritePositions(RunState& run);

// Box fusing: one pass that fuses records near each other on X and on Y.
void FuseSimilarSprites(RunState& run);

// Compaction to 16-byte records, then the reading order into Coordinate;
// releases SpritePos and Order.
void PredictOrder(RunState& run);
