// Frame encoders: the bytes of one frame's file, in one format each.
//
// The frame loop (frame_writer.cpp) reads the boxes, checks that each lies
// inside the sheet, places it in its frame, names the file, writes it whole
// or not at all through a ReplacingFile and prints the transcript. An
// encoder only turns one frame into the bytes of a file; it never opens,
// names or removes a file.
//
// A new format is a class derived from FrameEncoder in a file of its own
// (png_encoder.cpp, ...) and an entry, a FrameFormat, in the list of frame
// formats (frame_encoders.cpp), which MakeFrameEncoder and FrameExtension
// pick from.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/box_list.h"
#include "core/run_owners.h"
#include "core/run_state.h"
#include "output/frame_region.h"
#include "system/file_access.h"

// One frame as the loop hands it to an encoder.
struct Frame {
    FrameBox box;  // checked to lie inside the sheet
    // The frame's width and height and where the box's top-left pixel sits in
    // it; without margin or padding, the box's own size at (0, 0).
    FramePlacement place;
    // A row of place.width Bitmap pixels (4 bytes each, as in Bitmap) for the
    // frame's pixels around the box: the background colour, or transparency
    // where the sheet has it. Null when the frame is the box alone.
    const unsigned char* blank = nullptr;
    // For a frame that holds its own sprite alone (--isolate): the sheet's
    // runs with their boxes, and this frame's box in Coordinate. The pixels
    // of runs that belong to other boxes come from `cleared`, a row of at
    // least the box's width of the pixels they become: the background
    // colour, or transparency where the sheet has it. Null runs: the box's
    // pixels as they stand in the sheet.
    const OwnedRuns* runs = nullptr;
    uint32_t index = 0;
    const unsigned char* cleared = nullptr;
};

// The rows of a frame, piece by piece, for an encoder to turn into its own
// bytes. A row above or below the box is one piece of blank pixels; a row
// through the box is the blank pixels before it, the box's own pixels in
// the sheet, and the blank pixels after it, leaving out empty pieces. In a
// frame with runs, the box's pixels are the sheet's pieces between the runs
// of other boxes, and a piece of cleared pixels for each of those.
class FrameRows {
public:
    FrameRows(const RunState& run, const Frame& frame)
        : frame_(frame),
          bitmap_(reinterpret_cast<const unsigned char*>(run.Bitmap)),
          line_(static_cast<size_t>(run.BitmapLine)),
          boxWidth_(static_cast<size_t>(frame.box.xEnd - frame.box.xStart) + 1),
          boxHeight_(int64_t{frame.box.yEnd} - frame.box.yStart + 1),
          before_(static_cast<size_t>(frame.place.x)),
          after_(static_cast<size_t>(frame.place.width) - before_ - boxWidth_) {}

    // Hands each piece of frame row `row` (0 is the top row) to
    // put(pixels, count, fromSheet, x, y), where (x, y) is the sheet
    // position of a sheet piece's first pixel. Stops at the first piece for
    // which put returns false, and returns false then.
    template <class Put>
    bool Row(int64_t row, Put&& put) const {
        const int64_t boxRow = row - frame_.place.y;
        if (boxRow < 0 || boxRow >= boxHeight_)
            return put(frame_.blank, static_cast<size_t>(frame_.place.width), false, 0, 0);
        const auto y = static_cast<int32_t>(frame_.box.yStart + boxRow);
        const unsigned char* pixels =
            bitmap_ + static_cast<size_t>(y) * line_ + size_t{4} * static_cast<size_t>(frame_.box.xStart);
        return (before_ == 0 || put(frame_.blank, before_, false, 0, 0)) &&
               (frame_.runs == nullptr ? put(pixels, boxWidth_, true, frame_.box.xStart, y)
                                       : OwnPixels(pixels, y, put)) &&
               (after_ == 0 || put(frame_.blank, after_, false, 0, 0));
    }

private:
    // Row y of the box, its first pixel at `pixels`, with the runs of other
    // boxes cleared.
    template <class Put>
    bool OwnPixels(const unsigned char* pixels, int32_t y, Put& put) const {
        const OwnedRuns& runs = *frame_.runs;
        const int32_t first = frame_.box.xStart, last = frame_.box.xEnd;
        int32_t at = first;  // the first column not handed on yet
        const auto sheet = [&](int32_t end) {
            const auto count = static_cast<size_t>(end - at);
            return count == 0 || put(pixels + size_t{4} * static_cast<size_t>(at - first), count, true, at, y);
        };
        for (size_t k = runs.FirstEndingFrom(y, first), end = runs.RowEnd(y); k < end; ++k) {
            const int32_t start = runs.Start(y, k);
            if (start > last) break;
            if (runs.Owner(k) == frame_.index) continue;
            const int32_t from = std::max(start, first), to = std::min(runs.End(y, k), last);
            if (!sheet(from) || !put(frame_.cleared, static_cast<size_t>(to - from) + 1, false, 0, 0)) return false;
            at = to + 1;
        }
        return sheet(last + 1);
    }

    const Frame& frame_;
    const unsigned char* bitmap_;
    size_t line_, boxWidth_;
    int64_t boxHeight_;
    size_t before_, after_;
};

class FrameEncoder {
public:
    virtual ~FrameEncoder() = default;

    // The frame files' extension, dot included: ".bmp".
    virtual std::string_view Extension() const = 0;

    // Writes the whole file of the frame, cut from run.Bitmap, to sink.
    // Returns false when it cannot: reason then says why, or is left empty
    // when a sink Write failed (the sink knows why). One encoder writes all
    // the frames of a run in turn, so it may keep buffers.
    virtual bool Encode(const RunState& run, const Frame& frame, ByteSink& sink, std::string& reason) = 0;
};

// One entry of the list of frame formats (frame_encoders.cpp).
struct FrameFormat {
    // The name that a sheet reader sets run.SheetKind to: "bmp", "png".
    std::string_view name;
    // The frame files' extension, dot included: the one the encoder's
    // Extension() gives.
    std::string_view extension;
    // Whether this entry writes the frames of a run of its name; an entry
    // that takes only some runs stands before the one that takes the rest.
    bool (*Takes)(const RunState& run);
    // Makes the encoder.
    std::unique_ptr<FrameEncoder> (*Make)();
};

// The list of frame formats, in the order they are tried.
std::span<const FrameFormat> FrameFormats();

// The encoder for the run's frames: that of the first entry of the list
// that is named run.SheetKind and takes the run.
std::unique_ptr<FrameEncoder> MakeFrameEncoder(const RunState& run);

// The extension of the run's frame files (".bmp", ".png"), from the same
// entry, without making an encoder.
std::string_view FrameExtension(const RunState& run);

// The extensions that the entries of this name give, whichever run they take.
std::vector<std::string> FrameExtensionsNamed(std::string_view name);

// 24-bit BMP: 14-byte file header, 40-byte information header, rows from the
// frame's bottom row up, 3 bytes a pixel as they stood in the sheet, each row
// padded with zeros to a multiple of 4.
class Bmp24Encoder final : public FrameEncoder {
public:
    Bmp24Encoder();
    std::string_view Extension() const override { return ".bmp"; }
    bool Encode(const RunState& run, const Frame& frame, ByteSink& sink, std::string& reason) override;

private:
    // Adds the colour bytes of count pixels to the chunk, writing it to sink
    // whenever it fills.
    bool Put(const unsigned char* source, size_t count, ByteSink& sink);

    std::unique_ptr<unsigned char[]> chunk_;  // the bytes gathered before each write
    size_t used_ = 0;
};

// 32-bit BMP with alpha, as image editors write it: 14-byte file header,
// 124-byte information header with bit-field masks (blue, green, red and
// alpha a byte each, in that order in the file), rows from the frame's
// bottom row up. Every pixel keeps its colour and alpha; a fully transparent
// one the colour it hid in the sheet. For BMP sheets whose pixels carry alpha.
class Bmp32Encoder final : public FrameEncoder {
public:
    Bmp32Encoder();
    std::string_view Extension() const override { return ".bmp"; }
    bool Encode(const RunState& run, const Frame& frame, ByteSink& sink, std::string& reason) override;

private:
    // Adds count pixels to the chunk, writing it to sink whenever it fills:
    // the sheet's from (x, y), or the frame's blank pixels (a transparent
    // one there hides run.HiddenColour, as the sheet's background mostly
    // does).
    bool Put(const RunState& run, const unsigned char* source, bool fromSheet, int32_t x, int32_t y, size_t count,
             ByteSink& sink);

    std::unique_ptr<unsigned char[]> chunk_;  // the bytes gathered before each write
    size_t used_ = 0;
};
