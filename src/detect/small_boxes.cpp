#include "detect/small_boxes.h"

#include <cstring>

#include "core/box_list.h"
#include "core/list_layout.h"

int32_t DropSmallBoxes(RunState& run, int32_t minSize) {
    const BoxList boxes(run);
    size_t kept = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const FrameBox box = boxes[i];
        if (box.Width() < minSize && box.Height() < minSize) continue;
        if (kept != i)
            std::memmove(run.Coordinate + kept * kBoxRecordBytes, run.Coordinate + i * kBoxRecordBytes,
                         kBoxRecordBytes);
        ++kept;
    }
    const auto dropped = static_cast<int32_t>(boxes.size() - kept);
    if (dropped > 0) {
        ResizeList(&run.Coordinate, run.CoordinateSize, kept * kBoxRecordBytes);
        run.CoordinateLoc = std::min(run.CoordinateLoc, run.CoordinateSize);
    }
    return dropped;
}
