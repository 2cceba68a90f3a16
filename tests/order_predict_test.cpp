/*
 * Runs the ordering stage and its reference over the same box lists and checks what each leaves in
 * the RunState. Records go in through SpritePos and come out in Coordinate without their age, cut
 * into bands by vertical start and sorted by horizontal start within a band. Hand-made lists fix
 * the expected order for both stages; random lists only compare the two with each other. The
 * console capture has to exist before a stage runs, since the printed line is checked too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/list_layout.h"
#include "detect/stages.h"
#include "reference/reference_stages.h"
#include "support/box_records.h"
#include "support/sheet_gen.h"

namespace {

const char* const kOrderLine = " -> Predicting their order\n";

using Stage = void (*)(RunState&);
struct Orderer {
    const char* name;
    Stage stage;
};
const Orderer kOrderers[] = {{"fast", PredictOrder}, {"reference", ReferenceOrderPrediction}};

struct OrderCase {
    const char* name;
    std::vector<BoxRecord> in;
    std::vector<int> order;  // the input records, by index, in the order Coordinate holds them
};

void ExpectOrdered(const Orderer& orderer, const OrderCase& c) {
    SCOPED_TRACE(std::string(orderer.name) + ": " + c.name);
    RunState run;
    PutSpritePos(run, c.in);
    ConsoleCapture console(run);
    orderer.stage(run);
    EXPECT_EQ(console.Text(), kOrderLine);

    std::vector<BoxRecord> expected;
    for (const int k : c.order) expected.push_back(c.in[static_cast<size_t>(k)]);
    // The false leaves out the age, so a box takes 16 bytes. The size is asserted first because
    // BlockBytes then reads that many bytes and the 0 behind them.
    const std::string bytes = RecordBytes(expected, false);
    ASSERT_EQ(run.CoordinateSize, static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(BlockBytes(run.Coordinate, run.CoordinateSize), bytes + '\0');
    EXPECT_EQ(run.SpritePos, nullptr);
    EXPECT_EQ(run.SpritePosSize, 0);
    EXPECT_EQ(run.Order, nullptr);
    EXPECT_EQ(run.OrderSize, 0);
}

// The first box opens a band whose bound is its own YEnd, 20. Boxes 1 and 2 start at 4 and 10 and
// join; box 3 starts at 20 and opens a band bounded by 40, which box 4 joins at 30. Sorting by
// XStart gives 1 0 2 and 4 3.
TEST(OrderPrediction, WorkedExample) {
    const OrderCase example{
        "bands A B C and D E",
        {{40, 55, 2, 20, 7}, {5, 30, 4, 18, 7}, {70, 90, 10, 22, 7}, {60, 66, 20, 40, 7}, {0, 15, 30, 45, 7}},
        {1, 0, 2, 4, 3}};
    for (const Orderer& orderer : kOrderers) ExpectOrdered(orderer, example);
}

TEST(OrderPrediction, CoordinateBytesOfOneBox) {
    RunState run;
    // No two coordinate bytes are equal, so a swapped field or byte shows: words are stored
    // highest byte first.
    PutSpritePos(run, {{0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10, 0x7F7F7F7F}});
    ConsoleCapture console(run);
    PredictOrder(run);
    ASSERT_EQ(run.CoordinateSize, kBoxRecordBytes);
    EXPECT_EQ(BlockBytes(run.Coordinate, run.CoordinateSize),
              std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\0", 17));
}

TEST(OrderPrediction, Bands) {
    // The bound stays the YEnd of the record that opened the band, and the first record at or past
    // it closes the band. Ties keep list order, so the sort must be stable. Compared unsigned,
    // INT32_MIN would lie past the bound of 9 and split the last case.
    const std::vector<OrderCase> cases = {
        {"no boxes", {}, {}},
        {"one box", {{3, 4, 5, 6, 1}}, {0}},
        {"YStart equal to the bound opens the next band", {{10, 12, 0, 5, 1}, {0, 3, 5, 9, 2}}, {0, 1}},
        {"YStart one below the bound joins", {{10, 12, 0, 5, 1}, {0, 3, 4, 50, 2}}, {1, 0}},
        {"the bound is not widened by a taller record",
         {{10, 12, 0, 5, 1}, {5, 6, 1, 30, 2}, {0, 1, 5, 8, 3}},
         {1, 0, 2}},
        {"a failing record ends the band before a passing one",
         {{10, 12, 0, 5, 1}, {20, 21, 6, 9, 2}, {0, 1, 2, 3, 3}},
         {0, 2, 1}},
        {"the last band takes the last record", {{9, 9, 0, 1, 1}, {8, 8, 2, 9, 2}, {1, 1, 3, 3, 3}}, {0, 2, 1}},
        {"equal XStart keeps list order",
         {{5, 9, 0, 9, 1}, {5, 6, 1, 2, 2}, {5, 7, 2, 3, 3}, {2, 3, 3, 4, 4}, {5, 5, 4, 4, 5}},
         {3, 0, 1, 2, 4}},
        {"an ascending band is copied unchanged", {{1, 2, 0, 9, 1}, {3, 4, 1, 2, 2}, {5, 6, 2, 3, 3}}, {0, 1, 2}},
        {"XStart compares signed",
         {{0, 0, 0, 9, 1}, {-1, 0, 1, 2, 2}, {INT32_MIN, 0, 2, 3, 3}, {INT32_MAX, 0, 3, 4, 4}},
         {2, 1, 0, 3}},
        {"YStart compares signed", {{4, 4, 0, 9, 1}, {3, 3, INT32_MIN, 2, 2}, {2, 2, -1, 0, 3}}, {2, 1, 0}},
    };
    for (const Orderer& orderer : kOrderers)
        for (const OrderCase& c : cases) ExpectOrdered(orderer, c);
}

std::vector<BoxRecord> RandomList(SheetRng& rng) {
    const int32_t count = rng.Chance(1, 10) ? rng.Range(0, 1) : rng.Range(2, 150);
    const bool sheetLike = !rng.Chance(1, 5);
    std::vector<BoxRecord> list;
    int32_t y = 0;
    for (int32_t k = 0; k < count; ++k) {
        BoxRecord b;
        b.age = static_cast<int32_t>(rng.Next());
        if (sheetLike) {
            // y never falls here, as in a list read down a sheet; repeating y and the previous
            // xStart produces shared bands and ties.
            y += rng.Chance(1, 2) ? 0 : rng.Range(0, 12);
            b.xStart = rng.Chance(1, 6) ? (list.empty() ? 0 : list.back().xStart) : rng.Range(0, 300);
            b.xEnd = b.xStart + rng.Range(0, 40);
            b.yStart = y;
            b.yEnd = y + rng.Range(0, 30);
        } else {
            b.xStart = static_cast<int32_t>(rng.Next());
            b.xEnd = static_cast<int32_t>(rng.Next());
            b.yStart = static_cast<int32_t>(rng.Next());
            b.yEnd = static_cast<int32_t>(rng.Next());
        }
        list.push_back(b);
    }
    return list;
}

TEST(OrderPrediction, MatchesReferenceOnRandomLists) {
    // The seed is fixed, so the list number in a failure names the same boxes on the next run.
    SheetRng rng(77031);
    for (int list = 0; list < 400; ++list) {
        const std::vector<BoxRecord> boxes = RandomList(rng);
        RunState fast, reference;
        PutSpritePos(fast, boxes);
        PutSpritePos(reference, boxes);
        ConsoleCapture c1(fast), c2(reference);
        PredictOrder(fast);
        ReferenceOrderPrediction(reference);
        ASSERT_EQ(fast.CoordinateSize, reference.CoordinateSize) << "list " << list;
        ASSERT_EQ(BlockBytes(fast.Coordinate, fast.CoordinateSize),
                  BlockBytes(reference.Coordinate, reference.CoordinateSize))
            << "list " << list;
        EXPECT_EQ(fast.CoordinateLoc, reference.CoordinateLoc) << "list " << list;
        EXPECT_EQ(c1.Text(), c2.Text());
        EXPECT_EQ(fast.SpritePos, nullptr);
        EXPECT_EQ(fast.Order, nullptr);
    }
}

}  // namespace
