// Literal forms of what the command line's cut options do, written the slow
// way, pixel by pixel and channel by channel: which pixels are background,
// the background chosen from the edges, the run scan through the rule, the
// grid's cells and the small boxes dropped. The fast forms in src/core and
// src/detect are checked against them on generated sheets and in the fuzzer.
#pragma once

#include <cstdint>
#include <vector>

#include "core/box_list.h"
#include "core/grid_layout.h"
#include "core/run_state.h"

// Whether the pixel (4 Bitmap bytes) is background beside the background's
// 4 bytes: alpha below the threshold, or red, green, blue and alpha each
// within the tolerance.
bool ReferenceIsBackground(const unsigned char* pixel, const unsigned char* background, int32_t tolerance,
                           int32_t alphaThreshold);

// The background's 4 bytes by the run's rule: the top-left pixel, the given
// value, or for Auto the value counted most often going round the edges
// clockwise from the top-left pixel, the first met of values as frequent.
void ReferenceBackground(const RunState& run, unsigned char background[4]);

// The run scan through the rule: Bitmap -> Palette and PixelList, one pixel
// at a time, one resize per word.
void ReferenceClassifiedRunScan(RunState& run);

// The cells of the grid into Coordinate, one record appended at a time, and
// with trim the cell of each frame into cells; the cells cut off by the
// sheet's edges counted where they hold a sprite pixel.
GridCount ReferenceGridCut(RunState& run, const GridLayout& grid, std::vector<FrameBox>* cells);

// Coordinate without the boxes narrower and shorter than minSize, each
// removed by moving the rest of the list down; returns how many.
int32_t ReferenceDropSmallBoxes(RunState& run, int32_t minSize);
