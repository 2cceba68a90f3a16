// After the stages: the boxes too small to be sprites, dropped from
// Coordinate.
#pragma once

#include <cstdint>

#include "core/run_state.h"

// Removes from Coordinate every box narrower than minSize and shorter than
// minSize, keeping the others in their order. Returns how many it removed.
int32_t DropSmallBoxes(RunState& run, int32_t minSize);
