#include "output/frame_region.h"

#include <algorithm>

#include "core/list_layout.h"
#include "core/work_buffer.h"

LargestBox FindLargestBox(const RunState& run) {
    LargestBox largest;
    for (int32_t at = 0; run.CoordinateSize - at >= kBoxRecordBytes; at += kBoxRecordBytes) {
        const char* box = run.Coordinate + at;
        const int32_t xStart = GetWord(box + kXStartAt), xEnd = GetWord(box + kXEndAt),
                      yStart = GetWord(box + kYStartAt), yEnd = GetWord(box + kYEndAt);
        const bool inside = 0 <= xStart && xStart <= xEnd && xEnd < run.SheetWidth() && 0 <= yStart && yStart <= yEnd &&
                            yEnd < run.SheetHeight();
        if (!inside) continue;  // no frame is made of it
        largest.width = std::max(largest.width, int64_t{xEnd} - xStart + 1);
        largest.height = std::max(largest.height, int64_t{yEnd} - yStart + 1);
    }
    return largest;
}

FramePlacement PlaceBox(const FrameRegion& region, int64_t width, int64_t height, const LargestBox& largest) {
    FramePlacement place{width, height, 0, 0};
    if (region.sameSize) {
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
    place.width += 2 * int64_t{region.margin};
    place.height += 2 * int64_t{region.margin};
    place.x += region.margin;
    place.y += region.margin;
    return place;
}
