// The cut without detection: the frames are the cells of a fixed grid
// (core/grid_layout.h), in reading order, instead of what the five stages
// find. Which pixels are background is the run's rule (core/background.h).
#pragma once

#include <vector>

#include "core/box_list.h"
#include "core/grid_layout.h"
#include "core/run_state.h"

// Prints its progress line, then fills Coordinate with one box a frame: the
// whole cells inside the sheet, rows top to bottom, each left to right;
// those of background alone left out unless grid.keepEmpty; with
// grid.trim, each box the bounding box of its cell's sprite pixels (a cell
// of background alone stays whole). With trim and cells not null, cells
// gets the cell of each frame, frame 0 first. The cells that the sheet's
// right or bottom edge cuts off are left out, and counted where the part of
// them inside the sheet holds a sprite pixel.
GridCount CutGrid(RunState& run, const GridLayout& grid, std::vector<FrameBox>* cells = nullptr);
