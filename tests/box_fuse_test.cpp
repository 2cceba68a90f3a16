#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "core/list_layout.h"
#include "core/run_owners.h"
#include "detect/stages.h"
#include "reference/reference_stages.h"
#include "support/box_records.h"
#include "support/sheet_gen.h"

namespace {

const char* const kFuseLine = " -> Finding any final similar positioned sprites, and fusing if true\n";

using Stage = void (*)(RunState&);
struct Fuser {
    const char* name;
    Stage stage;
};
const Fuser kFusers[] = {{"fast", FuseSimilarSprites}, {"reference", ReferenceBoxFusing}};

struct FuseCase {
    const char* name;
    int32_t distance;
    std::vector<BoxRecord> in;
    std::vector<BoxRecord> out;
};

// Runs a stage on the records and checks the list it leaves byte for byte.
void ExpectFused(const Fuser& fuser, const FuseCase& c) {
    SCOPED_TRACE(std::string(fuser.name) + ": " + c.name);
    RunState run;
    run.SpriteDistance = c.distance;
    PutSpritePos(run, c.in);
    ConsoleCapture console(run);
    fuser.stage(run);
    EXPECT_EQ(console.Text(), kFuseLine);
    const std::string expected = RecordBytes(c.out, true);
    ASSERT_EQ(run.SpritePosSize, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(run.SpritePosLoc, run.SpritePosSize);
    EXPECT_EQ(BlockBytes(run.SpritePos, run.SpritePosSize), expected + '\0');
}

TEST(BoxFusing, WorkedExamples) {
    // Ages are made distinct to show that the record taking a union keeps its own.
    const std::vector<FuseCase> cases = {
        {"two fuses in one turn", 1, {{0, 3, 0, 3, 0xA}, {4, 8, 2, 5, 0xB}, {9, 12, 6, 9, 0xC}}, {{0, 12, 0, 9, 0xA}}},
        {"two fuses chained across turns",
         1,
         {{0, 3, 0, 3, 0xA}, {10, 13, 0, 3, 0xB}, {4, 9, 4, 5, 0xC}},
         {{0, 13, 0, 5, 0xA}}},
        {"a near pair that remains",
         1,
         {{0, 3, 0, 3, 0xA}, {7, 9, 2, 9, 0xB}, {4, 6, 10, 12, 0xC}},
         {{0, 3, 0, 3, 0xA}, {4, 9, 2, 12, 0xB}}},
        {"box building's example result",
         1,
         {{1, 5, 0, 2, 2}, {3, 7, 0, 2, 2}, {4, 4, 4, 4, 2}, {10, 11, 5, 5, 1}},
         {{1, 7, 0, 2, 2}, {4, 4, 4, 4, 2}, {10, 11, 5, 5, 1}}},
    };
    for (const Fuser& fuser : kFusers)
        for (const FuseCase& c : cases) ExpectFused(fuser, c);
}

TEST(BoxFusing, FusedRecordBytes) {
    RunState run;
    PutSpritePos(run, {{1, 5, 0, 2, 2}, {3, 7, 0, 2, 2}});
    ConsoleCapture console(run);
    FuseSimilarSprites(run);
    ASSERT_EQ(run.SpritePosSize, kSpritePosRecordBytes);
    EXPECT_EQ(BlockBytes(run.SpritePos, run.SpritePosSize),
              std::string("\0\0\0\x01\0\0\0\x07\0\0\0\0\0\0\0\x02\0\0\0\x02\0", 21));
}

TEST(BoxFusing, EdgeCases) {
    const int32_t kMin = INT32_MIN;  // distance 80000000
    const std::vector<FuseCase> cases = {
        {"empty list", 1, {}, {}},
        {"one record", 1, {{2, 3, 4, 5, 7}}, {{2, 3, 4, 5, 7}}},
        {"sharing a column and a row, D 0", 0, {{0, 5, 0, 5, 1}, {5, 9, 5, 9, 2}}, {{0, 9, 0, 9, 1}}},
        {"side by side, D 0", 0, {{0, 3, 0, 3, 1}, {4, 6, 0, 3, 2}}, {{0, 3, 0, 3, 1}, {4, 6, 0, 3, 2}}},
        {"identical records, D 0", 0, {{4, 4, 4, 4, 1}, {4, 4, 4, 4, 2}}, {{4, 4, 4, 4, 1}}},
        {"X gap of exactly D", 3, {{0, 3, 0, 3, 1}, {6, 8, 0, 3, 2}}, {{0, 8, 0, 3, 1}}},
        {"X gap of D + 1", 3, {{0, 3, 0, 3, 1}, {7, 8, 0, 3, 2}}, {{0, 3, 0, 3, 1}, {7, 8, 0, 3, 2}}},
        {"Y gap of exactly D, outer below", 3, {{0, 3, 10, 12, 1}, {0, 3, 0, 7, 2}}, {{0, 3, 0, 12, 1}}},
        {"Y gap of D + 1, outer below", 3, {{0, 3, 11, 12, 1}, {0, 3, 0, 7, 2}}, {{0, 3, 11, 12, 1}, {0, 3, 0, 7, 2}}},
        {"near on X only", 1, {{0, 3, 0, 3, 1}, {2, 5, 9, 9, 2}}, {{0, 3, 0, 3, 1}, {2, 5, 9, 9, 2}}},
        {"near on Y only", 1, {{0, 3, 0, 3, 1}, {9, 9, 2, 5, 2}}, {{0, 3, 0, 3, 1}, {9, 9, 2, 5, 2}}},
        {"the later record lies inside the earlier", 1, {{0, 9, 0, 9, 1}, {3, 4, 3, 4, 2}}, {{0, 9, 0, 9, 1}}},
        {"a later turn fuses into an earlier record",
         1,
         {{0, 1, 0, 0, 1}, {8, 9, 0, 0, 2}, {20, 21, 0, 0, 3}, {2, 7, 1, 1, 4}},
         {{0, 9, 0, 1, 1}, {20, 21, 0, 0, 3}}},
        {"most negative D: strict overlap fuses", kMin, {{0, 4, 0, 4, 1}, {3, 8, 3, 8, 2}}, {{0, 8, 0, 8, 1}}},
        {"most negative D: a shared edge column does not",
         kMin,
         {{0, 4, 0, 4, 1}, {4, 8, 0, 4, 2}},
         {{0, 4, 0, 4, 1}, {4, 8, 0, 4, 2}}},
        {"D -1: identical dots stay apart", -1, {{5, 5, 5, 5, 1}, {5, 5, 5, 5, 2}}, {{5, 5, 5, 5, 1}, {5, 5, 5, 5, 2}}},
        {"D -1: a wide box over a dot", -1, {{5, 5, 5, 5, 1}, {4, 6, 4, 6, 2}}, {{4, 6, 4, 6, 1}}},
        {"largest D reaches the far corner",
         INT32_MAX,
         {{0, 0, 0, 0, 1}, {0x7FFFFFFE, 0x7FFFFFFF, 0x7FFFFFFE, 0x7FFFFFFF, 2}},
         {{0, 0x7FFFFFFF, 0, 0x7FFFFFFF, 1}}},
        {"D 7FFFFFFE stops one short of the far corner",
         0x7FFFFFFE,
         {{0, 0, 0, 0, 1}, {0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 2}},
         {{0, 0, 0, 0, 1}, {0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 2}}},
    };
    for (const Fuser& fuser : kFusers)
        for (const FuseCase& c : cases) ExpectFused(fuser, c);
}

// Runs the fast pass and the literal one on the same records and says where
// they part: block bytes (trailing 0 included), cursor or printed line. The
// fast pass runs once more recording owners, as if record k held run k: it
// must leave the same list, and each record's slot must be the one whose
// literal set holds it. fusedSize gets the fast list's byte count.
testing::AssertionResult FusesLikeReference(const std::vector<BoxRecord>& boxes, int32_t d,
                                            int32_t* fusedSize = nullptr) {
    RunState fast, recording, reference;
    RunOwners owners;
    owners.owner.resize(boxes.size());
    std::iota(owners.owner.begin(), owners.owner.end(), 0u);
    recording.Owners = &owners;
    RunSets sets;
    for (uint32_t k = 0; k < boxes.size(); ++k) sets.push_back({k});
    for (RunState* run : {&fast, &recording, &reference}) {
        run->SpriteDistance = d;
        PutSpritePos(*run, boxes);
    }
    ConsoleCapture c1(fast), c2(reference), c3(recording);
    FuseSimilarSprites(fast);
    FuseSimilarSprites(recording);
    ReferenceBoxFusingWithSets(reference, &sets);
    if (fusedSize != nullptr) *fusedSize = fast.SpritePosSize;
    if (BlockBytes(fast.SpritePos, fast.SpritePosSize) != BlockBytes(reference.SpritePos, reference.SpritePosSize))
        return testing::AssertionFailure()
               << "lists differ: " << fast.SpritePosSize << " bytes against " << reference.SpritePosSize;
    if (fast.SpritePosLoc != reference.SpritePosLoc) return testing::AssertionFailure() << "cursors differ";
    if (c1.Text() != c2.Text()) return testing::AssertionFailure() << "printed lines differ";
    if (BlockBytes(recording.SpritePos, recording.SpritePosSize) != BlockBytes(fast.SpritePos, fast.SpritePosSize) ||
        recording.SpritePosLoc != fast.SpritePosLoc || c3.Text() != c1.Text())
        return testing::AssertionFailure() << "recording owners changed the pass";
    if (owners.owner != EntryOfEachRun(sets, boxes.size()))
        return testing::AssertionFailure() << "the records' slots differ from the literal sets'";
    return testing::AssertionSuccess();
}

TEST(BoxFusing, UnusualCoordinatesMatchReference) {
    // Not what box building leaves, but the pass must still be the same one:
    // negative coordinates, starts behind ends, and differences that wrap.
    const std::vector<std::vector<BoxRecord>> lists = {
        {{-5, -1, 0, 3, 1}, {0, 2, 0, 3, 2}, {-3, 9, 2, 2, 3}},
        {{5, 1, 0, 3, 1}, {2, 3, 1, 1, 2}, {0, 9, 3, 0, 3}, {2, 2, 2, 2, 4}},
        {{INT32_MIN, 0, 0, 0, 1}, {0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 2}, {-1, 0x7FFFFFFF, 0, 0, 3}},
    };
    for (const int32_t d : {0, 1, 5, INT32_MAX, INT32_MIN, -1}) {
        for (const auto& list : lists) EXPECT_TRUE(FusesLikeReference(list, d)) << "D " << d;
    }
}

// Random box lists shaped like box building's output: boxes opened in
// roughly increasing rows, with clusters of overlapping, touching, near and
// chained boxes, repeated records, and some tall or wide boxes.
std::vector<BoxRecord> RandomBoxes(SheetRng& rng) {
    const int32_t count = rng.Chance(1, 10)   ? rng.Range(0, 1)
                          : rng.Chance(1, 10) ? rng.Range(300, 700)
                                              : rng.Range(2, 120);
    const int32_t width = rng.Range(8, 400);
    const bool huge = rng.Chance(1, 20);  // coordinates up near the top of the range
    const int32_t base = huge ? 0x7FFFFFFF - 5000 : 0;
    std::vector<BoxRecord> boxes;
    int32_t y = 0;
    while (static_cast<int32_t>(boxes.size()) < count) {
        if (rng.Chance(1, 3)) y += rng.Range(0, 6);
        const int32_t w = rng.Chance(1, 8) ? rng.Range(20, 120) : rng.Range(0, 8);
        const int32_t h = rng.Chance(1, 8) ? rng.Range(20, 120) : rng.Range(0, 8);
        BoxRecord b;
        b.xStart = rng.Range(0, width);
        b.xEnd = b.xStart + w;
        b.yStart = y;
        b.yEnd = y + h;
        b.age = static_cast<int32_t>(rng.Next());
        boxes.push_back(b);
        if (rng.Chance(1, 3)) {
            // A cluster around the box: copies, overlaps, neighbours and a chain.
            const int32_t extra = rng.Range(1, 5);
            BoxRecord prev = b;
            for (int32_t k = 0; k < extra; ++k) {
                BoxRecord n = prev;
                if (!rng.Chance(1, 4)) {
                    const int32_t gap = rng.Range(-3, 4);
                    if (rng.Chance(1, 2)) {
                        n.xStart = prev.xEnd + gap;
                        if (n.xStart < 0) n.xStart = 0;
                        n.xEnd = n.xStart + rng.Range(0, 6);
                    } else {
                        n.yStart = prev.yEnd + gap;
                        if (n.yStart < y) n.yStart = y;
                        n.yEnd = n.yStart + rng.Range(0, 6);
                    }
                }
                n.age = static_cast<int32_t>(rng.Next());
                boxes.push_back(n);
                prev = n;
            }
        }
    }
    boxes.resize(static_cast<size_t>(count));
    if (rng.Chance(1, 8)) {
        // Out of row order: the pass must not depend on it.
        for (size_t k = boxes.size(); k > 1; --k) std::swap(boxes[k - 1], boxes[rng.Next() % k]);
    }
    for (BoxRecord& b : boxes) {
        b.xStart += base;
        b.xEnd += base;
        b.yStart += base;
        b.yEnd += base;
    }
    return boxes;
}

TEST(BoxFusing, MatchesReferenceOnRandomLists) {
    const int32_t distances[] = {0, 1, 2, 3, 5, 0x1A, INT32_MAX, INT32_MIN, -1};
    SheetRng rng(20240611);
    int fusedSome = 0;
    for (int list = 0; list < 400; ++list) {
        const std::vector<BoxRecord> boxes = RandomBoxes(rng);
        for (const int32_t d : distances) {
            int32_t fusedSize = 0;
            ASSERT_TRUE(FusesLikeReference(boxes, d, &fusedSize)) << "list " << list << ", D " << d;
            if (fusedSize < kSpritePosRecordBytes * static_cast<int32_t>(boxes.size())) ++fusedSome;
        }
    }
    // The lists must exercise fusing, not just pass through.
    EXPECT_GT(fusedSome, 1000);
}

// Bigger lists of the kinds that stress the search for near boxes: a field
// of dots, dots crossed by long lines, short chains that fuse into boxes much
// larger than the dots, many copies of one box, a few boxes as wide as the
// field among the dots, rows of dots that each fuse into a long box, and
// boxes one row high as box building leaves them at distance 0, some rows
// with spans that share columns.
std::vector<BoxRecord> FieldOfBoxes(SheetRng& rng, int kind) {
    const int32_t side = rng.Range(200, 600);
    std::vector<BoxRecord> boxes;
    if (kind == 5) {
        for (int32_t row = 0; row < 50; ++row) {
            // The second record, a dot over the row's far end, is passed
            // while the row fuses and joins the row's box in a later turn.
            const int32_t x = rng.Range(0, 20), y = 10 * row + rng.Range(2, 5);
            for (int32_t c = 0; c < 70; ++c) {
                boxes.push_back({x + 2 * c, x + 2 * c, y, y, c});
                if (c == 0) boxes.push_back({x + 2 * 69, x + 2 * 69, y - 2, y - 2, -1});
            }
        }
        return boxes;
    }
    if (kind == 6) {
        for (int32_t y = 0; y < 40; ++y) {
            const bool sharing = rng.Chance(1, 4);
            for (int32_t x = rng.Range(0, 3); x < side; x += rng.Range(2, 9)) {
                const int32_t end = x + rng.Range(0, sharing ? 6 : 0);
                boxes.push_back({x, end, y, y, static_cast<int32_t>(rng.Next())});
            }
        }
        if (rng.Chance(1, 2)) std::swap(boxes.front(), boxes.back());
        return boxes;
    }
    auto dot = [&] {
        const int32_t x = rng.Range(0, side), y = rng.Range(0, side), s = rng.Range(0, 1);
        boxes.push_back({x, x + s, y, y + s, static_cast<int32_t>(rng.Next())});
    };
    const int count = kind == 2 ? 500 : 1200;
    for (int k = 0; k < count; ++k) {
        if (kind == 1 && rng.Chance(1, 40)) {
            const int32_t x = rng.Range(0, side);
            boxes.push_back({x, x, 0, side, static_cast<int32_t>(rng.Next())});
        } else if (kind == 2 && rng.Chance(1, 6)) {
            // Links one column apart: a chain for D >= 2.
            const int32_t x = rng.Range(0, side), y = rng.Range(0, side), length = rng.Range(20, 40);
            const int32_t link = rng.Range(1, 3);
            for (int32_t c = 0; c < length; ++c) {
                boxes.push_back({x + (link + 1) * c, x + (link + 1) * c + link - 1, y, y + 1, c});
            }
        } else if (kind == 3 && rng.Chance(1, 3)) {
            boxes.push_back({7, 7, 7, 7, k});
        } else if (kind == 4 && rng.Chance(1, 500)) {
            const int32_t y = rng.Range(0, side);
            boxes.push_back({0, side, y, y + rng.Range(0, 3), k});
        } else {
            dot();
        }
    }
    if (!rng.Chance(1, 4)) {
        std::sort(boxes.begin(), boxes.end(), [](const BoxRecord& a, const BoxRecord& b) {
            return a.yStart != b.yStart ? a.yStart < b.yStart : a.xStart < b.xStart;
        });
    }
    return boxes;
}

TEST(BoxFusing, MatchesReferenceOnFieldsOfBoxes) {
    const int32_t distances[] = {0, 1, 2, 3, 5, 0x1A, INT32_MAX, -1};
    SheetRng rng(77031);
    for (int kind = 0; kind < 7; ++kind) {
        for (int round = 0; round < 2; ++round) {
            const std::vector<BoxRecord> boxes = FieldOfBoxes(rng, kind);
            for (const int32_t d : distances)
                ASSERT_TRUE(FusesLikeReference(boxes, d)) << "kind " << kind << ", round " << round << ", D " << d;
        }
    }
}

}  // namespace
