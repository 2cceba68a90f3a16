// The atlas: the frames written as one file that engines load beside the
// image they index, in one of several formats.
//
// Every format reads the same model (AtlasModel): the frames with their
// rectangles in an image, the images (pages) and the animations. The run
// builds it from the boxes (MakeAtlasModel); a later step may move the
// rectangles onto other pages before it is written.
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
#include <vector>

#include "core/box_list.h"
#include "core/run_state.h"
#include "output/frame_keys.h"
#include "output/frame_region.h"
#include "system/file_access.h"

// One frame as the atlas describes it.
struct AtlasFrame {
    std::string key;  // its name in the atlas
    // The rectangle of its pixels in the image pages[page].
    int32_t page = 0;
    int64_t x = 0, y = 0, w = 0, h = 0;
    // The frame as an engine places it (its source): its size, and where the
    // rectangle's pixels sit in it. Trimmed when the source is larger than
    // the rectangle.
    bool trimmed = false;
    int64_t sourceW = 0, sourceH = 0;
    int64_t spriteX = 0, spriteY = 0;
    // The pivot, as fractions of the source's width and height.
    double pivotX = 0.5, pivotY = 1.0;
    // Its animation (an index into animations) or -1 for none, and its
    // place in that animation, 0 first.
    int32_t animation = -1;
    int32_t index = 0;
};

// An image that the rectangles index: its path as the atlas names it
// (relative to the atlas file's own folder) and its size in pixels.
struct AtlasPage {
    std::string image;
    int64_t width = 0, height = 0;
};

// A named run of frames that an engine plays in order.
struct AtlasAnimation {
    std::string name;
    std::vector<int32_t> frames;  // indices into frames, in playing order
    int32_t fps = 10;
};

// What every atlas format is written from. Frame k is box k of the run's
// list (Coordinate), in the same order.
struct AtlasModel {
    std::vector<AtlasFrame> frames;
    std::vector<AtlasPage> pages;  // at least one
    std::vector<AtlasAnimation> animations;
    // The atlases of the other pages of the same frames, when a format that
    // names one image is written for several pages: their paths from this
    // atlas's folder. Set on the first page's atlas only.
    std::vector<std::string> related;
    // Then also every page's own part, the first among them, for a format
    // that lists all the pages in the first atlas as well (the JSON array's
    // "textures", Phaser's multi-atlas). Set on the first page's atlas only.
    std::vector<AtlasModel> pageParts;
};

struct AtlasWriter {
    std::string_view name;         // as --atlas-format takes it: "json-hash"
    std::string_view extension;    // the extension that picks it, dot included: ".json"; "" for none
    std::string_view description;  // a line of --help
    // Writes the whole atlas to sink. Returns "" or why it could not.
    std::string (*write)(const AtlasModel& atlas, ByteSink& sink);
    // The format names one image: a model of several pages is written as
    // one atlas a page, FILE, FILE-1, FILE-2 ... (before the extension), the
    // first listing the others in `related`. Otherwise one file holds every
    // page, each frame naming its own.
    bool onePage = false;
};

// The formats' writers.
std::string WriteJsonHashAtlas(const AtlasModel& atlas, ByteSink& sink);
std::string WriteJsonArrayAtlas(const AtlasModel& atlas, ByteSink& sink);
std::string WriteAsepriteAtlas(const AtlasModel& atlas, ByteSink& sink);
std::string WriteGodotAtlas(const AtlasModel& atlas, ByteSink& sink);
std::string WriteGodot3Atlas(const AtlasModel& atlas, ByteSink& sink);
std::string WriteLibgdxAtlas(const AtlasModel& atlas, ByteSink& sink);
std::string WriteCssAtlas(const AtlasModel& atlas, ByteSink& sink);

// Every format, the default first (atlas_formats.cpp).
std::span<const AtlasWriter> AtlasWriters();

// The format of that name, or null.
const AtlasWriter* FindAtlasWriter(std::string_view name);

// The format that the extension of path's file name picks, compared without
// regard to ASCII case; null when no format claims it.
const AtlasWriter* AtlasWriterForFile(std::string_view path);

// What the run decides about its atlas beyond the boxes.
struct AtlasLayout {
    // Where each box sits in its frame (see PlaceBox).
    FrameRegion region;
    // Empty, or (a grid cut with --trim) the cell that each frame was
    // trimmed from, frame 0 first: the frame as an engine places it is
    // then its cell with the margin around it.
    std::span<const FrameBox> cells = {};
    // The key of frame n.
    std::function<std::string(int32_t frame)> key;
    // The image the boxes index, as the atlas names it.
    std::string image;
    // Empty, or each frame's animation (FrameLabel::anim) and place in it
    // (FrameLabel::i), frame 0 first: the animations are then named by
    // animationNames (see AnimationName) and play at fps.
    std::vector<FrameLabel> labels;
    std::vector<std::string> animationNames;
    int32_t fps = 10;
    // The pivot as fractions of the frame; by default the anchor's point
    // (bottom: 0.5,1; center: 0.5,0.5; top-left: 0,0).
    bool pivotGiven = false;
    double pivotX = 0.5, pivotY = 1.0;
};

// The model of the boxes of Coordinate on the sheet: one frame per box, its
// rectangle the box, on one page, the sheet. With --same-size the frames of
// an animation share one size, and their pivot is put on a whole pixel of it,
// the same for each, so that the animation plays without jitter.
AtlasModel MakeAtlasModel(const RunState& run, const AtlasLayout& layout);

// The keys of the run's frame files: their names.
std::function<std::string(int32_t frame)> FrameFileKeys(const RunState& run);

// Writes the atlas to path in the writer's format, with its line in the
// transcript; for a format of one page and a model of several, one atlas a
// page (see AtlasWriter::onePage), each frame in the atlas of its page and
// each animation in that of its first frame. False when one could not be
// written.
bool WriteAtlas(RunState& run, const AtlasWriter& writer, const std::string& path, const AtlasModel& atlas);
