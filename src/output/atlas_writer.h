// The atlas: the boxes written as one file that frameworks load beside the
// frames, in one of several formats.
//
// A format is an AtlasWriter: its name, the file extension it is picked by,
// and a function that writes the whole atlas to a ByteSink. Each format's
// function is in a file of its own (atlas_json_hash.cpp, ...) and declared
// below; the list of formats is atlas_formats.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/box_list.h"
#include "core/run_state.h"
#include "output/frame_region.h"
#include "system/file_access.h"

// What an atlas is written from.
struct AtlasInput {
    BoxList boxes;  // the frames' boxes, frame 0 first
    // The key of frame n: the name of its file.
    std::function<std::string(int32_t frame)> frameName;
    // Where each box sits in its frame (see Place).
    FrameRegion region;
    LargestBox largest;
    // The sheet: its file name as the atlas names it (meta.image; bytes of it
    // that are not UTF-8 become U+FFFD where the format is JSON), and its
    // size in pixels.
    std::string image;
    int32_t width = 0, height = 0;
    // Empty, or (a grid cut with --trim) the cell that each frame was
    // trimmed from, frame 0 first: the frame as an engine places it is
    // then its cell with the margin around it.
    std::span<const FrameBox> cells = {};

    // The frame that box `frame` is cut into, or for a trimmed cell the
    // cell: its size and the box's offset in it.
    FramePlacement Place(size_t frame, const FrameBox& box) const {
        if (frame >= cells.size()) return PlaceBox(region, box.Width(), box.Height(), largest);
        const FrameBox& cell = cells[frame];
        const int64_t margin = region.margin;
        return {cell.Width() + 2 * margin, cell.Height() + 2 * margin, int64_t{box.xStart} - cell.xStart + margin,
                int64_t{box.yStart} - cell.yStart + margin};
    }
};

struct AtlasWriter {
    std::string_view name;         // as --atlas-format takes it: "json-hash"
    std::string_view extension;    // the extension that picks it, dot included: ".json"
    std::string_view description;  // a line of --help
    // Writes the whole atlas to sink. Returns "" or why it could not.
    std::string (*write)(const AtlasInput& atlas, ByteSink& sink);
};

// The formats' writers.
std::string WriteJsonHashAtlas(const AtlasInput& atlas, ByteSink& sink);

// Every format, the default first (atlas_formats.cpp).
std::span<const AtlasWriter> AtlasWriters();

// The format of that name, or null.
const AtlasWriter* FindAtlasWriter(std::string_view name);

// The format that the extension of path's file name picks, compared without
// regard to ASCII case; null when no format claims it.
const AtlasWriter* AtlasWriterForFile(std::string_view path);

// Writes the atlas of the boxes of Coordinate to path in the writer's format,
// with its line in the transcript. The keys are the names of the run's frame
// files; cells, when not empty, are the cells the boxes were trimmed from.
// False when it could not be written.
bool WriteAtlas(RunState& run, const AtlasWriter& writer, const std::string& path, const std::string& image,
                const FrameRegion& region, std::span<const FrameBox> cells = {});
