// ZazoveVur --cut: the cut file's settings and edits on the command line,
// its hash of the pixels against one worked out through PIL, a changed
// sheet of the same size, and the files it refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/python_reader.h"
#include "support/run_program.h"

namespace {

ProgramOptions In(const std::string& folder) {
    ProgramOptions options;
    options.workDir = folder;
    return options;
}

// FNV-1a 64 over the picture's red, green, blue and alpha bytes as PIL
// reads them, a fully transparent pixel as four 0 bytes.
std::string PilPixelHash(const std::string& path) {
    return RunPython(
        "import sys\n"
        "from PIL import Image\n"
        "h = 0xcbf29ce484222325\n"
        "for p in Image.open(sys.argv[1]).convert('RGBA').getdata():\n"
        "    for b in (p if p[3] else (0, 0, 0, 0)):\n"
        "        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF\n"
        "print('fnv1a64:%016x' % h, end='')\n",
        {path});
}

std::string CutText(int width, int height, const std::string& pixels, const std::string& rest) {
    return R"({"version": 1, "sheet": {"width": )" + std::to_string(width) + R"(, "height": )" +
           std::to_string(height) + R"(, "pixels": ")" + pixels + "\"}" + rest + "}";
}

// On the sample sheet at distance 2, the cut file deletes the first box,
// merges the next two and names a box that is not there.
TEST(CutFileRun, SettingsAndEditsOfTheCutFileGiveTheFramesOfTheSameCutByHand) {
    const WorkDir dir;
    const std::string sheet = dir.path + "/sheet.bmp";
    WriteFileBytes(sheet, ReadFileBytes(SourcePath("samples/sheet.bmp")));
    const std::string pixels = PilPixelHash(sheet);
    const std::string edits = R"(, "settings": {"distance": "2", "margin": "1"}, "edits": [{"delete": [3, 3, 13, 13]},
        {"delete": [0, 0, 1, 1]}, {"merge": [[20, 4, 23, 7], [30, 5, 41, 6]]}])";
    WriteFileBytes(dir.path + "/sheet.zrcut", CutText(64, 40, pixels, edits));
    const ProgramResult cut = RunZazoveVur({"--cut", "sheet.zrcut", "-o", "cut", "sheet.bmp"}, "", In(dir.path));
    ASSERT_EQ(cut.status, 0) << cut.err;
    // Only the edit whose box is gone is told of.
    EXPECT_EQ(cut.err,
              "ZazoveVur: sheet.bmp: edit 2 of the cut file (delete [0, 0, 1, 1]) names a box that this cut does not "
              "find; it is left out\n");
    // The same cut by hand: the boxes of -d 2 less the first, the merged one
    // in the place of the earlier, each framed with a margin of 1.
    const ProgramResult plain =
        RunZazoveVur({"-d", "2", "--margin", "1", "-o", "plain", "sheet.bmp"}, "", In(dir.path));
    ASSERT_EQ(plain.status, 0) << plain.err;
    const Picture merged = ReadPicture(dir.path + "/cut/00000.bmp");
    EXPECT_EQ(merged.width, 41 - 20 + 1 + 2);
    EXPECT_EQ(merged.height, 7 - 4 + 1 + 2);
    // Frames 1 on are the plain cut's frames 3 on, byte for byte.
    for (int frame = 1; frame < 7; ++frame) {
        char cutName[32], plainName[32];
        std::snprintf(cutName, sizeof cutName, "/cut/%05d.bmp", frame);
        std::snprintf(plainName, sizeof plainName, "/plain/%05d.bmp", frame + 2);
        EXPECT_EQ(ReadFileBytes(dir.path + cutName), ReadFileBytes(dir.path + plainName)) << frame;
    }
    EXPECT_FALSE(Exists(dir.path + "/cut/00007.bmp"));

    // The same cut file on another picture of the same size: the settings
    // apply, the edits whose boxes are still found too, and the run says so.
    Sheet other(64, 40, {255, 0, 255});
    other.Fill(3, 3, 13, 13, {0, 200, 0});
    other.Fill(50, 30, 60, 35, {0, 0, 200});
    WriteFileBytes(sheet, EncodeBmp(other));
    const ProgramResult changed =
        RunZazoveVur({"--cut", "sheet.zrcut", "-o", "changed", "sheet.bmp"}, "", In(dir.path));
    ASSERT_EQ(changed.status, 0) << changed.err;
    EXPECT_NE(changed.err.find("the pixels are not those the cut file \"sheet.zrcut\" was made on"), std::string::npos)
        << changed.err;
    EXPECT_NE(changed.err.find("edit 3 of the cut file (merge [20, 4, 23, 7] [30, 5, 41, 6])"), std::string::npos);
    EXPECT_EQ(changed.err.find("edit 1 "), std::string::npos);
    EXPECT_TRUE(Exists(dir.path + "/changed/00000.bmp"));
    EXPECT_FALSE(Exists(dir.path + "/changed/00001.bmp"));
}

TEST(CutFileRun, RefusedCutFilesWriteNothing) {
    const WorkDir dir;
    WriteFileBytes(dir.path + "/sheet.bmp", ReadFileBytes(SourcePath("samples/sheet.bmp")));
    const struct {
        std::string text, line;
        int status;
    } cases[] = {
        {CutText(64, 40, "fnv1a64:0", "").replace(12, 1, "2"),
         "ZazoveVur: the cut file \"x.zrcut\" is refused: it is of version 2, and this program reads version 1\n", 1},
        {CutText(64, 41, "fnv1a64:0", ""),
         "ZazoveVur: sheet.bmp: the cut file \"x.zrcut\" is of a 64 x 41 sheet, and this one is 64 x 40 pixels\n", 1},
        {"{]", "ZazoveVur: the cut file \"x.zrcut\" is refused: it is not a JSON object\n", 1},
        {CutText(64, 40, "fnv1a64:0", R"(, "settings": {"distance": "zz"})"), "", 2},
        {CutText(64, 40, "fnv1a64:0", R"(, "settings": {"isolate": true}, "edits": [{"add": [0, 0, 1, 1]}])"), "", 2},
    };
    for (const auto& c : cases) {
        WriteFileBytes(dir.path + "/x.zrcut", c.text);
        const ProgramResult r = RunZazoveVur({"--cut", "x.zrcut", "sheet.bmp"}, "", In(dir.path));
        EXPECT_EQ(r.status, c.status) << c.text << r.err;
        if (!c.line.empty()) {
            EXPECT_EQ(r.err, c.line);
        }
        EXPECT_FALSE(Exists(dir.path + "/Frames")) << c.text;
    }
    const ProgramResult missing = RunZazoveVur({"--cut", "none.zrcut", "sheet.bmp"}, "", In(dir.path));
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err.rfind("ZazoveVur: the cut file \"none.zrcut\" could not be opened (", 0), 0u) << missing.err;
}

}  // namespace
