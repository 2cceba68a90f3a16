// The packed sheet: every frame of a cut laid out anew on one or more PNG
// pages (atlas_pack.h places them), for the atlases to describe instead of
// the sheet.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/box_list.h"
#include "core/run_state.h"
#include "output/atlas_pack.h"
#include "output/atlas_writer.h"
#include "output/frame_region.h"

// What is packed and how.
struct PackRequest {
    std::string path;  // the first page, FILE.png; the others FILE-1.png, ...
    PackSettings settings;
    // Each frame packed as its sprite's box alone, without the margin and
    // the padding of --same-size; the atlas keeps the frame it was cut from
    // as its source size. Otherwise a frame is packed whole, as its file is.
    bool trim = false;
    FrameRegion region;
};

// The frames of a cut on their pages.
struct PackedSheet {
    std::vector<PackSize> sizes;  // each frame as packed, frame 0 first
    PackResult layout;
    bool trimmed = false;
    std::vector<std::string> pagePaths;  // one per page of the layout

    bool Empty() const { return layout.pages.empty(); }
};

// Places the frames of the boxes of Coordinate. Returns "" or the error of
// a frame too large for a page (or a box that does not lie inside the
// sheet), found before anything is written.
std::string PlanPackedSheet(const RunState& run, const PackRequest& request, PackedSheet& packed);

// Writes the pages, each whole or not at all, with its line in the
// transcript: every frame's pixels as its file holds them (with --isolate,
// run.Owners set, its sprite alone), the extruded pixels repeating its
// edges, and transparency everywhere else. False when a page could not be
// written.
bool WritePackedPages(RunState& run, const PackRequest& request, const PackedSheet& packed);

// Moves the model's frames onto the packed pages: each rectangle its place
// on its page, the pages the packed sheet's, each named by its path as
// written (the run names it from each atlas's folder). A frame packed whole
// is its own source; a trimmed one keeps the source the model gave it.
void MoveOntoPackedSheet(AtlasModel& model, const PackedSheet& packed);
