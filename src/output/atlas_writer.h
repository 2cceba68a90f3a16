// The boxes as a JSON-hash atlas, the form web and game frameworks load: one
// entry per frame, keyed by the frame's file name, with its rectangle in the
// sheet and, when frames are padded, where the sprite sits in its frame.
#pragma once

#include <string>

#include "core/run_state.h"
#include "output/frame_region.h"

// The atlas text of the boxes of Coordinate. image is the sheet's file name
// as the atlas names it (meta.image); bytes of it that are not UTF-8 become
// U+FFFD.
std::string AtlasText(const RunState& run, const std::string& image, const FrameRegion& region);

// Writes the atlas to path, with its line in the transcript. False when it
// could not be written.
bool WriteAtlas(RunState& run, const std::string& path, const std::string& image, const FrameRegion& region);
