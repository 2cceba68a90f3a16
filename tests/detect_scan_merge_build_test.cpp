// Run scan, run merging and box building: the documented examples byte for
// byte, the edge cases, and the fast stages against the literal reference
// forms on many generated sheets and distances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/list_layout.h"
#include "core/work_buffer.h"
#include "detect/stages.h"
#include "reference/reference_stages.h"
#include "support/console_capture.h"
#include "support/sheet_gen.h"

namespace {

constexpr int32_t R = kRowEnd;
constexpr int32_t L = kListEnd;

// A sink for the progress lines of stages whose output is not looked at.
FILE* Quiet() {
    static FILE* sink = std::fopen("/dev/null", "w");
    return sink;
}

// The bytes of a word list as the lists store them.
std::string WordBytes(const std::vector<int32_t>& words) {
    std::string bytes(words.size() * 4, '\0');
    for (size_t i = 0; i < words.size(); ++i) PutWord(&bytes[i * 4], words[i]);
    return bytes;
}

// A work buffer's whole block: its content and the 0 byte behind it.
std::string Block(const char* buffer, int32_t size) {
    return buffer == nullptr ? std::string("<null>") : std::string(buffer, static_cast<size_t>(size) + 1);
}

// Expects the buffer to hold exactly these words, followed by the 0 byte.
void ExpectList(const char* buffer, int32_t size, const std::vector<int32_t>& words) {
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(size, static_cast<int32_t>(words.size() * 4));
    EXPECT_EQ(Block(buffer, size), WordBytes(words) + std::string(1, '\0'));
}

void SetPixelList(RunState& run, const std::vector<int32_t>& words) {
    const std::string bytes = WordBytes(words);
    run.PixelListSize = static_cast<int32_t>(bytes.size());
    AdjustRam(&run.PixelList, run.PixelListSize);
    bytes.copy(run.PixelList, bytes.size());
    run.PixelListLoc = run.PixelListSize;
}

// A sheet drawn as text, top row first: '.' is the background (10, 20, 30),
// '#' another colour, and 'b', 'g', 'r' the background with only its blue,
// green or red byte changed.
Sheet Art(const std::vector<const char*>& rows) {
    const std::vector<std::string> lines(rows.begin(), rows.end());
    Sheet sheet(static_cast<int32_t>(lines[0].size()), static_cast<int32_t>(lines.size()));
    const Rgb bg{10, 20, 30};
    for (int32_t y = 0; y < sheet.height; ++y)
        for (int32_t x = 0; x < sheet.width; ++x) {
            Rgb p = bg;
            switch (lines[y][x]) {
                case '#': p = {200, 100, 50}; break;
                case 'b': p.b = 11; break;
                case 'g': p.g = 21; break;
                case 'r': p.r = 31; break;
                default: break;
            }
            sheet.at(x, y) = p;
        }
    return sheet;
}

// Runs a stage with its progress line captured.
template <typename Stage>
std::string PrintedBy(RunState& run, Stage stage) {
    ConsoleCapture console(run);
    stage(run);
    return console.Text();
}

// --- Run scan ---------------------------------------------------------------

struct ScanCase {
    const char* name;
    std::vector<const char*> art;
    std::vector<int32_t> words;
};

TEST(RunScan, ListsTheRunsOfEveryRow) {
    const std::vector<ScanCase> cases = {
        {"documented example", {".##.#.", "....##"}, {1, 2, 4, 4, R, 4, 5, R, L}},
        {"one colour", {"...", "...", "...", "..."}, {R, R, R, R, L}},
        {"single pixel sheet", {"."}, {R, L}},
        {"single pixel run", {"...", ".#."}, {R, 1, 1, R, L}},
        {"full rows and right edge", {"..##", "####", "#..#"}, {2, 3, R, 0, 3, R, 0, 0, 3, 3, R, L}},
        {"one channel differs", {".b.g.r", "bgr..."}, {1, 1, 3, 3, 5, 5, R, 0, 2, R, L}},
        {"one pixel wide", {".", "#", ".", "#", "#"}, {R, 0, 0, R, R, 0, 0, R, 0, 0, R, L}},
        {"one pixel high", {".#.##..###"}, {1, 1, 3, 4, 7, 9, R, L}},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool literal : {false, true}) {
            SCOPED_TRACE(literal ? "reference" : "fast");
            RunState run;
            PutSheet(run, Art(c.art));
            const std::string printed = PrintedBy(run, literal ? ReferenceRunScan : FindSpriteCoordinates);
            EXPECT_EQ(printed, " -> Finding Sprite Co-ordinates\n");
            ExpectList(run.PixelList, run.PixelListSize, c.words);
            EXPECT_EQ(run.PixelListLoc, run.PixelListSize);
            EXPECT_EQ(run.BitmapLoc, run.BitmapSize);
            EXPECT_EQ(run.PaletteSize, 4);
            EXPECT_EQ(Block(run.Palette, run.PaletteSize), std::string("\x00\x0a\x14\x1e\x00", 5));
        }
    }
}

TEST(RunScan, DocumentedExampleBytes) {
    RunState run;
    run.Console = Quiet();
    PutSheet(run, Art({".##.#.", "....##"}));
    FindSpriteCoordinates(run);
    const std::string expected(
        "\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x04\x00\x00\x00\x04\xFF\xFF\xFF\xFF"
        "\x00\x00\x00\x04\x00\x00\x00\x05\xFF\xFF\xFF\xFF\xF0\x00\x00\x00\x00",
        37);
    EXPECT_EQ(run.PixelListSize, 36);
    EXPECT_EQ(Block(run.PixelList, run.PixelListSize), expected);
}

// A background pixel whose first byte is not 0 still takes part in the
// comparison: the whole 4-byte word is the colour.
TEST(RunScan, ComparesAllFourBytesOfAPixel) {
    RunState run;
    run.Console = Quiet();
    PutSheet(run, Art({"...."}));
    run.Bitmap[8] = 1;  // pixel 2's leading byte
    FindSpriteCoordinates(run);
    ExpectList(run.PixelList, run.PixelListSize, {2, 2, R, L});
}

// --- Run merging --------------------------------------------------------------

struct MergeCase {
    const char* name;
    int32_t distance;
    std::vector<int32_t> in;
    std::vector<int32_t> out;
};

TEST(RunMerge, JoinsRunsOfARowWithinTheDistance) {
    const std::vector<int32_t> example = {1, 2, 4, 4, R, 4, 5, R, L};
    const std::vector<int32_t> chain = {0, 0, 2, 2, 4, 5, R, L};
    const int32_t negative = static_cast<int32_t>(0x80000000u);
    const std::vector<MergeCase> cases = {
        {"example, distance 1", 1, example, example},
        {"example, distance 2", 2, example, {1, 4, R, 4, 5, R, L}},
        {"chain, distance 2", 2, chain, {0, 5, R, L}},
        {"chain, distance 1", 1, chain, chain},
        {"distance 0", 0, chain, chain},
        {"negative distance", negative, chain, chain},
        {"distance -1", -1, chain, chain},
        {"widest distance", 0x7FFFFFFF, {3, 4, 9, 9, 20, 30, R, R, 0, 1, 5, 6, R, L}, {3, 30, R, R, 0, 6, R, L}},
        // distance 5: four background pixels between joins, five do not
        {"d - 1 pixels apart", 5, {0, 1, 6, 7, 13, 14, R, L}, {0, 7, 13, 14, R, L}},
        {"later pair joins alone", 3, {0, 0, 10, 11, 14, 14, 17, 20, R, L}, {0, 0, 10, 20, R, L}},
        {"rows never join", 1000, {0, 4, R, 5, 9, R, 0, 0, R, L}, {0, 4, R, 5, 9, R, 0, 0, R, L}},
        {"no runs at all", 3, {R, R, R, L}, {R, R, R, L}},
        // the gap is a 32-bit difference and wraps as on a 32-bit machine
        {"wrapping gap",
         40,
         {0, 0x7FFFFFF0, static_cast<int32_t>(0x80000010u), static_cast<int32_t>(0x80000011u), R, L},
         {0, static_cast<int32_t>(0x80000011u), R, L}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunState run;
        run.SpriteDistance = c.distance;
        SetPixelList(run, c.in);
        EXPECT_EQ(PrintedBy(run, OrganiseCoordinatesOnX), " -> Organising the co-ordinates on X\n");
        ExpectList(run.PixelList, run.PixelListSize, c.out);
        EXPECT_EQ(run.PixelListLoc, run.PixelListSize);

        RunState reference;
        reference.Console = Quiet();
        reference.SpriteDistance = c.distance;
        SetPixelList(reference, c.in);
        ReferenceRunMerge(reference);
        ExpectList(reference.PixelList, reference.PixelListSize, c.out);
        EXPECT_EQ(reference.PixelListLoc, reference.PixelListSize);
    }
}

// --- Box building -------------------------------------------------------------

struct Record {
    int32_t xStart, xEnd, yStart, yEnd, age;
};

std::vector<int32_t> RecordWords(const std::vector<Record>& records) {
    std::vector<int32_t> words;
    for (const Record& r : records) words.insert(words.end(), {r.xStart, r.xEnd, r.yStart, r.yEnd, r.age});
    return words;
}

struct BuildCase {
    const char* name;
    int32_t distance;
    std::vector<int32_t> runs;
    std::vector<Record> records;
};

TEST(BoxBuild, GathersRunsIntoBoxes) {
    const std::vector<int32_t> example = {1, 2, 6, 7, R, 2, 3, 5, 6, R, 3, 5, R, R, 4, 4, R, 10, 11, R, L};
    const std::vector<int32_t> gapRow = {2, 4, R, R, 2, 4, R, L};
    const std::vector<int32_t> vee = {0, 1, 6, 7, R, 1, 2, 5, 6, R, 2, 5, R, L};
    const int32_t negative = static_cast<int32_t>(0x80000000u);
    const std::vector<BuildCase> cases = {
        {"documented example", 1, example, {{1, 5, 0, 2, 2}, {3, 7, 0, 2, 2}, {4, 4, 4, 4, 2}, {10, 11, 5, 5, 1}}},
        {"no runs", 1, {R, R, L}, {}},
        {"single run", 3, {R, R, 4, 9, R, R, L}, {{4, 9, 2, 2, 2}}},
        {"V stays two boxes", 1, vee, {{0, 5, 0, 2, 1}, {2, 7, 0, 2, 1}}},
        {"corner touch at distance 1", 1, {0, 2, R, 3, 3, R, L}, {{0, 3, 0, 1, 1}}},
        {"corner touch at distance 0", 0, {0, 2, R, 3, 3, R, L}, {{0, 2, 0, 0, 1}, {3, 3, 1, 1, 1}}},
        {"empty row between, distance 1", 1, gapRow, {{2, 4, 0, 0, 2}, {2, 4, 2, 2, 1}}},
        {"empty row between, distance 2", 2, gapRow, {{2, 4, 0, 2, 1}}},
        {"distance 0: every run its own box",
         0,
         {0, 3, 5, 6, R, 0, 3, R, L},
         {{0, 3, 0, 0, 1}, {5, 6, 0, 0, 1}, {0, 3, 1, 1, 1}}},
        {"negative distance: ages stay 0", negative, {0, 3, R, 0, 3, R, R, L}, {{0, 3, 0, 0, 0}, {0, 3, 1, 1, 0}}},
        {"distance -1", -1, {0, 3, R, 1, 1, R, L}, {{0, 3, 0, 0, 0}, {1, 1, 1, 1, 0}}},
        // a box from an earlier row takes several runs of one row, and then
        // an unmerged pair of runs both land in the same box
        {"one box takes several runs", 1, {0, 10, R, 0, 1, 5, 6, 9, 10, R, L}, {{0, 10, 0, 1, 1}}},
        {"boxes of one row meet a run of the same row", 5, {0, 0, 4, 4, R, L}, {{0, 4, 0, 0, 1}}},
        {"ages are rows since growth, capped", 1, {0, 0, R, R, R, R, 9, 9, R, L}, {{0, 0, 0, 0, 2}, {9, 9, 4, 4, 1}}},
        {"widest distance: one box, uncapped age", 0x7FFFFFFF, {100, 100, R, 0, 0, R, R, R, L}, {{0, 100, 0, 1, 3}}},
        // a box opened in a row that later runs of the row have widened
        {"unmerged row widens its new box", 2, {0, 0, 2, 2, 4, 4, 8, 8, R, L}, {{0, 4, 0, 0, 1}, {8, 8, 0, 0, 1}}},
        {"a run extends two boxes, the next run one of them",
         1,
         {0, 0, 4, 4, R, 1, 3, 5, 5, R, L},
         {{0, 3, 0, 1, 1}, {1, 5, 0, 1, 1}}},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool literal : {false, true}) {
            SCOPED_TRACE(literal ? "reference" : "fast");
            RunState run;
            run.SpriteDistance = c.distance;
            SetPixelList(run, c.runs);
            const std::string printed = PrintedBy(run, literal ? ReferenceBoxBuild : FindSpritePositions);
            EXPECT_EQ(printed, " -> Finding Sprite Positions\n");
            ExpectList(run.SpritePos, run.SpritePosSize, RecordWords(c.records));
            EXPECT_EQ(run.SpritePosLoc, run.SpritePosSize);
            EXPECT_EQ(run.PixelList, nullptr);
        }
    }
}

TEST(BoxBuild, DocumentedExampleFirstRecordBytes) {
    RunState run;
    run.Console = Quiet();
    run.SpriteDistance = 1;
    SetPixelList(run, {1, 2, 6, 7, R, 2, 3, 5, 6, R, 3, 5, R, R, 4, 4, R, 10, 11, R, L});
    FindSpritePositions(run);
    ASSERT_EQ(run.SpritePosSize, 4 * kSpritePosRecordBytes);
    EXPECT_EQ(std::string(run.SpritePos, kSpritePosRecordBytes),
              std::string("\x00\x00\x00\x01\x00\x00\x00\x05\x00\x00\x00\x00\x00\x00\x00\x02\x00\x00\x00\x02", 20));
    EXPECT_EQ(run.SpritePos[4 * kSpritePosRecordBytes], 0);
}

// --- Fast stages against the literal forms -----------------------------------

// Runs scan, merge and build the fast way and the literal way on the sheet
// and checks after every stage that both leave the same bytes. The build is
// also run straight on the scanned list, whose rows have not been merged, so
// that boxes meet several runs of one row.
void ExpectSameAsReference(const Sheet& sheet, int32_t distance) {
    RunState fast, literal;
    fast.Console = literal.Console = Quiet();
    fast.SpriteDistance = literal.SpriteDistance = distance;
    PutSheet(fast, sheet);
    PutSheet(literal, sheet);

    FindSpriteCoordinates(fast);
    ReferenceRunScan(literal);
    ASSERT_EQ(Block(fast.Palette, fast.PaletteSize), Block(literal.Palette, literal.PaletteSize));
    ASSERT_EQ(Block(fast.PixelList, fast.PixelListSize), Block(literal.PixelList, literal.PixelListSize)) << "scan";
    ASSERT_EQ(fast.PixelListLoc, literal.PixelListLoc);
    ASSERT_EQ(fast.BitmapLoc, literal.BitmapLoc);

    {
        RunState fastUnmerged, literalUnmerged;
        fastUnmerged.Console = literalUnmerged.Console = Quiet();
        fastUnmerged.SpriteDistance = literalUnmerged.SpriteDistance = distance;
        const std::string scanned(literal.PixelList, static_cast<size_t>(literal.PixelListSize));
        for (RunState* r : {&fastUnmerged, &literalUnmerged}) {
            r->PixelListSize = literal.PixelListSize;
            AdjustRam(&r->PixelList, r->PixelListSize);
            scanned.copy(r->PixelList, scanned.size());
        }
        FindSpritePositions(fastUnmerged);
        ReferenceBoxBuild(literalUnmerged);
        ASSERT_EQ(Block(fastUnmerged.SpritePos, fastUnmerged.SpritePosSize),
                  Block(literalUnmerged.SpritePos, literalUnmerged.SpritePosSize))
            << "build on unmerged runs";
    }

    OrganiseCoordinatesOnX(fast);
    ReferenceRunMerge(literal);
    ASSERT_EQ(Block(fast.PixelList, fast.PixelListSize), Block(literal.PixelList, literal.PixelListSize)) << "merge";
    ASSERT_EQ(fast.PixelListLoc, literal.PixelListLoc);

    FindSpritePositions(fast);
    ReferenceBoxBuild(literal);
    ASSERT_EQ(Block(fast.SpritePos, fast.SpritePosSize), Block(literal.SpritePos, literal.SpritePosSize)) << "build";
    ASSERT_EQ(fast.SpritePosLoc, literal.SpritePosLoc);
    ASSERT_EQ(fast.PixelList, nullptr);
    ASSERT_EQ(literal.PixelList, nullptr);
}

const int32_t kDistances[] = {
    0, 1, 2, 3, 5, 0x1A, 0x7FFFFFFF, static_cast<int32_t>(0x80000000u), static_cast<int32_t>(0xFFFFFFFFu)};

TEST(DetectAgainstReference, SmallGeneratedSheets) {
    for (uint64_t seed = 0; seed < 450; ++seed) {
        const Sheet sheet = RandomSheet(seed);
        for (const int32_t distance : kDistances) {
            SCOPED_TRACE(testing::Message()
                         << "seed " << seed << ", distance " << distance << ", " << sheet.width << "x" << sheet.height);
            ExpectSameAsReference(sheet, distance);
            if (HasFatalFailure()) return;
        }
    }
}

// Wider sheets, so that boxes span and cross several column buckets, with
// distances around the bucket widths as well.
TEST(DetectAgainstReference, WideGeneratedSheets) {
    const int32_t distances[] = {1, 2, 5, 31, 32, 33, 100};
    for (uint64_t seed = 0; seed < 24; ++seed) {
        const auto kind = static_cast<SheetKind>(seed % kSheetKindCount);
        const Sheet sheet = seed % 3 == 0 ? SpriteFieldSheet(seed, 300, 120, 40)
                                          : RandomSheet(seed, kind, kind == SheetKind::OneWide ? 1 : 300,
                                                        kind == SheetKind::OneHigh ? 1 : 90);
        for (const int32_t distance : distances) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", distance " << distance);
            ExpectSameAsReference(sheet, distance);
            if (HasFatalFailure()) return;
        }
    }
}

// Large noisy sprites thinned by fine patterns (dithered and holey giants
// among them): boxes by the hundred overlap and stay apart while they grow.
TEST(DetectAgainstReference, PatternedGiants) {
    for (int pattern = 0; pattern < kPatternCount; ++pattern) {
        PatternLayout layout;
        layout.width = 112;
        layout.height = 96;
        layout.pattern = static_cast<Pattern>(pattern);
        layout.param = 30 + 10 * pattern;
        layout.noisePerMille = pattern % 2 == 0 ? 4 : 0;
        const Sheet sheet = PatternSheet(static_cast<uint64_t>(pattern), layout);
        for (const int32_t distance : {0, 1, 2, 3, 8}) {
            SCOPED_TRACE(testing::Message() << "pattern " << pattern << ", distance " << distance);
            ExpectSameAsReference(sheet, distance);
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
