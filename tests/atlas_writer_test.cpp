// The atlas formats as the run writes them: the JSON hash byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/printable_name.h"
#include "core/version.h"
#include "core/work_buffer.h"
#include "output/atlas_writer.h"
#include "output/output.h"
#include "support/memory_sink.h"

namespace {

// Two boxes of a blank 8 x 5 sheet: the atlas reads only the boxes and the
// sheet's size.
void SetBoxes(RunState& run) {
    run.BitmapLine = 8 * 4;
    run.BitmapSize = 5 * run.BitmapLine;
    AdjustRam(&run.Bitmap, run.BitmapSize);
    const int32_t words[] = {1, 2, 1, 2, 5, 5, 0, 3};
    run.CoordinateSize = static_cast<int32_t>(sizeof words);
    AdjustRam(&run.Coordinate, run.CoordinateSize);
    int32_t loc = 0;
    for (const int32_t word : words) WriteWord(run.Coordinate, loc, word);
}

std::string JsonHash(const RunState& run, const FrameRegion& region, std::span<const FrameBox> cells = {}) {
    AtlasLayout layout;
    layout.region = region;
    layout.cells = cells;
    layout.key = [](int32_t frame) { return FrameName(frame, ".bmp"); };
    layout.image = "sheet.bmp";
    const AtlasModel atlas = MakeAtlasModel(run, layout);
    const AtlasWriter* writer = FindAtlasWriter("json-hash");
    if (writer == nullptr) {
        ADD_FAILURE() << "no json-hash writer";
        return "";
    }
    MemorySink sink;
    EXPECT_EQ(writer->write(atlas, sink), "");
    return sink.bytes;
}

}  // namespace

// The bytes the program has always written: one frame a line, the meta line
// last.
TEST(AtlasWriter, JsonHashIsWrittenByteForByte) {
    const std::string meta = R"(  "meta": {"app":"Zuvavo Raw","version":")" + std::string(kVersion) +
                             R"(","image":"sheet.bmp","format":"RGBA8888","size":{"w":8,"h":5},"scale":"1"})"
                             "\n}\n";
    RunState run;
    SetBoxes(run);
    EXPECT_EQ(
        JsonHash(run, {}),
        "{\n"
        "  \"frames\": {\n"
        R"(    "00000.bmp": {"frame":{"x":1,"y":1,"w":2,"h":2},"rotated":false,"trimmed":false,)"
        R"("spriteSourceSize":{"x":0,"y":0,"w":2,"h":2},"sourceSize":{"w":2,"h":2},"anchor":{"x":0.5,"y":1},"pivot":{"x":0.5,"y":1}},)"
        "\n"
        R"(    "00001.bmp": {"frame":{"x":5,"y":0,"w":1,"h":4},"rotated":false,"trimmed":false,)"
        R"("spriteSourceSize":{"x":0,"y":0,"w":1,"h":4},"sourceSize":{"w":1,"h":4},"anchor":{"x":0.5,"y":1},"pivot":{"x":0.5,"y":1}})"
        "\n"
        "  },\n" +
            meta);
    FrameRegion padded;
    padded.margin = 1;
    padded.sameSize = true;
    padded.anchor = Anchor::Center;
    EXPECT_EQ(
        JsonHash(run, padded),
        "{\n"
        "  \"frames\": {\n"
        R"(    "00000.bmp": {"frame":{"x":1,"y":1,"w":2,"h":2},"rotated":false,"trimmed":true,)"
        R"("spriteSourceSize":{"x":1,"y":2,"w":2,"h":2},"sourceSize":{"w":4,"h":6},"anchor":{"x":0.5,"y":0.5},"pivot":{"x":0.5,"y":0.5}},)"
        "\n"
        R"(    "00001.bmp": {"frame":{"x":5,"y":0,"w":1,"h":4},"rotated":false,"trimmed":true,)"
        R"("spriteSourceSize":{"x":1,"y":1,"w":1,"h":4},"sourceSize":{"w":4,"h":6},"anchor":{"x":0.5,"y":0.5},"pivot":{"x":0.5,"y":0.5}})"
        "\n"
        "  },\n" +
            meta);
    RunState none;
    SetBoxes(none);
    none.CoordinateSize = 0;
    EXPECT_EQ(JsonHash(none, {}), "{\n  \"frames\": {},\n" + meta);
}

// Boxes trimmed from the cells of a grid: each frame's source is its cell,
// with the margin around it, and the box stands where it stood in the cell.
TEST(AtlasWriter, TrimmedCellsAreTheFramesSourceSize) {
    RunState run;
    SetBoxes(run);
    const std::vector<FrameBox> cells = {{0, 3, 0, 3}, {4, 7, 0, 3}};
    FrameRegion margin;
    margin.margin = 2;
    const std::string frames = JsonHash(run, margin, cells);
    EXPECT_NE(
        frames.find(
            R"("00000.bmp": {"frame":{"x":1,"y":1,"w":2,"h":2},"rotated":false,"trimmed":true,)"
            R"("spriteSourceSize":{"x":3,"y":3,"w":2,"h":2},"sourceSize":{"w":8,"h":8},"anchor":{"x":0.5,"y":1},"pivot":{"x":0.5,"y":1}})"),
        std::string::npos)
        << frames;
    EXPECT_NE(
        frames.find(
            R"("00001.bmp": {"frame":{"x":5,"y":0,"w":1,"h":4},"rotated":false,"trimmed":true,)"
            R"("spriteSourceSize":{"x":3,"y":2,"w":1,"h":4},"sourceSize":{"w":8,"h":8},"anchor":{"x":0.5,"y":1},"pivot":{"x":0.5,"y":1}})"),
        std::string::npos)
        << frames;
    // A box that fills its cell is not trimmed.
    const std::vector<FrameBox> whole = {{1, 2, 1, 2}, {5, 5, 0, 3}};
    EXPECT_EQ(JsonHash(run, {}, whole), JsonHash(run, {}));
}

// Which sheet names the atlas can hold as they are, and which get the
// warning: every malformed form of UTF-8 is told apart from the sound ones.
TEST(AtlasWriter, SheetNamesAreToldUtf8OrNot) {
    for (const char* sound : {"walk.bmp", "w\xc3\xa9.bmp", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xf4\x8f\xbf\xbf", ""})
        EXPECT_TRUE(IsUtf8(sound)) << sound;
    for (const char* broken : {"\xff", "\xc3", "\x80", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                               "\xf5\x80\x80\x80", "\xe2\x82"})
        EXPECT_FALSE(IsUtf8(broken)) << broken;
}
