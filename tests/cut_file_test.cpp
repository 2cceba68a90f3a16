// The cut file read and written, the hash of a sheet's pixels, and the
// edits applied to the boxes of a cut: each kind, an edit whose box is gone,
// and a split that cuts inside its box again.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/box_list.h"
#include "core/cut_file.h"
#include "detect/cut_edits.h"
#include "detect/stages.h"
#include "support/cut_sheets.h"

namespace {

using Box = std::vector<int32_t>;  // left, top, right, bottom

// Takes the corners in the order the cut file writes them, left, top, right, bottom, while
// FrameBox is filled with both x values first and then both y values. B(2, 2, 9, 5) becomes {2, 9,
// 2, 5}; a box written out by hand must keep to that second order.
FrameBox B(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { return {x0, x1, y0, y1}; }

// Flattens the run's box list into plain numbers that gtest can compare and print. The list's
// order is kept, so the tests below check the place of a box as well as its corners.
std::vector<Box> Boxes(const RunState& run) {
    std::vector<Box> boxes;
    for (const FrameBox b : BoxList(run)) boxes.push_back({b.xStart, b.yStart, b.xEnd, b.yEnd});
    return boxes;
}

// The cut goes to text, back into a second CutFile and to text again. Equal texts alone would not
// show a field that the writer drops both times, so single fields are checked as well.
TEST(CutFile, WrittenTextReadsBackAsTheSameCut) {
    CutFile cut;
    cut.width = 64;
    cut.height = 40;
    cut.pixels = "fnv1a64:00000000000000ff";
    // The values are texts and stay as typed: "0x4" must come back as "0x4", not as 4. An empty
    // value stands for a switch, which SettingWords gives as a bare "--same-size" with no equals
    // sign.
    cut.settings = {{"distance", "0x4"}, {"same-size", ""}, {"background", "FF00FF"}};
    // The last number of an edit is its distance. Only the split is given one that differs from
    // the others' 1, and its 7 is looked for after reading back.
    cut.edits = {{CutEdit::Kind::Delete, {B(1, 2, 3, 4)}, 1},
                 {CutEdit::Kind::Merge, {B(0, 0, 1, 1), B(5, 5, 9, 9), B(2, 2, 2, 2)}, 1},
                 {CutEdit::Kind::Add, {B(10, 11, 12, 13)}, 1},
                 {CutEdit::Kind::Split, {B(0, 0, 63, 39)}, 7}};
    const std::string text = CutFileText(cut);
    CutFile back;
    ASSERT_EQ(ParseCutFile(text, back), "");
    EXPECT_EQ(CutFileText(back), text);
    EXPECT_EQ(back.width, 64);
    EXPECT_EQ(back.pixels, cut.pixels);
    EXPECT_EQ(SettingWords(back), (std::vector<std::string>{"--distance=0x4", "--same-size", "--background=FF00FF"}));
    ASSERT_EQ(back.edits.size(), 4u);
    EXPECT_EQ(back.edits[1].boxes.size(), 3u);
    EXPECT_EQ(back.edits[1].boxes[1].xEnd, 9);
    EXPECT_EQ(back.edits[3].distance, 7);
    // The box in the text is left, top, right, bottom.
    EXPECT_NE(text.find("\"add\": [\n        10,\n        11,\n        12,\n        13"), std::string::npos) << text;
}

// The reasons are compared whole, so a change of wording in ParseCutFile has to be made here too.
// Edits are counted from 1 in them: the case with a good "add" before a bad "merge" blames edit 2.
// "C:pages.png" has no slash, yet its drive letter is enough to refuse it.
TEST(CutFile, RefusalsSayWhatIsWrong) {
    // A valid sheet for the cases whose fault lies elsewhere, so that the reason given is that of
    // the one part that is wrong.
    const std::string sheet = R"("sheet": {"width": 4, "height": 4, "pixels": "fnv1a64:0"})";
    const struct {
        std::string text, reason;
    } cases[] = {
        {"not json", "it is not a JSON object"},
        {"[1]", "it is not a JSON object"},
        {"{" + sheet + "}", "it has no \"version\""},
        {R"({"version": 2, )" + sheet + "}", "it is of version 2, and this program reads version 1"},
        {R"({"version": 1})", "its \"sheet\" needs \"width\", \"height\" and \"pixels\""},
        {R"({"version": 1, "sheet": {"width": -4, "height": 4, "pixels": ""}})",
         "its \"sheet\" needs \"width\", \"height\" and \"pixels\""},
        {R"({"version": 1, )" + sheet + R"(, "settings": {"output": "x"}})",
         "its settings name \"output\", which is no setting of a cut"},
        {R"({"version": 1, )" + sheet + R"(, "settings": {"pack": "../pages.png"}})",
         "its setting \"pack\" names a folder, and the pages of a cut go where it is run"},
        {R"({"version": 1, )" + sheet + R"(, "settings": {"pack": "C:pages.png"}})",
         "its setting \"pack\" names a folder, and the pages of a cut go where it is run"},
        {R"({"version": 1, )" + sheet + R"(, "settings": {"distance": 4}})",
         "its setting \"distance\" is neither a text nor true"},
        {R"({"version": 1, )" + sheet + R"(, "edits": [{"rotate": [0, 0, 1, 1]}]})",
         "its edit 1 is wrong: an edit is \"delete\", \"merge\", \"add\" or \"split\""},
        {R"({"version": 1, )" + sheet + R"(, "edits": [{"delete": [0, 0, 1]}]})",
         "its edit 1 is wrong: a box is four numbers [left, top, right, bottom]"},
        {R"({"version": 1, )" + sheet + R"(, "edits": [{"add": [3, 0, 1, 1]}]})",
         "its edit 1 is wrong: a box's left and top come before its right and bottom"},
        {R"({"version": 1, )" + sheet + R"(, "edits": [{"add": [0, 0, 1, 1]}, {"merge": [[0, 0, 1, 1]]}]})",
         "its edit 2 is wrong: \"merge\" takes two boxes or more"},
        {R"({"version": 1, )" + sheet + R"(, "edits": [{"split": [0, 0, 1, 1]}]})",
         "its edit 1 is wrong: \"split\" takes a \"distance\" from 0 to 7FFFFFFF"},
        {R"({"version": 1, )" + sheet + R"(, "edits": [{"split": [0, 0, 1, 1], "distance": -1}]})",
         "its edit 1 is wrong: \"split\" takes a \"distance\" from 0 to 7FFFFFFF"},
    };
    for (const auto& c : cases) {
        CutFile cut;
        EXPECT_EQ(ParseCutFile(c.text, cut), c.reason) << c.text;
    }
}

// The hash takes every pixel's colour and alpha, and a fully transparent
// pixel as transparent whatever colour it hid.
TEST(CutFile, PixelHashTellsPicturesApart) {
    RgbaSheet picture(3, 2, {10, 20, 30, 255});
    picture.at(1, 1) = {0, 0, 0, 0};
    // Each sheet gets a RunState of its own, so two hashes can differ only through their pixels.
    auto hash = [](const RgbaSheet& sheet) {
        RunState run;
        PutRgbaSheet(run, sheet);
        return PixelHash(run);
    };
    const std::string base = hash(picture);
    // The prefix is followed by 16 hex digits, with leading zeros kept.
    EXPECT_EQ(base.size(), std::string("fnv1a64:").size() + 16);
    RgbaSheet hidden = picture;
    hidden.at(1, 1) = {200, 100, 50, 0};
    EXPECT_EQ(hash(hidden), base);
    // One step in red and one step in alpha, each at a single pixel, must be enough to change the
    // hash.
    for (const Rgba changed : {Rgba{11, 20, 30, 255}, Rgba{10, 20, 30, 254}}) {
        RgbaSheet other = picture;
        other.at(2, 0) = changed;
        EXPECT_NE(hash(other), base);
    }
    // The FNV-1a 64 of the bytes 10 20 30 255, the one pixel's red, green,
    // blue and alpha, worked out by hand from the published offset and prime.
    EXPECT_EQ(
        hash(RgbaSheet(1, 1, {10, 20, 30, 255})), "fnv1a64:" + [] {
            // The product wraps at 64 bits, as the hash wants, because h is unsigned. The text
            // needs 17 chars: 16 digits and the closing null.
            uint64_t h = 0xcbf29ce484222325ULL;
            for (const unsigned char byte : {10, 20, 30, 255}) h = (h ^ byte) * 0x100000001b3ULL;
            char text[17];
            std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
            return std::string(text);
        }());
}

// A sheet of four sprites on white: A and B three pixels apart, C alone,
// D a speck.
class CutEdits : public ::testing::Test {
protected:
    // A ends at column 4 and B starts at column 8, so a distance of 4 joins them into 2, 2, 9, 5,
    // and the splits at distance 1 part them again. Moving a sprite changes the boxes expected in
    // both tests below.
    void SetUp() override {
        RgbaSheet sheet(40, 20, {255, 255, 255, 255});
        const Rgba ink{0, 0, 0, 255};
        for (int y = 2; y <= 5; ++y) {
            for (int x = 2; x <= 4; ++x) sheet.at(x, y) = ink;  // A
            for (int x = 8; x <= 9; ++x) sheet.at(x, y) = ink;  // B
        }
        for (int y = 10; y <= 15; ++y)
            for (int x = 20; x <= 30; ++x) sheet.at(x, y) = ink;  // C
        sheet.at(36, 17) = ink;                                   // D
        PutRgbaSheet(run_, sheet);
        // Takes what the stages and the edits print, to keep it out of the test's output. The run
        // only borrows the file; TearDown closes it.
        quiet_ = std::tmpfile();
        run_.Console = quiet_;
        // At distance 4, A and B are one box.
        run_.SpriteDistance = 4;
        // The stages that build the box list, in the order the tests count on: A with B, then C,
        // then D.
        FindSpriteCoordinates(run_);
        OrganiseCoordinatesOnX(run_);
        FindSpritePositions(run_);
        FuseSimilarSprites(run_);
        PredictOrder(run_);
    }
    void TearDown() override { std::fclose(quiet_); }
    RunState run_;
    FILE* quiet_ = nullptr;
};

// The last member of a case holds the edits that could not be applied, counted from 0. In the case
// of gone boxes, edit 1 reaches column 40 of a sheet whose last is 39, edit 2 merges a box with
// itself, and edit 4 deletes what edit 3 has already taken, which leaves 0, 1, 2 and 4.
TEST_F(CutEdits, EachKindAndTheEditsWhoseBoxesAreGone) {
    // The cases name these boxes by their exact corners, so nothing after this means anything if
    // the cut itself gives others.
    ASSERT_EQ(Boxes(run_), (std::vector<Box>{{2, 2, 9, 5}, {20, 10, 30, 15}, {36, 17, 36, 17}}));
    const struct {
        const char* what;
        std::vector<CutEdit> edits;
        std::vector<Box> boxes;
        std::vector<size_t> left;
    } cases[] = {
        {"delete", {{CutEdit::Kind::Delete, {B(36, 17, 36, 17)}, 1}}, {{2, 2, 9, 5}, {20, 10, 30, 15}}, {}},
        {"merge into the place of the earliest in the list",
         {{CutEdit::Kind::Merge, {B(36, 17, 36, 17), B(2, 2, 9, 5)}, 1}},
         {{2, 2, 36, 17}, {20, 10, 30, 15}},
         {}},
        {"add at the end",
         {{CutEdit::Kind::Add, {B(0, 0, 1, 1)}, 1}},
         {{2, 2, 9, 5}, {20, 10, 30, 15}, {36, 17, 36, 17}, {0, 0, 1, 1}},
         {}},
        {"split where the box stood",
         {{CutEdit::Kind::Split, {B(2, 2, 9, 5)}, 1}},
         {{2, 2, 4, 5}, {8, 2, 9, 5}, {20, 10, 30, 15}, {36, 17, 36, 17}},
         {}},
        {"gone boxes, a box outside the sheet, a box named twice",
         {{CutEdit::Kind::Delete, {B(0, 0, 5, 5)}, 1},
          {CutEdit::Kind::Add, {B(30, 10, 40, 12)}, 1},
          {CutEdit::Kind::Merge, {B(2, 2, 9, 5), B(2, 2, 9, 5)}, 1},
          {CutEdit::Kind::Delete, {B(36, 17, 36, 17)}, 1},
          {CutEdit::Kind::Delete, {B(36, 17, 36, 17)}, 1}},
         {{2, 2, 9, 5}, {20, 10, 30, 15}},
         {0, 1, 2, 4}},
        {"each edit on the list the one before left",
         {{CutEdit::Kind::Split, {B(2, 2, 9, 5)}, 1},
          {CutEdit::Kind::Merge, {B(8, 2, 9, 5), B(20, 10, 30, 15)}, 1},
          {CutEdit::Kind::Delete, {B(2, 2, 4, 5)}, 1}},
         {{8, 2, 30, 15}, {36, 17, 36, 17}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // ApplyCutEdits changes the run's own list, so a copy is put back after each case. The
        // checks between are EXPECT, not ASSERT, so that a failed case still restores the list for
        // the next.
        std::vector<FrameBox> before;
        for (const FrameBox b : BoxList(run_)) before.push_back(b);
        EXPECT_EQ(ApplyCutEdits(run_, c.edits, quiet_), c.left);
        EXPECT_EQ(Boxes(run_), c.boxes);
        ReplaceBoxes(run_, before);
    }
}

// A split cuts by the sheet's background, not the box's own top-left pixel
// (a sprite pixel here), and a box of background alone stays as it was.
TEST_F(CutEdits, SplitTellsTheBackgroundAsTheSheetDoes) {
    // The first box starts on A's ink and takes in columns 3 to 4 of A and 8 to 9 of B. The second
    // lies right of B and above and left of C, on white alone.
    ReplaceBoxes(run_, {B(3, 3, 9, 5), B(10, 0, 18, 8)});
    const std::vector<CutEdit> edits = {{CutEdit::Kind::Split, {B(3, 3, 9, 5)}, 1},
                                        {CutEdit::Kind::Split, {B(10, 0, 18, 8)}, 1}};
    // A split that finds no sprite still counts as applied, so neither edit is reported as left
    // out.
    EXPECT_EQ(ApplyCutEdits(run_, edits, quiet_), std::vector<size_t>{});
    // The parts stay inside the box that was split: A's begins at 3, 3, though its ink begins at
    // 2, 2.
    EXPECT_EQ(Boxes(run_), (std::vector<Box>{{3, 3, 4, 5}, {8, 3, 9, 5}, {10, 0, 18, 8}}));
}

}  // namespace
