// The packer alone: places that never overlap and stay on their page, with
// the padding, extrusion, page sides and limit asked for, the same on every
// run; and the names of numbered pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "output/atlas_pack.h"

namespace {

// Sizes of every kind a sheet gives: many small, some tall, some wide, a few
// large, and runs of equal ones (whose order the sort must keep).
std::vector<PackSize> MixedSizes(size_t count) {
    std::vector<PackSize> sizes;
    uint32_t state = 12345;
    auto next = [&state](uint32_t range) {
        state = state * 1103515245u + 12345u;
        return 1 + (state >> 16) % range;
    };
    for (size_t i = 0; i < count; ++i) {
        switch (i % 5) {
            case 0: sizes.push_back({next(12), next(12)}); break;
            case 1: sizes.push_back({next(6), next(60)}); break;
            case 2: sizes.push_back({next(70), next(5)}); break;
            case 3: sizes.push_back({16, 16}); break;
            default: sizes.push_back({next(40), next(40)}); break;
        }
    }
    return sizes;
}

bool PowerOfTwo(int32_t side) { return side > 0 && (side & (side - 1)) == 0; }

// Checks every rule of the layout; the rectangle of a frame is its pixels
// with the extrusion around them, and two rectangles keep the padding apart.
void ExpectSoundLayout(const std::vector<PackSize>& sizes, const PackSettings& settings, const PackResult& result) {
    ASSERT_EQ(result.error, "");
    ASSERT_EQ(result.places.size(), sizes.size());
    const int64_t e = settings.extrude, p = settings.padding;
    for (const PackPage& page : result.pages) {
        // A limit that is no power of two stands for the one below it.
        EXPECT_LE(page.width, PackPageLimit(settings));
        EXPECT_LE(page.height, PackPageLimit(settings));
        if (settings.powerOfTwo) {
            EXPECT_TRUE(PowerOfTwo(page.width) && PowerOfTwo(page.height));
        }
    }
    std::vector<std::vector<size_t>> onPage(result.pages.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        const PackPlace& at = result.places[i];
        ASSERT_GE(at.page, 0);
        ASSERT_LT(static_cast<size_t>(at.page), result.pages.size());
        const PackPage& page = result.pages[static_cast<size_t>(at.page)];
        EXPECT_GE(at.x - e, 0) << i;
        EXPECT_GE(at.y - e, 0) << i;
        EXPECT_LE(at.x + sizes[i].width + e, page.width) << i;
        EXPECT_LE(at.y + sizes[i].height + e, page.height) << i;
        onPage[static_cast<size_t>(at.page)].push_back(i);
    }
    for (const std::vector<size_t>& frames : onPage) {
        EXPECT_FALSE(frames.empty()) << "a page holds no frame";
        for (size_t a = 0; a < frames.size(); ++a) {
            for (size_t b = a + 1; b < frames.size(); ++b) {
                const PackPlace &pa = result.places[frames[a]], &pb = result.places[frames[b]];
                const PackSize &sa = sizes[frames[a]], &sb = sizes[frames[b]];
                const bool apart = pa.x + sa.width + e + p <= pb.x - e || pb.x + sb.width + e + p <= pa.x - e ||
                                   pa.y + sa.height + e + p <= pb.y - e || pb.y + sb.height + e + p <= pa.y - e;
                EXPECT_TRUE(apart) << "frames " << frames[a] << " and " << frames[b];
            }
        }
    }
}

TEST(AtlasPack, PlacesNeverOverlapAndKeepToTheirPagesUnderEverySetting) {
    const std::vector<PackSize> sizes = MixedSizes(400);
    struct Case {
        PackSettings settings;
        size_t leastPages;
    };
    const Case cases[] = {
        {{0, 0, false, 4096}, 1}, {{2, 0, false, 4096}, 1}, {{0, 3, false, 4096}, 1},
        {{1, 2, true, 4096}, 1},  {{0, 0, false, 128}, 2},  // more than one page's worth
        {{3, 1, true, 200}, 2},                             // a limit that is no power of two: pages of 128
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "padding " << c.settings.padding << " extrude " << c.settings.extrude
                                        << " pot " << c.settings.powerOfTwo << " max " << c.settings.maxSize);
        const PackResult result = PackFrames(sizes, c.settings);
        ExpectSoundLayout(sizes, c.settings, result);
        EXPECT_GE(result.pages.size(), c.leastPages);
    }
}

TEST(AtlasPack, OnePageIsSmallAndTheLayoutTheSameOnEveryRun) {
    const std::vector<PackSize> sizes = MixedSizes(300);
    const PackSettings settings;
    const PackResult first = PackFrames(sizes, settings);
    ExpectSoundLayout(sizes, settings, first);
    ASSERT_EQ(first.pages.size(), 1u);
    // Not a strip along the longest side: the search finds a page little
    // larger than the frames.
    EXPECT_GT(PackFill(sizes, first), 0.75);
    const PackResult second = PackFrames(sizes, settings);
    ASSERT_EQ(second.pages.size(), first.pages.size());
    EXPECT_EQ(second.pages[0].width, first.pages[0].width);
    EXPECT_EQ(second.pages[0].height, first.pages[0].height);
    for (size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(second.places[i].x, first.places[i].x);
        EXPECT_EQ(second.places[i].y, first.places[i].y);
    }
    // Frames of one size go in their order: the first of them highest up, or
    // left of the next on its shelf.
    std::vector<size_t> equal;
    for (size_t i = 0; i < sizes.size(); ++i)
        if (sizes[i].width == 16 && sizes[i].height == 16) equal.push_back(i);
    for (size_t k = 1; k < equal.size(); ++k) {
        const PackPlace &a = first.places[equal[k - 1]], &b = first.places[equal[k]];
        EXPECT_TRUE(a.y < b.y || (a.y == b.y && a.x < b.x)) << equal[k - 1] << " before " << equal[k];
    }
}

TEST(AtlasPack, AFrameLargerThanAPageIsRefusedAndNoFramesMakeNoPage) {
    const std::vector<PackSize> sizes = {{10, 10}, {60, 64}, {20, 5}};
    EXPECT_EQ(PackFrames(sizes, {0, 0, false, 64}).error, "");
    EXPECT_EQ(PackFrames(sizes, {0, 1, false, 64}).error,
              "frame 1 takes 62 x 66 pixels with its extrusion, more than a page of at most 64 x 64");
    // A limit that is no power of two stands for the power of two below it.
    EXPECT_EQ(PackPageLimit({0, 0, true, 127}), 64);
    EXPECT_EQ(PackPageLimit({0, 0, false, 127}), 127);
    EXPECT_EQ(PackFrames(sizes, {0, 0, true, 127}).error, "");
    EXPECT_EQ(PackFrames(std::vector<PackSize>{{10, 10}, {65, 3}}, {0, 0, true, 127}).error,
              "frame 1 takes 65 x 3 pixels, more than a page of at most 64 x 64");
    // Padding lies only between frames: a frame as wide as the page still fits.
    ExpectSoundLayout(sizes, {5, 0, false, 64}, PackFrames(sizes, {5, 0, false, 64}));
    EXPECT_TRUE(PackFrames({}, {}).pages.empty());
}

TEST(AtlasPack, NumberedPathsPutTheNumberBeforeTheExtension) {
    EXPECT_EQ(NumberedPath("out/hero.png", 0), "out/hero.png");
    EXPECT_EQ(NumberedPath("out/hero.png", 2), "out/hero-2.png");
    EXPECT_EQ(NumberedPath("out.d/hero", 1), "out.d/hero-1");
    EXPECT_EQ(NumberedPath("a.b.json", 12), "a.b-12.json");
}

}  // namespace
