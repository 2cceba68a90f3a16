// Packing the frames onto new sheet pages: sizes in, places out. Pure: it
// reads no pixels and writes no file, and the same sizes and settings give
// the same places on every system.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The side of a page that --max-size takes at most: a page of it still has
// fewer bytes than a 32-bit count holds.
inline constexpr int32_t kPackSideLimit = 16384;
inline constexpr int32_t kPackDefaultSide = 4096;
// The widest --padding and --extrude taken.
inline constexpr int32_t kPackSpacingLimit = 256;

struct PackSettings {
    int32_t padding = 0;                 // pixels kept free between two frames
    int32_t extrude = 0;                 // pixels around each frame that repeat its edge
    bool powerOfTwo = false;             // every page side a power of two
    int32_t maxSize = kPackDefaultSide;  // the longest side of a page
};

// A frame to pack: its width and height in pixels, both at least 1.
struct PackSize {
    int64_t width = 0;
    int64_t height = 0;
};

// Where a frame went: its page, and the top-left pixel of the frame itself
// (the extruded pixels lie around it).
struct PackPlace {
    int32_t page = 0;
    int32_t x = 0;
    int32_t y = 0;
};

struct PackPage {
    int32_t width = 0;
    int32_t height = 0;
};

struct PackResult {
    std::vector<PackPlace> places;  // one per size, in the order given
    std::vector<PackPage> pages;
    std::string error;  // not empty: why nothing was packed
};

// The longest side a page may have under the settings: maxSize, or with
// powerOfTwo the largest power of two not above it.
int32_t PackPageLimit(const PackSettings& settings);

// Packs every frame. Frames are placed largest first (by height, then
// width, then their order), each page as small as the search finds for what
// it holds; the frames that do not fit on a page of the longest side go on
// to the next page. The error names the first frame too large for a page.
PackResult PackFrames(std::span<const PackSize> sizes, const PackSettings& settings);

// The path of file n of a numbered series whose first is path: "hero.png",
// then "hero-1.png", "hero-2.png", ... (the number before the extension).
std::string NumberedPath(const std::string& path, int32_t n);

// The share of the pages' pixels that the frames cover (without padding or
// extrusion): 0 for no pages.
double PackFill(std::span<const PackSize> sizes, const PackResult& result);
