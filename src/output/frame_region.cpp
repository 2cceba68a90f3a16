/*
 * Finds the common size for a sheet's frames and places each box in its frame: padding to that
 * size comes first, then the margin around it.
 */
#include "output/frame_region.h"

#include <algorithm>

#include "core/box_list.h"

LargestBox FindLargestBox(const RunState& run) {
    LargestBox largest;
    for (const FrameBox box : BoxList(run)) {
        if (!BoxInsideSheet(run, box)) continue;  // no frame is made of it
        // Width and height are taken separately: boxes of 10 x 4 and 3 x 8 give 10 x 8.
        largest.width = std::max(largest.width, box.Width());
        largest.height = std::max(largest.height, box.Height());
    }
    return largest;
}

FramePlacement PlaceBox(const FrameRegion& region, int64_t width, int64_t height, const LargestBox& largest) {
    FramePlacement place{width, height, 0, 0};
    if (region.sameSize) {
        // The maximum keeps the spare space from going negative for a box larger than largest.
        place.width = std::max(width, largest.width);
        place.height = std::max(height, largest.height);
        const int64_t spareX = place.width - width;
        const int64_t spareY = place.height - height;
        switch (region.anchor) {
            case Anchor::Bottom:
                place.x = spareX / 2;
                place.y = spareY;
                break;
            case Anchor::Center:
                place.x = spareX / 2;
                place.y = spareY / 2;
                break;
            case Anchor::TopLeft: break;
        }
    }
    // A 3 x 4 box with largest 8 x 8, Bottom and margin 1 gets a 10 x 10 frame and sits at (3, 5).
    place.width += 2 * int64_t{region.margin};
    place.height += 2 * int64_t{region.margin};
    place.x += region.margin;
    place.y += region.margin;
    return place;
}
