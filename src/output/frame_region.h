// Which part of the frame file a box fills: a margin of background around
// every box, and every frame of a sheet padded to one size.
#pragma once

#include <cstdint>

#include "core/run_state.h"

// Where a box sits in a frame padded to the largest box's size.
enum class Anchor {
    Bottom,   // centred across, resting on the bottom edge
    Center,   // centred both ways
    TopLeft,  // in the top-left corner
};

struct FrameRegion {
    int32_t margin = 0;  // pixels of background on every side
    bool sameSize = false;
    Anchor anchor = Anchor::Bottom;
};

// One box in its frame: the frame's size and the offset of the box's top-left
// pixel in it. Without margin and padding the frame is the box at (0, 0).
struct FramePlacement {
    int64_t width = 0;
    int64_t height = 0;
    int64_t x = 0;
    int64_t y = 0;
};

// The width and height of the widest and of the tallest box of Coordinate
// that lies inside the sheet (0 and 0 for none).
struct LargestBox {
    int64_t width = 0;
    int64_t height = 0;
};
LargestBox FindLargestBox(const RunState& run);

// Places a box of the given size (both at least 1).
FramePlacement PlaceBox(const FrameRegion& region, int64_t width, int64_t height, const LargestBox& largest);
