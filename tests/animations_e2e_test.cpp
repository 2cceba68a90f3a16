// Animations, pivots and frame names as the program writes them into the
// atlas, read back by Python's json: the bands of the reading order (or the
// grid's rows) as animations, the keys a template gives, and the names that
// would collide refused before anything is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/python_reader.h"
#include "support/run_program.h"

namespace {

// Four sprites in three bands: a small one alone, two side by side, one
// below. Each 6 x 6 cell of a grid holds at most one of them.
Sheet ThreeBands() {
    Sheet sheet(12, 18, {255, 255, 255});
    sheet.Fill(1, 1, 2, 2, {10, 20, 30});   // 2 x 2: --min-size 3 drops it
    sheet.Fill(1, 6, 4, 9, {40, 50, 60});   // 4 x 4
    sheet.Fill(8, 6, 11, 9, {70, 80, 90});  // 4 x 4
    sheet.Fill(1, 13, 3, 15, {1, 2, 3});    // 3 x 3
    return sheet;
}

ProgramOptions In(const std::string& folder) {
    ProgramOptions options;
    options.workDir = folder;
    return options;
}

// Each animation of the JSON hash on a line: its name and its keys.
constexpr char kAnimations[] =
    "import json, sys\n"
    "atlas = json.load(open(sys.argv[1]))\n"
    "for name, keys in atlas.get('animations', {}).items():\n"
    "    print(name, ' '.join(keys))\n"
    "for key, f in atlas['frames'].items():\n"
    "    print(key, f['frame']['x'], f['frame']['y'], f['anchor']['x'], f['anchor']['y'])\n";

}  // namespace

TEST(Animations, EachBandOfTheReadingOrderIsOneAnimation) {
    WorkDir dir;
    WriteFileBytes(dir.path + "/bands.bmp", EncodeBmp(ThreeBands()));
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        // Unnamed bands are row0, row1, ...; the keys {anim}_{i}.
        {{"--animations", "rows"},
         "row0 row0_0\nrow1 row1_0 row1_1\nrow2 row2_0\n"
         "row0_0 1 1 0.5 1\nrow1_0 1 6 0.5 1\nrow1_1 8 6 0.5 1\nrow2_0 1 13 0.5 1\n"},
        // A band whose boxes --min-size drops is no animation.
        {{"--animations", "rows", "--animation-names", "walk,run", "--min-size", "3"},
         "walk walk_0 walk_1\nrun run_0\nwalk_0 1 6 0.5 1\nwalk_1 8 6 0.5 1\nrun_0 1 13 0.5 1\n"},
        // The grid's rows, their empty cells skipped.
        {{"--grid", "6x6", "--animations", "rows", "--animation-names", "a,b,c,d", "--fps", "24"},
         "a a_0\nb b_0 b_1\nc c_0\na_0 0 0 0.5 1\nb_0 0 6 0.5 1\nb_1 6 6 0.5 1\nc_0 0 12 0.5 1\n"},
        // A template of the band and the place in it, and a pivot.
        {{"--frame-names", "{sheet}-{row}.{col}-{n}", "--pivot", "0,0.25"},
         "bands-0.0-00000 1 1 0 0.25\nbands-1.0-00001 1 6 0 0.25\nbands-1.1-00002 8 6 0 0.25\n"
         "bands-2.0-00003 1 13 0 0.25\n"},
        // --anchor gives the pivot; with --same-size it falls on a whole
        // pixel of the shared 4 x 4 frame.
        {{"--same-size", "--anchor", "center", "--pivot", "0.3,0.6"},
         "00000.bmp 1 1 0.25 0.5\n00001.bmp 1 6 0.25 0.5\n00002.bmp 8 6 0.25 0.5\n00003.bmp 1 13 0.25 0.5\n"},
        {{"--same-size", "--anchor", "top-left"},
         "00000.bmp 1 1 0 0\n00001.bmp 1 6 0 0\n00002.bmp 8 6 0 0\n00003.bmp 1 13 0 0\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--no-frames", "--atlas", "bands.json", "bands.bmp"});
        const ProgramResult r = RunZazoveVur(args, "", In(dir.path));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(RunPython(kAnimations, {dir.path + "/bands.json"}), c.expected) << c.args[0] << ' ' << c.args[1];
    }
}

// Two frames given one name, or a frame named like a file the run reads or
// writes, end the sheet with a usage error before any file is written.
TEST(Animations, NamesThatCollideAreRefusedBeforeAnythingIsWritten) {
    WorkDir dir;
    WriteFileBytes(dir.path + "/bands.bmp", EncodeBmp(ThreeBands()));
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--frame-names", "f{row}", "--atlas", "a.json"},
         "--frame-names \"f{row}\" gives frames 1 and 2 the one name \"f1\""},
        {{"--animations", "rows", "--frame-names", "{i}", "--atlas", "a.json"},
         "--frame-names \"{i}\" gives frames 0 and 1 the one name \"0\""},
        {{"--frame-names", "x/{n}", "--name-files"},
         "--frame-names \"x/{n}\" gives frame 0 the name \"x/00000\", which --name-files cannot give a file"},
        {{"-o", ".", "--frame-names", "{sheet}{n}", "--name-files", "--atlas", "bands00001.bmp"},
         "\"bands00001.bmp\" would be written over by a frame that --frame-names names so"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-q", "bands.bmp"});
        const ProgramResult r = RunZazoveVur(args, "", In(dir.path));
        EXPECT_EQ(r.status, 2) << c.args[1];
        EXPECT_EQ(r.err, "ZazoveVur: " + c.error +
                             "\nUsage: ZazoveVur [OPTIONS] SHEET...\nTry 'ZazoveVur --help' for more.\n");
        EXPECT_FALSE(Exists(dir.path + "/Frames")) << c.args[1];
        EXPECT_FALSE(Exists(dir.path + "/a.json")) << c.args[1];
        EXPECT_FALSE(Exists(dir.path + "/bands00000.bmp")) << c.args[1];
    }
}
