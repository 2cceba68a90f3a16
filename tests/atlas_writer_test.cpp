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
    // Both sizes are in bytes: four to a pixel make a line of 32 and a sheet of 160, from which
    // the atlas gets its 8 x 5.
    run.BitmapLine = 8 * 4;
    run.BitmapSize = 5 * run.BitmapLine;
    AdjustRam(&run.Bitmap, run.BitmapSize);
    // Four words to a box: left, right, top, bottom, both ends inclusive. So 1, 2, 1, 2 is 2 x 2
    // pixels at (1, 1), and 5, 5, 0, 3 is 1 x 4 at (5, 0).
    const int32_t words[] = {1, 2, 1, 2, 5, 5, 0, 3};
    run.CoordinateSize = static_cast<int32_t>(sizeof words);
    AdjustRam(&run.Coordinate, run.CoordinateSize);
    int32_t loc = 0;
    for (const int32_t word : words) WriteWord(run.Coordinate, loc, word);
}

// Runs boxes through model and writer and returns the bytes. With no cells given, a frame's source
// is its own box, grown by whatever the region asks for.
std::string JsonHash(const RunState& run, const FrameRegion& region, std::span<const FrameBox> cells = {}) {
    AtlasLayout layout;
    layout.region = region;
    layout.cells = cells;
    layout.key = [](int32_t frame) { return FrameName(frame, ".bmp"); };
    layout.image = "sheet.bmp";
    const AtlasModel atlas = MakeAtlasModel(run, layout);
    const AtlasWriter* writer = FindAtlasWriter("json-hash");
    // ASSERT_NE returns void and cannot stand in a function that returns a string, so the failure
    // is added by hand and the null writer is never called.
    if (writer == nullptr) {
        ADD_FAILURE() << "no json-hash writer";
        return "";
    }
    MemorySink sink;
    // The writer returns its error as text; empty means it succeeded.
    EXPECT_EQ(writer->write(atlas, sink), "");
    return sink.bytes;
}

}  // namespace

// The bytes the program has always written: one frame a line, the meta line
// last.
TEST(AtlasWriter, JsonHashIsWrittenByteForByte) {
    // The version is spliced in from kVersion, so a new release does not break the expected bytes.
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
    // The shared frame is the widest box by the tallest, 2 x 4, with the margin of 1 on each side:
    // 4 x 6. Centred in it, the 2 x 2 box stands at (1, 2). The 1 x 4 box has 3 spare columns, and
    // the odd one goes to the right, so it stands at (1, 1).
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
    // The words stay in the buffer; CoordinateSize alone says how many boxes there are. With none,
    // the frames are an empty object on one line.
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
    // Cells have inclusive ends too, so each is 4 x 4, and the margin of 2 on each side makes the
    // source 8 x 8. The first box starts one pixel into its cell both ways, which gives 1 + 2 = 3
    // for x and y; the second starts at column 5 of a cell that begins at 4, and at its top row,
    // which gives (3, 2).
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
    // Cells equal to the boxes must give the very bytes that no cells give, "trimmed":false
    // included.
    EXPECT_EQ(JsonHash(run, {}, whole), JsonHash(run, {}));
}

// Which sheet names the atlas can hold as they are, and which get the
// warning: every malformed form of UTF-8 is told apart from the sound ones.
TEST(AtlasWriter, SheetNamesAreToldUtf8OrNot) {
    // Sequences of one to four bytes, the last code point Unicode has, and the empty name.
    for (const char* sound : {"walk.bmp", "w\xc3\xa9.bmp", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xf4\x8f\xbf\xbf", ""})
        EXPECT_TRUE(IsUtf8(sound)) << sound;
    // Bytes that can never lead, a lone continuation byte, sequences cut short, overlong forms, a
    // surrogate, and a code point past U+10FFFF.
    for (const char* broken : {"\xff", "\xc3", "\x80", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                               "\xf5\x80\x80\x80", "\xe2\x82"})
        EXPECT_FALSE(IsUtf8(broken)) << broken;
}

// Every format from one model: a key each format must escape its own way, a
// trimmed frame and a whole one, two animations, and a page in a folder
// above the atlas's.
TEST(AtlasWriter, EveryFormatWritesTheModelInItsOwnTerms) {
    AtlasModel model;
    AtlasFrame trimmed;
    // JSON has to escape only the quote. A CSS class name also needs the colon escaped, and the
    // leading digit written as a hex escape that a space ends.
    trimmed.key = "9\"a:b";
    trimmed.x = 1, trimmed.y = 2, trimmed.w = 3, trimmed.h = 4;
    trimmed.trimmed = true;
    // The 3 x 4 box at (1, 3) of a 5 x 8 source leaves 1 column to its right and 1 row below.
    // Godot's margin is the offset and then the size lost, 5 - 3 = 2 and 8 - 4 = 4. The libgdx
    // offsets count from the bottom, hence 1,1, and its pivot is in source pixels from the bottom
    // left: 2.5 rounds to 3, and a pivot at the lower edge is 0.
    trimmed.sourceW = 5, trimmed.sourceH = 8, trimmed.spriteX = 1, trimmed.spriteY = 3;
    trimmed.pivotX = 0.5, trimmed.pivotY = 1;
    trimmed.animation = 0;
    AtlasFrame whole = trimmed;
    whole.key = "w";
    whole.x = 10;
    whole.trimmed = false;
    whole.sourceW = 3, whole.sourceH = 4, whole.spriteX = 0, whole.spriteY = 0;
    whole.animation = 1;
    model.frames = {trimmed, whole};
    model.pages = {{"../s.png", 20, 10}};
    // The frame numbers here must agree with the animation index set on each frame above. At 12
    // frames a second a frame lasts 1000 / 12 ms, which aseprite gets as the whole number 83,
    // while Godot takes the rate itself.
    model.animations = {{"walk", {0}, 12}, {"run", {1}, 12}};
    struct Case {
        const char* format;
        std::vector<std::string> pieces;  // each in the file, in this order
    };
    // Godot's load_steps of 4 counts the texture, the two atlas regions and the resource itself.
    // The untrimmed frame has no margin line, so its region runs straight on to [resource].
    const Case cases[] = {
        {"json-hash",
         {R"("9\"a:b": {"frame":{"x":1,"y":2,"w":3,"h":4},"rotated":false,"trimmed":true,)",
          R"("spriteSourceSize":{"x":1,"y":3,"w":3,"h":4},"sourceSize":{"w":5,"h":8},"anchor":{"x":0.5,"y":1})",
          R"("animations": {)", R"("walk": ["9\"a:b"])", R"("run": ["w"])", R"("image":"../s.png")"}},
        {"json-array", {R"({"filename":"9\"a:b","frame":{"x":1,)", R"({"filename":"w",)", R"("image":"../s.png")"}},
        {"aseprite",
         {R"({"filename":"0","frame")", R"("duration":83})", R"({"filename":"1",)",
          R"("frameTags":[{"name":"walk","from":0,"to":0,"direction":"forward"},{"name":"run","from":1,"to":1,)"}},
        {"godot",
         {"[gd_resource type=\"SpriteFrames\" load_steps=4 format=3]\n",
          "[ext_resource type=\"Texture2D\" path=\"../s.png\" id=\"1\"]\n",
          "[sub_resource type=\"AtlasTexture\" id=\"AtlasTexture_1\"]\natlas = ExtResource(\"1\")\n"
          "region = Rect2(1, 2, 3, 4)\nmargin = Rect2(1, 3, 2, 4)\n\n",
          "region = Rect2(10, 2, 3, 4)\n\n[resource]", "\"name\": &\"walk\",\n\"speed\": 12.0\n", "&\"run\""}},
        {"godot3",
         {"format=2]\n", "[ext_resource path=\"../s.png\" type=\"Texture\" id=1]\n",
          "atlas = ExtResource( 1 )\nregion = Rect2( 1, 2, 3, 4 )\nmargin = Rect2( 1, 3, 2, 4 )\n",
          "\"frames\": [ SubResource( 1 ) ],\n\"loop\": true,\n\"name\": \"walk\",\n\"speed\": 12.0\n"}},
        {"libgdx",
         {"\n../s.png\nsize: 20,10\n", "walk\n  bounds: 1,2,3,4\n  offsets: 1,1,5,8\n  pivot: 3,0\n  index: 0\n",
          "run\n  bounds: 10,2,3,4\n  pivot: 2,0\n  index: 0\n"}},
        {"css",
         {R"(.\39 \"a\:b { background: url("../s.png") no-repeat -1px -2px; width: 3px; height: 4px; })",
          ".w { background: url(\"../s.png\") no-repeat -10px -2px;"}},
    };
    for (const Case& c : cases) {
        const AtlasWriter* writer = FindAtlasWriter(c.format);
        ASSERT_NE(writer, nullptr) << c.format;
        MemorySink sink;
        EXPECT_EQ(writer->write(model, sink), "");
        size_t at = 0;
        for (const std::string& piece : c.pieces) {
            // Searching on from the end of the last piece found is what checks the order. A
            // missing piece leaves the position alone, so the pieces after it are still looked for
            // and reported in the same run.
            const size_t found = sink.bytes.find(piece, at);
            EXPECT_NE(found, std::string::npos) << c.format << ": " << piece << "\n" << sink.bytes;
            if (found != std::string::npos) at = found + piece.size();
        }
    }
}
