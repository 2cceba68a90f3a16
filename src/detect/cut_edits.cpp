/*
 * Replays a list of edits on the boxes a cut found. ApplyCutEdits copies the boxes of run into a
 * list, changes that list edit by edit, and puts it back with ReplaceBoxes only at the end. Edits
 * name boxes by their coordinates, so one can name a box that an earlier edit made. A split runs
 * the detection stages again in a RunState of its own, on a copy of the box's pixels, and moves
 * the boxes found back to sheet coordinates.
 */
#include "detect/cut_edits.h"

#include <algorithm>
#include <cstring>

#include "core/background.h"
#include "core/list_layout.h"
#include "core/work_buffer.h"
#include "detect/stages.h"

namespace {

bool SameBox(const FrameBox& a, const FrameBox& b) {
    return a.xStart == b.xStart && a.xEnd == b.xEnd && a.yStart == b.yStart && a.yEnd == b.yEnd;
}

// The index of box in boxes, or boxes.size().
size_t Find(const std::vector<FrameBox>& boxes, const FrameBox& box) {
    // Of equal boxes the first is found. A missing box gives an index past every real one, which
    // the check in ApplyCutEdits relies on.
    return static_cast<size_t>(
        std::find_if(boxes.begin(), boxes.end(), [&box](const FrameBox& each) { return SameBox(each, box); }) -
        boxes.begin());
}

// The boxes that the five stages find in the pixels inside box, at distance,
// telling the background as run does; in sheet coordinates.
std::vector<FrameBox> CutInside(const RunState& run, const FrameBox& box, int32_t distance, FILE* quiet) {
    RunState inside;
    inside.Console = quiet;
    inside.SpriteDistance = distance;
    inside.Background = run.Background;
    // The background is the sheet's, not the box's own top-left pixel.
    if (inside.Background.pick == BackgroundPick::Corner) {
        inside.Background.pick = BackgroundPick::Colour;
        std::memcpy(inside.Background.value, BackgroundBytes(run), 4);
    }
    const auto width = static_cast<int32_t>(box.Width());
    const auto height = static_cast<int32_t>(box.Height());
    inside.BitmapLine = 4 * width;
    inside.BitmapSize = inside.BitmapLine * height;
    AdjustRam(&inside.Bitmap, inside.BitmapSize);
    // Copied row by row because the rows of the copy are packed to the box's width. At four bytes
    // a pixel, a box 4 pixels wide from x 10 takes 16 bytes from byte 40 of each sheet row.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(inside.Bitmap + int64_t{y} * inside.BitmapLine,
                    run.Bitmap + int64_t{box.yStart + y} * run.BitmapLine + int64_t{4} * box.xStart,
                    static_cast<size_t>(inside.BitmapLine));
    FindSpriteCoordinates(inside);
    OrganiseCoordinatesOnX(inside);
    FindSpritePositions(inside);
    FuseSimilarSprites(inside);
    PredictOrder(inside);
    std::vector<FrameBox> found;
    // The stages count from the box's corner: with xStart 100, a part at 3..9 becomes 103..109.
    for (const FrameBox part : BoxList(inside))
        found.push_back(
            {part.xStart + box.xStart, part.xEnd + box.xStart, part.yStart + box.yStart, part.yEnd + box.yStart});
    return found;
}

}  // namespace

std::vector<size_t> ApplyCutEdits(RunState& run, std::span<const CutEdit> edits, FILE* quiet) {
    std::vector<FrameBox> boxes;
    for (const FrameBox box : BoxList(run)) boxes.push_back(box);
    std::vector<size_t> left;
    for (size_t e = 0; e < edits.size(); ++e) {
        const CutEdit& edit = edits[e];
        // The code below reads boxes[0], at[0] and sorted.back(), so an edit must name at least
        // one box.
        if (edit.boxes.empty()) {
            left.push_back(e);
            continue;
        }
        if (edit.kind == CutEdit::Kind::Add) {
            if (BoxInsideSheet(run, edit.boxes[0])) {
                boxes.push_back(edit.boxes[0]);
            } else {
                left.push_back(e);
            }
            continue;
        }
        std::vector<size_t> at;
        for (const FrameBox& box : edit.boxes) at.push_back(Find(boxes, box));
        // Every box named must be there, each once.
        std::vector<size_t> sorted = at;
        std::sort(sorted.begin(), sorted.end());
        // Sorting puts a missing box last and equal indices side by side. In a list of 5, indices
        // 3 and 5 fail on the 5, and 2 and 2 fail as a repeat.
        if (sorted.back() >= boxes.size() || std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
            left.push_back(e);
            continue;
        }
        const auto first = static_cast<std::ptrdiff_t>(at[0]);
        switch (edit.kind) {
            case CutEdit::Kind::Delete: boxes.erase(boxes.begin() + first); break;
            case CutEdit::Kind::Merge: {
                FrameBox span = boxes[at[0]];
                for (const size_t i : at) {
                    span.xStart = std::min(span.xStart, boxes[i].xStart);
                    span.xEnd = std::max(span.xEnd, boxes[i].xEnd);
                    span.yStart = std::min(span.yStart, boxes[i].yStart);
                    span.yEnd = std::max(span.yEnd, boxes[i].yEnd);
                }
                // In the place of the earliest of them; the others from the
                // last back, so that the indices hold.
                boxes[sorted.front()] = span;
                // Stops short of sorted.front(), which now holds the span. For indices 4, 1 and 2
                // the span goes to 1, then 4 and 2 are erased.
                for (auto i = sorted.rbegin(); i + 1 != sorted.rend(); ++i)
                    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(*i));
                break;
            }
            case CutEdit::Kind::Split: {
                const std::vector<FrameBox> parts = CutInside(run, boxes[at[0]], edit.distance, quiet);
                // The box stays and the edit still counts as applied, so it is not put in left.
                if (parts.empty()) break;
                boxes.erase(boxes.begin() + first);
                boxes.insert(boxes.begin() + first, parts.begin(), parts.end());
                break;
            }
            case CutEdit::Kind::Add: break;
        }
    }
    ReplaceBoxes(run, boxes);
    return left;
}
