// The cut's options over the library, fast forms against their literal
// forms (tests/reference/reference_background.h): which pixels are
// background, one at a time and sixteen at a time; the background chosen
// from the edges; the run scan and the whole chain through a rule; the
// background cleared; the grid's cells; the small boxes dropped.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/background.h"
#include "core/list_layout.h"
#include "core/work_buffer.h"
#include "detect/grid_cut.h"
#include "detect/small_boxes.h"
#include "detect/stages.h"
#include "output/output.h"
#include "reference/reference_background.h"
#include "reference/reference_stages.h"
#include "support/box_records.h"
#include "support/console_capture.h"
#include "support/cut_sheets.h"
#include "support/sheet_gen.h"

namespace {

// A pixel as Bitmap holds it, from its red, green, blue and alpha.
std::array<unsigned char, 4> Pixel(int r, int g, int b, int a) {
    // A fully transparent pixel has a single form whatever its colour, so that two of them always
    // compare equal byte for byte.
    if (a == 0) return {0xFF, 0, 0, 0};
    // Alpha is stored inverted and first, then blue, green and red. An opaque pixel therefore
    // starts with 0, and Pixel(100, 150, 200, 215) is 40, 200, 150, 100.
    return {static_cast<unsigned char>(255 - a), static_cast<unsigned char>(b), static_cast<unsigned char>(g),
            static_cast<unsigned char>(r)};
}

// A random sheet made lossy and partly transparent around its background:
// channels nudged by up to `spread`, and alphas at and beside the
// threshold's edges; a threshold below 0 leaves every pixel opaque.
RgbaSheet RuleSheet(uint64_t seed, int spread, int threshold) {
    const Sheet base = RandomSheet(seed);
    // The generator is seeded with another number than the base sheet, so the changes made here do
    // not repeat the draws that made the sheet.
    SheetRng rng(seed * 7919 + 1);
    RgbaSheet out = Opaque(base);
    // The alphas just below, at and just above the threshold are where a wrong comparison would
    // show. With a threshold of 0, the entry below it is -1, which the clamp further down brings
    // back to 0.
    const int alphas[] = {255, 255, 255, 0, threshold - 1, threshold, threshold + 1, 1, 254};
    for (Rgba& p : out.pixels) {
        // The sum is made in int and clamped before it is narrowed. Otherwise 250 nudged by 10
        // would wrap to 4 and land far from the background instead of near it.
        auto nudge = [&](uint8_t v) {
            return static_cast<uint8_t>(std::clamp(v + rng.Range(-spread, spread), 0, 255));
        };
        // The draws inside the braces are made from left to right by the rules of the language, so
        // a seed gives the same sheet with any compiler. With parentheses or function arguments,
        // the order would be open.
        if (rng.Chance(1, 2)) p = {nudge(p.r), nudge(p.g), nudge(p.b), p.a};
        // A negative threshold stops the condition before the draw, and the alpha stays at the 255
        // that Opaque gave it.
        if (threshold >= 0 && rng.Chance(1, 4)) p.a = static_cast<uint8_t>(std::clamp(alphas[rng.Range(0, 8)], 0, 255));
    }
    return out;
}

// A rule for the seed: every pick, tolerances and thresholds at and beside
// the bounds.
BackgroundRule RuleFor(uint64_t seed, const RunState& run) {
    // The run must already hold its sheet, because a colour to use as background is taken from its
    // Bitmap.
    SheetRng rng(seed * 31 + 7);
    const int tolerances[] = {0, 0, 1, 7, 40, 254, 255};
    const int thresholds[] = {0, 0, 1, 32, 128, 255};
    BackgroundRule rule;
    // Two of the picks get a value below. For the others the value is left to ChooseBackground,
    // which the tests call after this.
    rule.pick = static_cast<BackgroundPick>(rng.Range(0, 3));
    rule.tolerance = tolerances[rng.Range(0, 6)];
    rule.alphaThreshold = thresholds[rng.Range(0, 5)];
    if (rule.pick == BackgroundPick::Transparent) {
        const auto clear = Pixel(0, 0, 0, 0);
        std::memcpy(rule.value, clear.data(), 4);
    } else if (rule.pick == BackgroundPick::Colour) {
        // A pixel of the sheet, nudged.
        const int32_t at = 4 * rng.Range(0, run.BitmapSize / 4 - 1);
        std::memcpy(rule.value, run.Bitmap + at, 4);
        // Bytes 1 to 3 are the colours, so the inverted alpha in byte 0 is left alone. Flipping at
        // most the two low bits moves a colour by 3 at the most and cannot leave the range of a
        // byte, and a draw of 0 keeps the sheet's exact colour.
        rule.value[rng.Range(1, 3)] ^= static_cast<unsigned char>(rng.Range(0, 3));
    }
    return rule;
}

std::string Coordinates(const RunState& run) { return BlockBytes(run.Coordinate, run.CoordinateSize); }

}  // namespace

TEST(BackgroundRule, APixelIsBackgroundWithinTheToleranceOrBelowTheThreshold) {
    struct Case {
        std::array<unsigned char, 4> pixel, background;
        int tolerance, threshold;
        bool background_;
    };
    const auto bg = Pixel(100, 150, 200, 255);
    // The tolerance applies to the stored alpha byte as well as to the colours. With a tolerance
    // of 40 against an opaque background, alpha 215 is stored as 40 and passes, while alpha 214 is
    // stored as 41 and does not. Likewise alpha 32 is stored as 223, so a tolerance of 223 just
    // takes it in.
    const Case cases[] = {
        {Pixel(100, 150, 200, 255), bg, 0, 0, true},
        {Pixel(101, 150, 200, 255), bg, 0, 0, false},
        // The tolerance, reached and passed, in each channel and both ways.
        {Pixel(140, 150, 200, 255), bg, 40, 0, true},
        {Pixel(141, 150, 200, 255), bg, 40, 0, false},
        {Pixel(100, 110, 200, 255), bg, 40, 0, true},
        {Pixel(100, 109, 200, 255), bg, 40, 0, false},
        {Pixel(100, 150, 240, 255), bg, 40, 0, true},
        {Pixel(100, 150, 241, 255), bg, 40, 0, false},
        {Pixel(100, 150, 200, 215), bg, 40, 0, true},
        {Pixel(100, 150, 200, 214), bg, 40, 0, false},
        {Pixel(0, 0, 0, 0), bg, 255, 0, true},
        // Below the threshold whatever the colour; at it, by the colour.
        {Pixel(255, 0, 0, 31), bg, 0, 32, true},
        {Pixel(255, 0, 0, 32), bg, 0, 32, false},
        {Pixel(100, 150, 200, 32), bg, 223, 32, true},
        {Pixel(0, 0, 0, 0), bg, 0, 1, true},
        {Pixel(9, 9, 9, 254), bg, 0, 255, true},
        {Pixel(9, 9, 9, 255), bg, 0, 255, false},
        // A transparent background: only alpha 0, unless tolerated.
        {Pixel(0, 0, 0, 0), Pixel(0, 0, 0, 0), 0, 0, true},
        {Pixel(0, 0, 0, 1), Pixel(0, 0, 0, 0), 0, 0, false},
        {Pixel(3, 3, 3, 3), Pixel(0, 0, 0, 0), 3, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.pixel[0]) << " " << int(c.pixel[1]) << " " << int(c.pixel[2]) << " "
                                        << int(c.pixel[3]) << " tolerance " << c.tolerance << " threshold "
                                        << c.threshold);
        EXPECT_EQ(IsBackgroundPixel(c.pixel.data(), c.background.data(), c.tolerance, c.threshold), c.background_);
        // The literal form goes through the same table, since the random tests below rely on it to
        // say what is right.
        EXPECT_EQ(ReferenceIsBackground(c.pixel.data(), c.background.data(), c.tolerance, c.threshold), c.background_);
    }
}

TEST(BackgroundRule, SixteenAtATimeIsThePixelTest) {
    SheetRng rng(5);
    for (int round = 0; round < 4000; ++round) {
        const auto bg = Pixel(rng.Range(0, 255), rng.Range(0, 255), rng.Range(0, 255), rng.Range(0, 255));
        // A tolerance or threshold of 0 would rarely come up in a draw from 0 to 255, so a third
        // of the rounds or so is given to each.
        const int tolerance = rng.Chance(1, 3) ? 0 : rng.Range(0, 255);
        const int threshold = rng.Chance(1, 3) ? 0 : rng.Range(0, 255);
        const BackgroundTest test(bg.data(), tolerance, threshold);
        unsigned char pixels[64];
        for (int i = 0; i < 16; ++i) {
            // Near the background in every channel, or anything.
            for (int k = 0; k < 4; ++k) {
                // The draw reaches one step past the tolerance on both sides, so that channels
                // just inside and just outside the limit both occur. With a tolerance of 0, that
                // is the background's value and its two neighbours.
                const int near = bg[k] + rng.Range(-tolerance - 1, tolerance + 1);
                pixels[4 * i + k] =
                    static_cast<unsigned char>(rng.Chance(1, 4) ? rng.Range(0, 255) : std::clamp(near, 0, 255));
            }
            // With four channels drawn apart from one another, an exact match is rare. Some pixels
            // are therefore made equal to the background outright.
            if (rng.Chance(1, 8)) std::memcpy(pixels + 4 * i, bg.data(), 4);
        }
        // A full group of sixteen, and then a part of one, as is met at the end of a list whose
        // length is no multiple of sixteen.
        for (const int32_t count : {16, rng.Range(1, 15)}) {
            // Bit i is set when pixel i belongs to a sprite. With fewer than sixteen pixels, the
            // bits from count upwards must be 0, though the buffer holds pixels there as well.
            uint32_t expected = 0;
            for (int32_t i = 0; i < count; ++i)
                expected |= uint32_t{!IsBackgroundPixel(pixels + 4 * i, bg.data(), tolerance, threshold)} << i;
            ASSERT_EQ(test.SpriteMask(reinterpret_cast<const char*>(pixels), count), expected)
                << "round " << round << ", " << count << " pixels, tolerance " << tolerance << ", threshold "
                << threshold;
        }
    }
}

TEST(BackgroundRule, AutoTakesTheCommonestEdgeValueAndTiesGoRoundFromTheTopLeft) {
    const Rgb a{1, 1, 1}, b{2, 2, 2}, c{3, 3, 3};
    struct Case {
        const char* name;
        Sheet sheet;
        Rgb expected;
    };
    std::vector<Case> cases;
    Sheet corner(8, 6, a);
    // The ends are inclusive, so the sprite covers 4 x 3 pixels. It holds 6 of the 24 edge pixels
    // and the other 18 are a, which wins although the top-left pixel is b.
    corner.Fill(0, 0, 3, 2, b);  // a sprite on the top-left pixel
    corner.Fill(3, 3, 4, 4, b);  // inside: not an edge pixel
    cases.push_back({"a sprite on the corner", corner, a});
    Sheet tie(4, 3, c);  // 10 edge pixels: 5 of b, 5 of c
    tie.Fill(0, 0, 3, 0, b);
    tie.at(3, 1) = b;
    cases.push_back({"a tie with the top-left pixel's value", tie, b});
    Sheet later(4, 3, a);  // b and c 4 each, a 2: b is met first going round
    later.Fill(1, 0, 3, 0, c);
    later.at(3, 1) = c;
    later.Fill(0, 2, 3, 2, b);
    later.at(0, 1) = a;
    // Going right from the top left, c is met at (1, 0) and b not before (3, 2), so c wins their
    // tie. The top-left value a has only two pixels and does not take part in it.
    cases.push_back({"a tie of two others", later, c});
    Sheet column(1, 5, a);
    column.at(0, 1) = column.at(0, 2) = column.at(0, 3) = b;
    // In a sheet one pixel wide, each pixel is an edge pixel. Here b has three of the five and a
    // has the two ends.
    cases.push_back({"one column", column, b});
    Sheet row(5, 1, a);
    row.at(1, 0) = row.at(3, 0) = c;
    // The five pixels run a, c, a, c, a, so the value at the top left is the one expected.
    cases.push_back({"one row, a tie", row, a});
    cases.push_back({"one pixel", Sheet(1, 1, c), c});
    for (const Case& k : cases) {
        RunState run;
        PutSheet(run, k.sheet);
        run.Background.pick = BackgroundPick::Auto;
        // The pick alone decides nothing yet. This call reads the edge pixels and puts the chosen
        // value into Background.value in the byte order of Bitmap.
        ChooseBackground(run);
        const auto expected = Pixel(k.expected.r, k.expected.g, k.expected.b, 255);
        EXPECT_EQ(std::memcmp(run.Background.value, expected.data(), 4), 0) << k.name;
        unsigned char literal[4];
        ReferenceBackground(run, literal);
        EXPECT_EQ(std::memcmp(literal, expected.data(), 4), 0) << k.name;
    }
    // The small sheets above have answers worked out by hand. These random ones have none, so here
    // the two forms are only held against each other.
    for (uint64_t seed = 0; seed < 200; ++seed) {
        RunState run;
        PutRgbaSheet(run, RuleSheet(seed, 2, 128));
        run.Background.pick = BackgroundPick::Auto;
        ChooseBackground(run);
        unsigned char literal[4];
        ReferenceBackground(run, literal);
        ASSERT_EQ(std::memcmp(run.Background.value, literal, 4), 0) << "seed " << seed;
    }
}

// The run scan through every kind of rule, then the other four stages: the
// same lists as the literal scan followed by the literal stages.
TEST(BackgroundRule, TheRunScanThroughARuleIsTheLiteralOneAndTheChainFollows) {
    for (uint64_t seed = 0; seed < 400; ++seed) {
        const RgbaSheet sheet = RuleSheet(seed, static_cast<int>(seed % 50), static_cast<int>(seed % 3) * 64);
        RunState fast, literal;
        PutRgbaSheet(fast, sheet);
        PutRgbaSheet(literal, sheet);
        // The rule is made once and copied, so that both runs start from the same pick, value and
        // limits. It reads the sheet of the fast run, which must be in place by then.
        fast.Background = literal.Background = RuleFor(seed, fast);
        fast.SpriteDistance = literal.SpriteDistance = static_cast<int32_t>(seed % 4);
        ConsoleCapture fastConsole(fast), literalConsole(literal);
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", pick " << int(fast.Background.pick) << ", tolerance "
                                        << fast.Background.tolerance << ", threshold "
                                        << fast.Background.alphaThreshold);
        // The background has to be settled before the scan, which compares each pixel with it. The
        // literal scan has no such call before it.
        ChooseBackground(fast);
        FindSpriteCoordinates(fast);
        ReferenceClassifiedRunScan(literal);
        // The lists are compared right after the scan, so that a difference is reported here and
        // not as a wrong box four stages later.
        ASSERT_EQ(BlockBytes(fast.Palette, fast.PaletteSize), BlockBytes(literal.Palette, literal.PaletteSize));
        ASSERT_EQ(BlockBytes(fast.PixelList, fast.PixelListSize), BlockBytes(literal.PixelList, literal.PixelListSize));
        ASSERT_EQ(fast.PixelListLoc, literal.PixelListLoc);
        ASSERT_EQ(fast.BitmapLoc, literal.BitmapLoc);
        // The stages work on what the one before left in the run, so their order is fixed. The
        // literal calls below follow the same order.
        OrganiseCoordinatesOnX(fast);
        FindSpritePositions(fast);
        FuseSimilarSprites(fast);
        PredictOrder(fast);
        ReferenceRunMerge(literal);
        ReferenceBoxBuild(literal);
        ReferenceBoxFusing(literal);
        ReferenceOrderPrediction(literal);
        ASSERT_EQ(Coordinates(fast), Coordinates(literal));
        // Sizes from 0 to 4, of which 0 and 1 can drop nothing, as no box is less than one pixel
        // wide.
        const int32_t minSize = static_cast<int32_t>(seed % 5);
        ASSERT_EQ(DropSmallBoxes(fast, minSize), ReferenceDropSmallBoxes(literal, minSize));
        ASSERT_EQ(Coordinates(fast), Coordinates(literal));
        ASSERT_EQ(fastConsole.Text(), literalConsole.Text());
    }
}

TEST(BackgroundRule, ClearingMakesExactlyTheBackgroundTransparent) {
    const auto clearPixel = Pixel(0, 0, 0, 0);
    const std::string clear(reinterpret_cast<const char*>(clearPixel.data()), 4);
    for (uint64_t seed = 0; seed < 100; ++seed) {
        RunState run;
        // Even seeds give sheets with alphas around 64, and odd seeds give opaque ones. Both kinds
        // are needed for the check of the hidden colour at the end.
        PutRgbaSheet(run, RuleSheet(seed, 20, seed % 2 == 0 ? 64 : -1));
        run.Background = RuleFor(seed, run);
        ChooseBackground(run);
        // The rule, the background, the pixels and the alpha flag are all noted down before the
        // clearing, because ClearBackground changes them in the run.
        const BackgroundRule rule = run.Background;
        unsigned char background[4];
        ReferenceBackground(run, background);
        const std::string before(run.Bitmap, static_cast<size_t>(run.BitmapSize));
        const bool hadAlpha = run.SheetAlpha;
        run.HiddenColour[0] = 7;  // as if the sheet's transparent pixels hid it
        ClearBackground(run);
        for (int32_t at = 0; at < run.BitmapSize; at += 4) {
            const auto* was = reinterpret_cast<const unsigned char*>(before.data() + at);
            const bool cleared = ReferenceIsBackground(was, background, rule.tolerance, rule.alphaThreshold);
            ASSERT_EQ(std::string(run.Bitmap + at, 4), cleared ? clear : before.substr(static_cast<size_t>(at), 4))
                << "seed " << seed << ", pixel " << at / 4;
        }
        EXPECT_TRUE(run.SheetAlpha);
        EXPECT_EQ(run.Background.pick, BackgroundPick::Transparent);
        // Once cleared, background pixels all have the same four bytes, so the tolerance and
        // threshold are no longer needed. If they stayed in force, a later test could take sprite
        // pixels near the clear value as background.
        EXPECT_TRUE(run.Background.ExactCompare());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(BackgroundBytes(run)), 4), clear);
        // An opaque sheet's cleared pixels hide the background's colour; on a
        // sheet with alpha, the colour its transparent pixels hid stays.
        const unsigned char hidden[3] = {hadAlpha ? uint8_t{7} : background[3], hadAlpha ? uint8_t{0} : background[2],
                                         hadAlpha ? uint8_t{0} : background[1]};
        // The hidden colour is kept as red, green, blue, the reverse of the order in Bitmap. This
        // is why the expected bytes are taken from 3 down to 1.
        EXPECT_EQ(std::memcmp(run.HiddenColour, hidden, 3), 0) << "seed " << seed;
    }
}

TEST(GridCut, CellsAreTheLiteralOnesInReadingOrder) {
    for (uint64_t seed = 0; seed < 300; ++seed) {
        const RgbaSheet sheet = RuleSheet(seed, 10, 128);
        SheetRng rng(seed + 99);
        GridLayout grid;
        // Cells go up to a little over half the sheet, so that many layouts hold several. The max
        // keeps the range valid for the smallest sheets.
        grid.cellWidth = rng.Range(1, std::max(1, sheet.width / 2 + 2));
        grid.cellHeight = rng.Range(1, std::max(1, sheet.height / 2 + 2));
        grid.offsetX = rng.Range(0, 5);
        grid.offsetY = rng.Range(0, 5);
        grid.spacingX = rng.Range(0, 3);
        grid.spacingY = rng.Range(0, 3);
        grid.keepEmpty = rng.Chance(1, 3);
        grid.trim = rng.Chance(1, 2);
        // A layout without room for one whole cell is passed over, as the program refuses such a
        // grid before cutting.
        if (!grid.Fits(sheet.width, sheet.height)) continue;
        RunState fast, literal;
        PutRgbaSheet(fast, sheet);
        PutRgbaSheet(literal, sheet);
        // The rule is copied to both runs before ChooseBackground settles it in the fast one. The
        // literal cut thus starts from the rule as it was made.
        fast.Background = literal.Background = RuleFor(seed, fast);
        ChooseBackground(fast);
        ConsoleCapture fastConsole(fast), literalConsole(literal);
        std::vector<FrameBox> fastCells, literalCells;
        const GridCount a = CutGrid(fast, grid, &fastCells);
        const GridCount b = ReferenceGridCut(literal, grid, &literalCells);
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", cells " << grid.cellWidth << "x" << grid.cellHeight
                                        << " trim " << grid.trim << " keep " << grid.keepEmpty);
        ASSERT_EQ(Coordinates(fast), Coordinates(literal));
        ASSERT_EQ(fast.CoordinateLoc, literal.CoordinateLoc);
        ASSERT_EQ(a.cells, b.cells);
        ASSERT_EQ(a.empty, b.empty);
        ASSERT_EQ(a.cutOff, b.cutOff);
        // The sizes must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(fastCells.size(), literalCells.size());
        for (size_t i = 0; i < fastCells.size(); ++i) {
            ASSERT_EQ(fastCells[i].xStart, literalCells[i].xStart);
            ASSERT_EQ(fastCells[i].yStart, literalCells[i].yStart);
        }
        ASSERT_EQ(fastConsole.Text(), literalConsole.Text());
    }
}

TEST(GridCut, ExtrudedTilesGiveTheirCellsAndTheEdgesCutOffTheRest) {
    const TileSheet tiles = ExtrudedTiles(3);
    GridLayout grid;
    grid.cellWidth = grid.cellHeight = 32;
    grid.offsetX = grid.offsetY = 4;
    grid.spacingX = grid.spacingY = 2;
    struct Case {
        bool keepEmpty, trim;
        int32_t threshold;
    };
    for (const Case c :
         {Case{false, false, 0}, Case{false, false, 128}, Case{true, false, 128}, Case{false, true, 0}}) {
        RunState run;
        PutRgbaSheet(run, tiles.sheet);
        // Only the threshold is changed. The rest of the rule stays as a new run has it.
        run.Background.alphaThreshold = c.threshold;
        grid.keepEmpty = c.keepEmpty;
        grid.trim = c.trim;
        ConsoleCapture console(run);
        const GridCount count = CutGrid(run, grid);
        std::vector<SheetBox> expected;
        int32_t empty = 0;
        for (size_t i = 0; i < tiles.cells.size(); ++i) {
            // A cell with only faint pixels counts as full when no threshold is set and as empty
            // at 128, so the same sheet gives different counts of empty cells.
            const bool full = tiles.tiled[i] || (tiles.faint[i] && c.threshold == 0);
            empty += !full;
            // A cell without sprite pixels has nothing to be trimmed to, so it would stand whole.
            // None of the cases asks for both options at once.
            if (full || c.keepEmpty) expected.push_back(c.trim && full ? tiles.trimmed[i] : tiles.cells[i]);
        }
        std::vector<SheetBox> boxes;
        for (const FrameBox box : BoxList(run)) boxes.push_back({box.xStart, box.yStart, box.xEnd, box.yEnd});
        EXPECT_EQ(boxes, expected) << "keep " << c.keepEmpty << " trim " << c.trim << " threshold " << c.threshold;
        // The count takes in the empty cells but not those cut off by the edges, so it is 12 in
        // each case, whatever is kept.
        EXPECT_EQ(count.cells, 12);
        EXPECT_EQ(count.empty, empty);
        EXPECT_EQ(count.cutOff, tiles.cutOff);
    }
}

TEST(SmallBoxes, OnlyBoxesBothNarrowerAndShorterAreDropped) {
    RunState run;
    const std::vector<BoxRecord> boxes = {{0, 2, 0, 2}, {5, 8, 0, 0},     {10, 10, 0, 9},
                                          {0, 3, 5, 8}, {20, 22, 20, 23}, {30, 30, 30, 30}};
    PutSpritePos(run, boxes);
    // The 16-byte records of Coordinate.
    const std::string records = RecordBytes(boxes, false);
    // DropSmallBoxes works on the Coordinate block, so the records are put there by hand. The size
    // is set first, since it is also what the block is fitted to before the copy.
    run.CoordinateSize = static_cast<int32_t>(records.size());
    AdjustRam(&run.Coordinate, run.CoordinateSize);
    std::memcpy(run.Coordinate, records.data(), records.size());
    // 3 x 3 and 1 x 1 go; 4 x 1, 1 x 10, 4 x 4 and 3 x 4 stay.
    EXPECT_EQ(DropSmallBoxes(run, 4), 2);
    // The records that stay move together and keep their order, and the bytes compared end with a
    // zero after the last record.
    EXPECT_EQ(Coordinates(run), RecordBytes({{5, 8, 0, 0}, {10, 10, 0, 9}, {0, 3, 5, 8}, {20, 22, 20, 23}}, false) +
                                    std::string(1, '\0'));
    // A box is at least 1 x 1, so limits of 0 and 1 leave the list as it is.
    EXPECT_EQ(DropSmallBoxes(run, 0), 0);
    EXPECT_EQ(DropSmallBoxes(run, 1), 0);
    // The longest side left is the 10 of the 1 x 10 box, so at a limit of 11 the four remaining
    // boxes are all too small, and the list must end with a size of 0.
    EXPECT_EQ(DropSmallBoxes(run, 11), 4);
    EXPECT_EQ(run.CoordinateSize, 0);
}

TEST(CutReport, CountLinesOfTheGridAndOfTheDroppedBoxesInBothNumbers) {
    RunState run;
    ConsoleCapture console(run);
    GridLayout grid;
    grid.cellWidth = 16;
    grid.cellHeight = 8;
    // The three numbers are the cells, the empty ones and those cut off. The run holds no boxes,
    // so the line reports 0 sprites whatever is passed here.
    ReportGridCells(run, grid, {1, 1, 1});
    grid.keepEmpty = true;
    ReportGridCells(run, grid, {3, 0, 2});
    // The first number is the boxes dropped and the second the minimum size. Each has its own
    // singular, so 1 and 1 give "1 box" and "1 pixel", while 0 takes the plural.
    ReportDroppedBoxes(run, 1, 1);
    ReportDroppedBoxes(run, 0, 4);
    EXPECT_EQ(console.Text(),
              "\n\n -> 0 Sprites were found in 1 cell of 16 x 8 pixels\n"
              " -> 1 empty cell was skipped\n"
              " -> 1 cell cut off by the sheet's right or bottom edge was left out\n"
              "\n\n -> 0 Sprites were found in 3 cells of 16 x 8 pixels\n"
              " -> 0 empty cells were kept\n"
              " -> 2 cells cut off by the sheet's right or bottom edge were left out\n"
              " -> 1 box narrower and shorter than 1 pixel was dropped\n"
              " -> 0 boxes narrower and shorter than 4 pixels were dropped\n");
}
