// The final boxes of a run (the Coordinate list) read as boxes: a view that
// decodes the 16-byte records in place and moves no cursor of the run, so
// the report, the frames, the atlas and the preview all read the same list
// in the same order without disturbing each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/list_layout.h"
#include "core/run_state.h"
#include "core/work_buffer.h"

// A box of the sheet, all four edges inclusive.
struct FrameBox {
    int32_t xStart, xEnd, yStart, yEnd;

    // The box's size in pixels; 64-bit, as a box read from a damaged list may
    // span more than 32 bits can count.
    int64_t Width() const { return int64_t{xEnd} - xStart + 1; }
    int64_t Height() const { return int64_t{yEnd} - yStart + 1; }
};

// Whether the box lies wholly inside the run's sheet, edges in order. Only
// such a box is cut into a frame, counted for the largest frame, or drawn.
inline bool BoxInsideSheet(const RunState& run, const FrameBox& box) {
    if (run.Bitmap == nullptr || run.BitmapLine <= 0) return false;
    return 0 <= box.xStart && box.xStart <= box.xEnd && box.xEnd < run.SheetWidth() && 0 <= box.yStart &&
           box.yStart <= box.yEnd && box.yEnd < run.SheetHeight();
}

// The boxes of run.Coordinate in list order. The view holds the list's
// block as it stood when the view was made: take a new one after the list
// changes. A part record at the end of the list is no box.
class BoxList {
public:
    explicit BoxList(const RunState& run)
        : records_(run.Coordinate),
          count_(run.Coordinate == nullptr || run.CoordinateSize <= 0
                     ? 0
                     : static_cast<size_t>(run.CoordinateSize) / kBoxRecordBytes) {}

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    // Box i, for i below size().
    FrameBox operator[](size_t i) const {
        const char* record = records_ + i * kBoxRecordBytes;
        return {GetWord(record + kXStartAt), GetWord(record + kXEndAt), GetWord(record + kYStartAt),
                GetWord(record + kYEndAt)};
    }

    // Enough of an iterator for range-for: the boxes in list order.
    class Iterator {
    public:
        Iterator(const BoxList* list, size_t at) : list_(list), at_(at) {}

        FrameBox operator*() const { return (*list_)[at_]; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }

    private:
        const BoxList* list_;
        size_t at_;
    };

    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, count_}; }

private:
    const char* records_;
    size_t count_;
};

// Replaces run.Coordinate with boxes, in their order, its cursor at the
// list's start.
inline void ReplaceBoxes(RunState& run, const std::vector<FrameBox>& boxes) {
    ResizeList(&run.Coordinate, run.CoordinateSize, boxes.size() * kBoxRecordBytes);
    char* record = run.Coordinate;
    for (const FrameBox& box : boxes) {
        PutWord(record + kXStartAt, box.xStart);
        PutWord(record + kXEndAt, box.xEnd);
        PutWord(record + kYStartAt, box.yStart);
        PutWord(record + kYEndAt, box.yEnd);
        record += kBoxRecordBytes;
    }
    run.CoordinateLoc = 0;
}
