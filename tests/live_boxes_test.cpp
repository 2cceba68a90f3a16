// LiveBoxes, the search structure of box fusing, on its own: random grows,
// removals and "find first" searches, each answer checked against a linear
// scan over the same boxes, so that a fault names the step, the search and
// the index instead of showing up later as lists that differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "detect/live_boxes.h"
#include "support/sheet_gen.h"

namespace {

using fusing::Box;
using fusing::LiveBoxes;
using fusing::Window;

std::string Describe(const std::optional<uint32_t>& k) { return k ? std::to_string(*k) : "none"; }

// The smallest live index in [from, to) whose box reaches the window.
std::optional<uint32_t> ScanFirst(const std::vector<Box>& boxes, const std::vector<bool>& live, size_t from, size_t to,
                                  const Window& w) {
    for (size_t k = from; k < to; ++k) {
        if (live[k] && w.Reaches(boxes[k])) return static_cast<uint32_t>(k);
    }
    return std::nullopt;
}

struct Field {
    const char* name;
    int32_t side;  // the boxes lie in [0, side) on both axes
    int32_t count;
    int32_t bigPerMille;  // boxes that start as wide as a tenth to all of the field
    int32_t growth;       // the most a grow adds on each side
};

Box RandomBox(SheetRng& rng, const Field& f) {
    const int32_t most = rng.Chance(static_cast<uint32_t>(f.bigPerMille), 1000) ? f.side : 6;
    const int32_t w = rng.Range(0, most), h = rng.Range(0, most);
    const int32_t x = rng.Range(0, f.side - 1), y = rng.Range(0, f.side - 1);
    return {x, x + w, y, y + h};
}

// One run of random steps over one field; false once a step went wrong.
bool RunSteps(const Field& f, int32_t d, uint64_t seed) {
    SheetRng rng(seed);
    std::vector<Box> boxes(static_cast<size_t>(f.count));
    for (Box& b : boxes) b = RandomBox(rng, f);
    std::vector<Box> mirror = boxes;  // LiveBoxes keeps `boxes` up to date itself
    // Boxes grow within the bounds of the first boxes, as unions do.
    int32_t xMax = 0, yMax = 0;
    for (const Box& b : boxes) {
        xMax = std::max(xMax, b.x1);
        yMax = std::max(yMax, b.y1);
    }
    std::vector<bool> live(boxes.size(), true);
    LiveBoxes index(boxes, d);
    const auto n = static_cast<int32_t>(boxes.size());

    for (int step = 0; step < 3000; ++step) {
        const auto k = static_cast<size_t>(rng.Range(0, n - 1));
        const uint32_t op = rng.Next() % 10;
        if (op == 0 && live[k]) {
            index.Remove(k);
            live[k] = false;
        } else if (op <= 2 && live[k]) {
            Box now = mirror[k];
            now.x0 = std::max(0, now.x0 - rng.Range(0, f.growth));
            now.y0 = std::max(0, now.y0 - rng.Range(0, f.growth));
            now.x1 = std::min(xMax, now.x1 + rng.Range(0, f.growth));
            now.y1 = std::min(yMax, now.y1 + rng.Range(0, f.growth));
            if (rng.Chance(1, 50)) now.x1 = xMax;  // may turn a grid box big
            index.Grow(k, now);
            mirror[k] = now;
        } else {
            // A window around a live or dead box, or around a fresh one.
            const Box around = rng.Chance(1, 4) ? RandomBox(rng, f) : mirror[k];
            const Window w = Window::Around(around, d);
            size_t from = static_cast<size_t>(rng.Range(0, n - 1)), to = static_cast<size_t>(rng.Range(0, n));
            if (rng.Chance(1, 3)) from = 0;
            if (rng.Chance(1, 3)) to = boxes.size();
            const std::optional<uint32_t> expected = ScanFirst(mirror, live, from, to, w);
            const std::optional<uint32_t> found = index.FindFirst(from, to, w);
            if (found != expected) {
                ADD_FAILURE() << f.name << ", distance " << d << ", seed " << seed << ", step " << step
                              << ": find first in [" << from << ", " << to << ") around (" << around.x0 << ".."
                              << around.x1 << ", " << around.y0 << ".." << around.y1 << ") gave " << Describe(found)
                              << ", the scan " << Describe(expected);
                return false;
            }
        }
        for (size_t j = 0; j < boxes.size(); ++j) {
            if (live[j] && (boxes[j].x0 != mirror[j].x0 || boxes[j].x1 != mirror[j].x1 || boxes[j].y0 != mirror[j].y0 ||
                            boxes[j].y1 != mirror[j].y1)) {
                ADD_FAILURE() << f.name << ", seed " << seed << ", step " << step << ": box " << j
                              << " is not as grown";
                return false;
            }
        }
    }
    return true;
}

TEST(LiveBoxes, AgreeWithALinearScan) {
    const Field fields[] = {
        {"small boxes, sparse", 2000, 300, 0, 3},
        {"small boxes, crowded", 60, 400, 0, 2},
        {"small and big boxes", 500, 300, 30, 8},
        {"mostly big boxes", 300, 150, 500, 20},
        {"boxes growing through every cell size", 2000, 200, 0, 60},
        {"one box", 10, 1, 0, 2},
    };
    for (const Field& f : fields) {
        for (const int32_t d : {0, 1, 5, 40, -1, 0x7FFFFFFF}) {
            for (uint64_t seed = 1; seed <= 3; ++seed) {
                if (!RunSteps(f, d, seed)) return;
            }
        }
    }
}

}  // namespace
