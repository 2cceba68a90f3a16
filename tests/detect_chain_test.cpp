// The whole detection chain, fast against literal: from a generated sheet,
// all five stages each way, checked after fusing and at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/list_layout.h"
#include "core/progress.h"
#include "core/run_owners.h"
#include "core/work_buffer.h"

#include "detect/stages.h"
#include "reference/reference_stages.h"
#include "support/box_records.h"
#include "support/sheet_gen.h"

namespace {

void ExpectSameChain(const Sheet& sheet, int32_t distance) {
    RunState fast, literal;
    fast.SpriteDistance = literal.SpriteDistance = distance;
    PutSheet(fast, sheet);
    PutSheet(literal, sheet);
    ConsoleCapture fastConsole(fast), literalConsole(literal);

    FindSpriteCoordinates(fast);
    OrganiseCoordinatesOnX(fast);
    FindSpritePositions(fast);
    FuseSimilarSprites(fast);

    ReferenceRunScan(literal);
    ReferenceRunMerge(literal);
    ReferenceBoxBuild(literal);
    ReferenceBoxFusing(literal);

    ASSERT_EQ(BlockBytes(fast.SpritePos, fast.SpritePosSize), BlockBytes(literal.SpritePos, literal.SpritePosSize))
        << "after fusing";
    ASSERT_EQ(fast.SpritePosLoc, literal.SpritePosLoc);

    PredictOrder(fast);
    ReferenceOrderPrediction(literal);
    ASSERT_EQ(BlockBytes(fast.Coordinate, fast.CoordinateSize), BlockBytes(literal.Coordinate, literal.CoordinateSize))
        << "Coordinate";
    ASSERT_EQ(fast.CoordinateLoc, literal.CoordinateLoc);
    ASSERT_EQ(fastConsole.Text(), literalConsole.Text());
}

TEST(DetectChain, SmallGeneratedSheets) {
    const int32_t distances[] = {
        0, 1, 2, 3, 5, 0x1A, 0x7FFFFFFF, static_cast<int32_t>(0x80000000u), static_cast<int32_t>(0xFFFFFFFFu)};
    for (uint64_t seed = 0; seed < 300; ++seed) {
        const Sheet sheet = RandomSheet(seed);
        for (const int32_t distance : distances) {
            SCOPED_TRACE(testing::Message()
                         << "seed " << seed << ", distance " << distance << ", " << sheet.width << "x" << sheet.height);
            ExpectSameChain(sheet, distance);
            if (HasFatalFailure()) return;
        }
    }
}

// Larger sheets with many sprites, where fusing has long lists to work on and
// order prediction forms many bands.
TEST(DetectChain, SpriteFields) {
    const int32_t distances[] = {0, 1, 3, 5, 9, 0x1A};
    for (uint64_t seed = 0; seed < 6; ++seed) {
        const Sheet sheet =
            seed % 2 == 0 ? SpriteFieldSheet(seed, 300, 200, 24) : RandomSheet(seed, SheetKind::Mixed, 200, 150);
        for (const int32_t distance : distances) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", distance " << distance);
            ExpectSameChain(sheet, distance);
            if (HasFatalFailure()) return;
        }
    }
}

// Dithered and holey giants: hundreds of overlapping boxes reach fusing,
// which must fold them into the few sprites in the same order.
TEST(DetectChain, DitheredAndHoleyGiants) {
    for (uint64_t seed = 0; seed < 4; ++seed) {
        PatternLayout layout;
        layout.width = 160;
        layout.height = 128;
        layout.across = 2 + static_cast<int32_t>(seed % 2);
        const Sheet sheet = PatternSheet(seed, layout);
        for (const int32_t distance : {0, 1, 2, 3, 8, 0x40}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", distance " << distance);
            ExpectSameChain(sheet, distance);
            if (HasFatalFailure()) return;
        }
    }
}

// The kinds of sheet that the search for slow sheets found slowest: speckle
// in noise, where fusing folds long chains of boxes into few, and dithered
// bands, where hundreds of boxes overlap in every row. Small copies, each at
// the distance it was slow at and at 1 and 3.
TEST(DetectChain, SlowSheetKinds) {
    struct Kind {
        const char* name;
        uint64_t seed;
        PatternLayout layout;
        int32_t distance;
    };
    auto layout = [](int32_t across, int32_t down, int32_t fill, int32_t rough, Pattern pattern, int32_t param,
                     int32_t noise) {
        PatternLayout s;
        s.width = 160;
        s.height = 128;
        s.across = across;
        s.down = down;
        s.fillPercent = fill;
        s.roughness = rough;
        s.pattern = pattern;
        s.param = param;
        s.noisePerMille = noise;
        return s;
    };
    const Kind kinds[] = {
        {"speckle in noise", 3606779501, layout(3, 3, 86, 55, Pattern::Speckle, 17, 37), 1},
        {"stripes in noise", 714322035, layout(4, 2, 74, 29, Pattern::Columns, 0, 28), 1},
        {"dithered bands", 4275631054, layout(1, 4, 88, 22, Pattern::Dither, 73, 0), 1},
        {"half speckle, far apart", 6, layout(2, 2, 88, 60, Pattern::Speckle, 50, 0), 0x22},
    };
    for (const Kind& kind : kinds) {
        const Sheet sheet = PatternSheet(kind.seed, kind.layout);
        for (const int32_t distance : {kind.distance, 1, 3}) {
            SCOPED_TRACE(testing::Message() << kind.name << ", distance " << distance);
            ExpectSameChain(sheet, distance);
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace

namespace {

// A meter that keeps every report.
struct RecordingMeter final : ProgressMeter {
    struct Reported {
        ProgressStage stage;
        int64_t done, total;
    };
    void Report(ProgressStage stage, int64_t done, int64_t total) override { reports.push_back({stage, done, total}); }
    void Clear() override {}
    void End() override {}
    std::vector<Reported> reports;
};

}  // namespace

// Each stage of the chain counts: box building in runs (as many as the scan
// found), fusing in boxes (as many as building left), each rising to near
// its total and never past it, whether or not --isolate records owners.
TEST(DetectChain, EveryStageCountsHowFarItHasGot) {
    const Sheet sheet = DotSheet(3, 600, 600, 3000);
    for (const bool owners : {false, true}) {
        SCOPED_TRACE(owners ? "with owners" : "without owners");
        RunState run;
        run.SpriteDistance = 1;
        PutSheet(run, sheet);
        RunOwners ownersOfRuns;
        if (owners) run.Owners = &ownersOfRuns;
        RecordingMeter meter;
        run.Progress = &meter;
        ConsoleCapture console(run);
        FindSpriteCoordinates(run);
        OrganiseCoordinatesOnX(run);
        // The list's runs: (start, end) pairs, each row closed by kRowEnd.
        size_t runs = 0;
        for (const char* at = run.PixelList;; at += kWordBytes) {
            const int32_t w = GetWord(at);
            if (w == kListEnd) break;
            if (w == kRowEnd) continue;
            at += kWordBytes;
            ++runs;
        }
        FindSpritePositions(run);
        const int64_t built = run.SpritePosSize / kSpritePosRecordBytes;
        FuseSimilarSprites(run);
        PredictOrder(run);
        for (const ProgressStage stage : {ProgressStage::Build, ProgressStage::Fuse}) {
            const int64_t total = stage == ProgressStage::Build ? static_cast<int64_t>(runs) : built;
            ASSERT_GT(total, 500);
            int64_t last = -1;
            int count = 0;
            for (const RecordingMeter::Reported& r : meter.reports) {
                if (r.stage != stage) continue;
                EXPECT_EQ(r.total, total);
                EXPECT_GE(r.done, last);
                EXPECT_LE(r.done, r.total);
                last = r.done;
                ++count;
            }
            EXPECT_GT(count, 10) << static_cast<int>(stage);
            EXPECT_GT(last, total * 9 / 10) << static_cast<int>(stage);
        }
    }
}
