#include "detect/small_boxes.h"

#include <cstring>
#include <utility>
#include <vector>

#include "core/box_list.h"
#include "core/list_layout.h"
#include "core/run_owners.h"

int32_t DropSmallBoxes(RunState& run, int32_t minSize) {
    const BoxList boxes(run);
    // With --isolate, the runs of a kept box follow it to its new place;
    // those of a dropped one belong to no frame.
    std::vector<uint32_t> moved;
    if (run.Owners != nullptr) moved.assign(boxes.size(), kNoOwner);
    size_t kept = 0;
    // The bands keep their kept boxes; a band left with none goes.
    std::vector<int32_t> starts;
    size_t band = 0;         // one past the band of box i
    size_t startedBand = 0;  // one past the band of the last kept box
    for (size_t i = 0; i < boxes.size(); ++i) {
        while (band < run.BandStarts.size() && static_cast<size_t>(run.BandStarts[band]) <= i) ++band;
        const FrameBox box = boxes[i];
        if (box.Width() < minSize && box.Height() < minSize) continue;
        if (band != startedBand) {
            starts.push_back(static_cast<int32_t>(kept));
            startedBand = band;
        }
        if (!moved.empty()) moved[i] = static_cast<uint32_t>(kept);
        if (kept != i)
            std::memmove(run.Coordinate + kept * kBoxRecordBytes, run.Coordinate + i * kBoxRecordBytes,
                         kBoxRecordBytes);
        ++kept;
    }
    if (!run.BandStarts.empty()) run.BandStarts = std::move(starts);
    const auto dropped = static_cast<int32_t>(boxes.size() - kept);
    if (run.Owners != nullptr && dropped > 0) run.Owners->Follow(std::move(moved));
    if (dropped > 0) {
        ResizeList(&run.Coordinate, run.CoordinateSize, kept * kBoxRecordBytes);
        run.CoordinateLoc = std::min(run.CoordinateLoc, run.CoordinateSize);
    }
    return dropped;
}
