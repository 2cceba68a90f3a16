// The packer: stb_rect_pack's skyline (bottom-left), with a search over the
// page's width for the smallest page that holds what is left.
#include "output/atlas_pack.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Sorts as qsort would, but keeps frames of one size in the order they were
// given, so that the places do not depend on the C library's qsort.
void StableSort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*));

}  // namespace

#define STBRP_STATIC
#define STBRP_SORT StableSort
#define STB_RECT_PACK_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-declarations"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_rect_pack.h>
#pragma GCC diagnostic pop

namespace {

void StableSort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*)) {
    if (size != sizeof(stbrp_rect)) return;  // stb_rect_pack sorts nothing else
    auto* rects = static_cast<stbrp_rect*>(base);
    std::stable_sort(rects, rects + count,
                     [compare](const stbrp_rect& a, const stbrp_rect& b) { return compare(&a, &b) < 0; });
}

// How many widths in a row may give no smaller page before the search ends.
constexpr int kWorseWidths = 2;

int32_t CeilPowerOfTwo(int64_t value) {
    int64_t side = 1;
    while (side < value) side *= 2;
    return static_cast<int32_t>(side);
}

// One try: the frames still to place, packed into a page of width x height
// (each frame's rectangle holding its extrusion and, right and below, the
// padding). The rectangles keep whether each went in and where.
struct Attempt {
    std::vector<stbrp_rect> rects;
    bool all = false;
    int32_t width = 0, height = 0;  // what the placed frames span
};

Attempt Pack(const std::vector<stbrp_rect>& rects, int32_t width, int32_t height, int32_t padding) {
    Attempt attempt{rects};
    const int32_t targetWidth = width + padding, targetHeight = height + padding;
    std::vector<stbrp_node> nodes(static_cast<size_t>(targetWidth));
    stbrp_context context;
    stbrp_init_target(&context, targetWidth, targetHeight, nodes.data(), targetWidth);
    attempt.all = stbrp_pack_rects(&context, attempt.rects.data(), static_cast<int>(attempt.rects.size())) == 1;
    for (const stbrp_rect& rect : attempt.rects) {
        if (!rect.was_packed) continue;
        attempt.width = std::max(attempt.width, rect.x + rect.w - padding);
        attempt.height = std::max(attempt.height, rect.y + rect.h - padding);
    }
    return attempt;
}

// The page's sides for what an attempt spans.
PackPage PageOf(const Attempt& attempt, bool powerOfTwo) {
    if (!powerOfTwo) return {attempt.width, attempt.height};
    return {CeilPowerOfTwo(attempt.width), CeilPowerOfTwo(attempt.height)};
}

// The widths tried for a page: powers of two, or from the square that the
// frames' area makes up to the limit in steps of an eighth.
std::vector<int32_t> CandidateWidths(int64_t widest, int64_t area, int32_t limit, bool powerOfTwo) {
    std::vector<int32_t> widths;
    if (powerOfTwo) {
        for (int64_t side = CeilPowerOfTwo(widest); side < limit; side *= 2)
            widths.push_back(static_cast<int32_t>(side));
    } else {
        auto side = std::max<int64_t>(widest, static_cast<int64_t>(std::ceil(std::sqrt(static_cast<double>(area)))));
        for (; side < limit; side += std::max<int64_t>(1, side / 8)) widths.push_back(static_cast<int32_t>(side));
    }
    widths.push_back(limit);
    return widths;
}

}  // namespace

int32_t PackPageLimit(const PackSettings& settings) {
    if (!settings.powerOfTwo) return settings.maxSize;
    int32_t side = 1;
    while (side <= settings.maxSize / 2) side *= 2;
    return side;
}

PackResult PackFrames(std::span<const PackSize> sizes, const PackSettings& settings) {
    PackResult result;
    const int32_t limit = PackPageLimit(settings);
    const int64_t border = 2 * int64_t{settings.extrude};
    std::vector<stbrp_rect> left;
    left.reserve(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        const int64_t width = sizes[i].width + border, height = sizes[i].height + border;
        if (width > limit || height > limit) {
            result.error = "frame " + std::to_string(i) + " takes " + std::to_string(width) + " x " +
                           std::to_string(height) + " pixels" + (border > 0 ? " with its extrusion" : "") +
                           ", more than a page of at most " + std::to_string(limit) + " x " + std::to_string(limit);
            return result;
        }
        stbrp_rect rect{};
        rect.id = static_cast<int>(i);
        rect.w = static_cast<int>(width + settings.padding);
        rect.h = static_cast<int>(height + settings.padding);
        left.push_back(rect);
    }
    result.places.resize(sizes.size());
    while (!left.empty()) {
        int64_t widest = 0, area = 0;
        for (const stbrp_rect& rect : left) {
            widest = std::max<int64_t>(widest, rect.w - settings.padding);
            area += int64_t{rect.w} * rect.h;
        }
        // The smallest page that holds every frame left, or else a page of
        // the longest sides filled as far as it goes. A width whose page
        // of the longest height has less room than the frames' area is
        // not tried; past the first width that holds them all, the search
        // ends once a width gives no smaller page (wider pages only grow
        // flatter, their area about the same).
        Attempt best;
        int64_t bestArea = 0;
        int32_t bestSide = 0;
        int worse = 0;
        for (const int32_t width : CandidateWidths(widest, area, limit, settings.powerOfTwo)) {
            if (width < limit && int64_t{width + settings.padding} * (limit + settings.padding) < area) continue;
            Attempt attempt = Pack(left, width, limit, settings.padding);
            if (!attempt.all && width < limit) continue;
            const PackPage page = PageOf(attempt, settings.powerOfTwo);
            const int64_t pageArea = int64_t{page.width} * page.height;
            // Of two pages of one area, the squarer.
            const bool smaller =
                pageArea < bestArea || (pageArea == bestArea && std::max(page.width, page.height) < bestSide);
            // A page less than a hundredth smaller is kept but counts as no
            // gain: the search is not drawn on by slivers.
            const bool gain = !best.all || pageArea < bestArea - bestArea / 100;
            if (best.rects.empty() || (attempt.all && (!best.all || smaller))) {
                bestSide = std::max(page.width, page.height);
                best = std::move(attempt);
                bestArea = pageArea;
            }
            worse = gain ? 0 : worse + 1;
            if (best.all && worse == kWorseWidths) break;
        }
        const auto page = static_cast<int32_t>(result.pages.size());
        result.pages.push_back(PageOf(best, settings.powerOfTwo));
        std::vector<stbrp_rect> next;
        for (const stbrp_rect& rect : best.rects) {
            if (!rect.was_packed) {
                stbrp_rect again = rect;
                again.x = again.y = 0;
                next.push_back(again);
                continue;
            }
            result.places[static_cast<size_t>(rect.id)] = {page, rect.x + settings.extrude, rect.y + settings.extrude};
        }
        // The frames left keep the order they were given in.
        std::sort(next.begin(), next.end(), [](const stbrp_rect& a, const stbrp_rect& b) { return a.id < b.id; });
        left = std::move(next);
    }
    return result;
}

std::string NumberedPath(const std::string& path, int32_t n) {
    if (n == 0) return path;
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("/\\");
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const size_t at = hasExtension ? dot : path.size();
    return path.substr(0, at) + "-" + std::to_string(n) + path.substr(at);
}

double PackFill(std::span<const PackSize> sizes, const PackResult& result) {
    double used = 0, total = 0;
    for (const PackSize& size : sizes) used += static_cast<double>(size.width) * static_cast<double>(size.height);
    for (const PackPage& page : result.pages) total += double{1} * page.width * page.height;
    return total == 0 ? 0 : used / total;
}
