// Where the preview puts the frame numbers, and its legend of the boxes left
// without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/list_layout.h"
#include "core/work_buffer.h"
#include "output/preview_writer.h"
#include "res/preview_font.h"
#include "support/bmp_builder.h"
#include "support/memory_sink.h"
#include "support/sheet_gen.h"
#if !defined(_WIN32)
#include "support/python_reader.h"
#include "support/run_program.h"
#endif

namespace {

struct Box {
    int32_t xStart, xEnd, yStart, yEnd;
};

void SetBoxes(RunState& run, const std::vector<Box>& boxes) {
    run.CoordinateSize = static_cast<int32_t>(kBoxRecordBytes * boxes.size());
    AdjustRam(&run.Coordinate, run.CoordinateSize);
    int32_t loc = 0;
    for (const Box& box : boxes) {
        WriteWord(run.Coordinate, loc, box.xStart);
        WriteWord(run.Coordinate, loc, box.xEnd);
        WriteWord(run.Coordinate, loc, box.yStart);
        WriteWord(run.Coordinate, loc, box.yEnd);
    }
}

const Rgb kWhite{255, 255, 255};

// A white sheet of 120 x 60: one large sprite with room above it, a block
// of single-pixel dots one pixel apart, and a small sprite on the right edge.
// The boxes hold their sprites exactly.
struct Scene {
    Sheet sheet{120, 60, kWhite};
    std::vector<Box> boxes;

    Scene() {
        sheet.Fill(10, 25, 49, 54, {30, 90, 200});
        boxes.push_back({10, 49, 25, 54});
        for (int32_t y = 10; y <= 20; y += 2) {
            for (int32_t x = 70; x <= 84; x += 2) {
                sheet.at(x, y) = {static_cast<uint8_t>(x), 0, static_cast<uint8_t>(y)};
                boxes.push_back({x, x, y, y});
            }
        }
        sheet.Fill(116, 40, 119, 45, {200, 40, 0});
        boxes.push_back({116, 119, 40, 45});
    }
};

bool Overlap(int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom, int32_t bLeft, int32_t bTop, int32_t bRight,
             int32_t bBottom) {
    return aLeft <= bRight && bLeft <= aRight && aTop <= bBottom && bTop <= aBottom;
}

}  // namespace

TEST(PreviewLayout, LegendTextJoinsRunsOfFramesIntoRanges) {
    const struct {
        std::vector<int32_t> frames;
        const char* text;
    } cases[] = {{{}, ""}, {{0}, "0"}, {{3, 4, 5, 9}, "3-5,9"}, {{1, 2, 7, 9, 10, 11, 20, 21}, "1-2,7,9-11,20-21"}};
    for (const auto& c : cases) EXPECT_EQ(LegendText(c.frames), c.text) << c.text;
}

// Each label lies in the sheet over background only, apart from every other
// label, and outside its box clear of every box and its outline; a size
// above the smallest only where the digits fit the box. Every frame is
// either labelled or in the list of the unlabelled, and the layout is the
// same on every call.
TEST(PreviewLayout, LabelsLieOnlyWhereTheyFitAndTheRestAreListed) {
    const Scene scene;
    RunState run;
    PutSheet(run, scene.sheet);
    SetBoxes(run, scene.boxes);
    PreviewLayout layout;
    ASSERT_EQ(LayOutPreview(run, layout), "");
    const auto right = [](const PreviewLabel& l) { return l.left + l.width - 1; };
    const auto bottom = [](const PreviewLabel& l) { return l.top + l.height - 1; };
    std::vector<int32_t> frames;
    for (const PreviewLabel& label : layout.labels) {
        const Box& own = scene.boxes[static_cast<size_t>(label.frame)];
        frames.push_back(label.frame);
        ASSERT_GE(label.left, 0);
        ASSERT_GE(label.top, 0);
        ASSERT_LT(right(label), scene.sheet.width);
        ASSERT_LT(bottom(label), scene.sheet.height);
        for (int32_t y = label.top; y <= bottom(label); ++y) {
            for (int32_t x = label.left; x <= right(label); ++x)
                ASSERT_TRUE(scene.sheet.at(x, y) == kWhite) << "frame " << label.frame << " at " << x << "," << y;
        }
        for (const PreviewLabel& other : layout.labels) {
            if (other.frame != label.frame) {
                EXPECT_FALSE(Overlap(label.left, label.top, right(label), bottom(label), other.left, other.top,
                                     right(other), bottom(other)))
                    << label.frame << " and " << other.frame;
            }
        }
        const bool inside =
            label.left > own.xStart && right(label) < own.xEnd && label.top > own.yStart && bottom(label) < own.yEnd;
        if (!inside) {
            for (const Box& b : scene.boxes) {
                EXPECT_FALSE(Overlap(label.left, label.top, right(label), bottom(label), b.xStart - 1, b.yStart - 1,
                                     b.xEnd + 1, b.yEnd + 1))
                    << "frame " << label.frame;
            }
        }
        if (label.large || label.scale > 1) {
            EXPECT_LE(label.width - 2, own.xEnd - own.xStart + 1) << label.frame;
            EXPECT_LE(label.height - 2, own.yEnd - own.yStart + 1) << label.frame;
        }
    }
    frames.insert(frames.end(), layout.unlabelled.begin(), layout.unlabelled.end());
    std::sort(frames.begin(), frames.end());
    ASSERT_EQ(frames.size(), scene.boxes.size());
    for (size_t i = 0; i < frames.size(); ++i) ASSERT_EQ(frames[i], static_cast<int32_t>(i));
    EXPECT_TRUE(std::is_sorted(layout.unlabelled.begin(), layout.unlabelled.end()));

    // The large sprite takes the largest size, above it; the dots inside the
    // block find no room; the sprite on the edge is labelled beside it.
    ASSERT_FALSE(layout.labels.empty());
    EXPECT_EQ(layout.labels[0].frame, 0);
    EXPECT_TRUE(layout.labels[0].large);
    EXPECT_EQ(layout.labels[0].scale, 3);
    EXPECT_LT(bottom(layout.labels[0]), scene.boxes[0].yStart - 1);
    const int32_t innerDot = 1 + 8 * 2 + 3;  // the fourth dot of the third row
    EXPECT_NE(std::find(layout.unlabelled.begin(), layout.unlabelled.end(), innerDot), layout.unlabelled.end());
    EXPECT_EQ(layout.labels.back().frame, static_cast<int32_t>(scene.boxes.size()) - 1);

    PreviewLayout again;
    ASSERT_EQ(LayOutPreview(run, again), "");
    ASSERT_EQ(again.labels.size(), layout.labels.size());
    for (size_t i = 0; i < layout.labels.size(); ++i) {
        EXPECT_EQ(again.labels[i].left, layout.labels[i].left);
        EXPECT_EQ(again.labels[i].top, layout.labels[i].top);
    }
    EXPECT_EQ(again.legend, layout.legend);
}

#if !defined(_WIN32)
// The legend drawn below the sheet, read back through PIL and decoded glyph
// by glyph, lists exactly the boxes without a label; a sheet whose every box
// is labelled has none and keeps the sheet's size.
TEST(PreviewLayout, LegendBelowTheSheetListsExactlyTheUnlabelledBoxes) {
    const Scene scene;
    RunState run;
    PutSheet(run, scene.sheet);
    SetBoxes(run, scene.boxes);
    PreviewLayout layout;
    ASSERT_EQ(LayOutPreview(run, layout), "");
    ASSERT_FALSE(layout.unlabelled.empty());
    MemorySink sink;
    ASSERT_EQ(EncodePreview(run, sink), "");
    WorkDir dir;
    WriteFileBytes(dir.path + "/p.png", sink.bytes);
    const Picture preview = ReadPicture(dir.path + "/p.png");
    ASSERT_EQ(preview.width, scene.sheet.width);
    ASSERT_GT(preview.height, scene.sheet.height);

    const preview_font::Font& font = layout.legendLarge ? preview_font::kLarge : preview_font::kSmall;
    const int32_t pitch = font.height + 3;
    ASSERT_EQ((preview.height - scene.sheet.height - 1) % pitch, 0);
    std::string text;
    for (int32_t top = scene.sheet.height + 2; top + font.height <= preview.height; top += pitch) {
        std::string line;
        for (int32_t left = 2; left + font.width <= preview.width; left += font.width + 1) {
            char found = '?';
            for (size_t g = 0; g < font.count && found == '?'; ++g) {
                bool same = true;
                for (int32_t y = 0; y < font.height && same; ++y) {
                    for (int32_t x = 0; x < font.width && same; ++x) {
                        const bool set = preview.at(left + x, top + y) == 0xFFFFFFFFu;
                        same = set == (font.glyphs[g].rows[y][x] == '#');
                    }
                }
                if (same) found = font.glyphs[g].character;
            }
            line += found;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line;
    }
    std::string expected = "UNLABELLED: " + LegendText(layout.unlabelled);
    std::erase(expected, ' ');
    std::erase(text, ' ');
    EXPECT_EQ(text, expected);

    // Only the large sprite: labelled, and no strip.
    Sheet alone(120, 60, kWhite);
    alone.Fill(10, 25, 49, 54, {30, 90, 200});
    PutSheet(run, alone);
    SetBoxes(run, {scene.boxes[0]});
    MemorySink lone;
    ASSERT_EQ(EncodePreview(run, lone), "");
    WriteFileBytes(dir.path + "/alone.png", lone.bytes);
    const Picture picture = ReadPicture(dir.path + "/alone.png");
    EXPECT_EQ(picture.width, alone.width);
    EXPECT_EQ(picture.height, alone.height);
}
#endif
