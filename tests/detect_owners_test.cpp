// Which box each run of the scan belongs to, as the fast stages record it
// (core/run_owners.h), against the literal forms carrying each entry's runs
// beside their lists: on generated sheets, after every stage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/box_list.h"
#include "core/run_owners.h"
#include "detect/stages.h"
#include "reference/reference_stages.h"
#include "support/box_records.h"
#include "support/sheet_gen.h"

namespace {

const int32_t kDistances[] = {
    0, 1, 2, 3, 5, 0x1A, 0x7FFFFFFF, static_cast<int32_t>(0x80000000u), static_cast<int32_t>(0xFFFFFFFFu)};

// The entry that holds each of the first `runs` runs, as the owners say;
// owners that say nothing of runs beyond them have no entry for them.
std::vector<uint32_t> Entries(const RunOwners& owners, size_t runs) {
    std::vector<uint32_t> entries;
    for (size_t k = 0; k < runs; ++k)
        entries.push_back(owners.owner.empty() || k < owners.owner.size() ? owners.Of(k) : kNoOwner);
    if (owners.owner.size() > runs) entries.push_back(kNoOwner);
    return entries;
}

// The five stages each way, the fast ones recording owners; with `merge`
// false, box building takes the scan's runs as they are, rows whose runs
// lie near each other included. Every stage's owners must be the literal
// sets turned round; the lists must be those of a fast run that records
// nothing; and every run must lie inside the box it belongs to.
void ExpectSameOwners(const Sheet& sheet, int32_t distance, bool merge) {
    RunState fast, literal, plain;
    RunOwners owners;
    fast.Owners = &owners;
    for (RunState* run : {&fast, &literal, &plain}) {
        run->SpriteDistance = distance;
        PutSheet(*run, sheet);
    }
    ConsoleCapture fastConsole(fast), literalConsole(literal), plainConsole(plain);
    RunSets sets;

    FindSpriteCoordinates(fast);
    FindSpriteCoordinates(plain);
    ReferenceRunScanWithSets(literal, &sets);
    const std::string scanned = BlockBytes(literal.PixelList, literal.PixelListSize);
    const size_t runs = sets.size();
    const auto same = [&](const char* stage) {
        ASSERT_EQ(Entries(owners, runs), EntryOfEachRun(sets, runs)) << "after " << stage;
    };
    if (merge) {
        OrganiseCoordinatesOnX(fast);
        OrganiseCoordinatesOnX(plain);
        ReferenceRunMergeWithSets(literal, &sets);
        same("run merging");
    }
    FindSpritePositions(fast);
    FindSpritePositions(plain);
    ReferenceBoxBuildWithSets(literal, &sets);
    same("box building");
    FuseSimilarSprites(fast);
    FuseSimilarSprites(plain);
    ReferenceBoxFusingWithSets(literal, &sets);
    same("box fusing");
    PredictOrder(fast);
    PredictOrder(plain);
    ReferenceOrderPredictionWithSets(literal, &sets);
    same("order prediction");
    if (testing::Test::HasFatalFailure()) return;

    ASSERT_EQ(BlockBytes(fast.Coordinate, fast.CoordinateSize), BlockBytes(plain.Coordinate, plain.CoordinateSize));
    ASSERT_EQ(fast.CoordinateLoc, plain.CoordinateLoc);
    ASSERT_EQ(fastConsole.Text(), plainConsole.Text());
    ASSERT_EQ(std::string(owners.runs.begin(), owners.runs.end()) + '\0', scanned) << "the scan's runs kept";

    const BoxList boxes(fast);
    const OwnedRuns owned(owners);
    size_t seen = 0;
    for (int32_t y = 0; y < sheet.height; ++y) {
        ASSERT_EQ(owned.RowBegin(y), seen) << "row " << y;
        for (size_t k = owned.RowBegin(y); k < owned.RowEnd(y); ++k, ++seen) {
            ASSERT_LT(owned.Owner(k), boxes.size()) << "run " << k;
            const FrameBox box = boxes[owned.Owner(k)];
            EXPECT_TRUE(box.xStart <= owned.Start(y, k) && owned.End(y, k) <= box.xEnd && box.yStart <= y &&
                        y <= box.yEnd)
                << "run " << k << " of row " << y << " outside its box";
        }
    }
    EXPECT_EQ(seen, runs);
}

void ExpectSameOwnersBothWays(const Sheet& sheet, int32_t distance) {
    for (const bool merge : {true, false}) {
        SCOPED_TRACE(merge ? "merged" : "built on the scan's runs");
        ExpectSameOwners(sheet, distance, merge);
        if (testing::Test::HasFatalFailure()) return;
    }
}

TEST(DetectOwners, SmallGeneratedSheets) {
    for (uint64_t seed = 0; seed < 180; ++seed) {
        const Sheet sheet = RandomSheet(seed);
        for (const int32_t distance : kDistances) {
            SCOPED_TRACE(testing::Message()
                         << "seed " << seed << ", distance " << distance << ", " << sheet.width << "x" << sheet.height);
            ExpectSameOwnersBothWays(sheet, distance);
            if (HasFatalFailure()) return;
        }
    }
}

// Rings, cups and Vs with sprites inside and interlocking L shapes: boxes
// that overlap and nest, whose runs lie in other boxes.
TEST(DetectOwners, OverlappingAndNestedSprites) {
    for (uint64_t seed = 0; seed < 300; ++seed) {
        SheetRng size(seed);
        const Sheet sheet = OverlapSheet(seed, size.Range(8, 56), size.Range(8, 56));
        for (const int32_t distance : kDistances) {
            SCOPED_TRACE(testing::Message()
                         << "seed " << seed << ", distance " << distance << ", " << sheet.width << "x" << sheet.height);
            ExpectSameOwnersBothWays(sheet, distance);
            if (HasFatalFailure()) return;
        }
    }
}

// Dithered and speckled giants: hundreds of boxes in every row that come to
// share their columns (and are followed as one), runs that several boxes
// take, and fusing that folds long chains.
TEST(DetectOwners, DitheredAndSpeckledGiants) {
    for (uint64_t seed = 0; seed < 4; ++seed) {
        PatternLayout layout;
        layout.width = 128;
        layout.height = 96;
        layout.across = 2 + static_cast<int32_t>(seed % 2);
        layout.pattern = seed < 2 ? Pattern::Giants : Pattern::Speckle;
        layout.noisePerMille = seed % 2 == 0 ? 0 : 30;
        const Sheet sheet = PatternSheet(seed, layout);
        for (const int32_t distance : {0, 1, 2, 3, 8}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", distance " << distance);
            ExpectSameOwnersBothWays(sheet, distance);
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
