// The program run with a command line: batches, the exit status, the atlas,
// padded frames and the preview, each read back by Python (json, PIL).
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/png_builder.h"
#include "support/python_reader.h"
#include "support/run_program.h"
#include "support/transcript.h"

namespace {

// White is the background of the sheets built here and the fill expected around padded frames.
// Tests also compare pixels with it to tell background from sprite, so a sprite pixel of exactly
// this colour would be taken for background.
const Rgb kWhite{255, 255, 255};

// Both corners belong to the box, which is why the sizes add one: the first of kBoxes runs from x
// = 1 to 3 and y = 0 to 3, so it is 3 wide and 4 high. The same four numbers go straight to
// FrameBmp.
struct Box {
    int32_t x0, y0, x1, y1;  // inclusive
    int32_t w() const { return x1 - x0 + 1; }
    int32_t h() const { return y1 - y0 + 1; }
};

// Three sprites in reading order, every pixel of its own colour so that a
// shifted copy shows: one on the top edge, one 5 wide, one 5 high on the
// right edge.
const std::vector<Box> kBoxes = {{1, 0, 3, 3}, {8, 2, 12, 3}, {15, 6, 17, 10}};

// Builds the 18 x 12 sheet that most tests cut. Changing its size, the boxes or the colours breaks
// numbers written out further down: the 216-pixel budget, the atlas offsets, the count of digit
// pixels and the single pixels picked by coordinate.
Sheet ThreeSprites() {
    Sheet sheet(18, 12, kWhite);
    for (size_t k = 0; k < kBoxes.size(); ++k) {
        const Box& b = kBoxes[k];
        for (int32_t y = b.y0; y <= b.y1; ++y) {
            for (int32_t x = b.x0; x <= b.x1; ++x) {
                // From x = 13 the red value passes 255 and wraps in the cast: 20 * 17 = 340
                // becomes 84. Colours stay distinct all the same, since a box is at most 5 wide
                // and blue (0, 60 or 120) separates the boxes. Blue also never reaches 255, so no
                // sprite pixel equals the white background.
                sheet.at(x, y) = {static_cast<uint8_t>(20 * x), static_cast<uint8_t>(20 * y),
                                  static_cast<uint8_t>(60 * k)};
            }
        }
    }
    return sheet;
}

// Packs a colour as 0xRRGGBBAA with full alpha, the layout in which the tests compare the pixels
// of a Picture. Magenta {255, 0, 255} becomes 0xFF00FFFF.
uint32_t Rgba(const Rgb& c) { return uint32_t{c.r} << 24 | uint32_t{c.g} << 16 | uint32_t{c.b} << 8 | 0xFF; }

// Runs the program inside the test's own folder, so the relative paths in the arguments and the
// default ./Frames land there and can be checked through dir.path.
ProgramOptions In(const std::string& folder) {
    ProgramOptions options;
    options.workDir = folder;
    return options;
}

// Follows the message of a usage error on stderr. The tests compare the whole text, so a change to
// either line in the program has to be made here too.
const std::string kUsageEnd = "Usage: ZazoveVur [OPTIONS] SHEET...\nTry 'ZazoveVur --help' for more.\n";

// The stderr lines that name a file.
int LinesNaming(const std::string& text, const std::string& name) {
    // Reads line by line and adds the comparison's bool as 0 or 1, so a line that holds the name
    // twice still counts once.
    std::istringstream in(text);
    int count = 0;
    for (std::string line; std::getline(in, line);) count += line.find(name) != std::string::npos;
    return count;
}

// Whether (x, y) lies on the outline of one of kBoxes, where the preview
// draws its frame.
bool OnABoxsEdge(int32_t x, int32_t y) {
    for (const Box& b : kBoxes) {
        const bool inside = x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1;
        if (inside && (x == b.x0 || x == b.x1 || y == b.y0 || y == b.y1)) return true;
    }
    return false;
}

}  // namespace

// Runs the same cut twice, once by answering the prompts and once by arguments, and compares the
// two outputs byte for byte.
TEST(CommandLineRun, TranscriptIsTheInteractiveOneWithoutPromptsAndQuietPrintsNothing) {
    WorkDir dir;
    WriteFileBytes(dir.path + "/sheet.bmp", EncodeBmp(ThreeSprites()));
    // The two input lines answer the prompts for the sheet and the distance, matching
    // \"sheet.bmp\" and -d 3 in the next run.
    const ProgramResult prompted = RunZazoveVur("sheet.bmp\n3\n", In(dir.path));
    ASSERT_EQ(prompted.status, 0) << prompted.err;
    const ProgramResult cut = RunZazoveVur({"-d", "3", "sheet.bmp"}, "", In(dir.path));
    EXPECT_EQ(cut.status, 0) << cut.err;
    // The interactive run prints kFinal after everything else, so the command line's output with
    // kFinal added must equal it exactly.
    EXPECT_EQ(cut.out + kFinal, prompted.out);
    // The folder already holds the three frames of the prompted run. The new run writes the same
    // three names, so no frame is left above the last one and there is nothing to report on
    // stderr.
    EXPECT_EQ(cut.err, "");

    // With one sheet that cuts and one that is missing, quiet mode must still report the failure
    // on stderr and in the status, while stdout stays empty even for the sheet that succeeded.
    const ProgramResult quiet = RunZazoveVur({"-q", "sheet.bmp", "missing.bmp"}, "", In(dir.path));
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err,
              "ZazoveVur: missing.bmp: the sprite sheet file could not be opened (No such file or directory)\n");
}

// A sheet that fails must not stop the ones after it: broken.bmp stands between two usable sheets,
// and the frames of both are checked.
TEST(CommandLineRun, BatchCutsEverySheetItCanAndEndsWithStatusOne) {
    WorkDir dir;
    WriteFileBytes(dir.path + "/walk.bmp", EncodeBmp(ThreeSprites()));
    WriteFileBytes(dir.path + "/broken.bmp", "BM not a sheet");
    // One blank column, x = 3, separates the two fills, so the run without -d must keep them apart
    // as frames 0 and 1.
    Sheet two(6, 4, kWhite);
    two.Fill(1, 1, 2, 2, {0, 0, 255});
    two.Fill(4, 1, 4, 3, {0, 255, 0});
    WriteFileBytes(dir.path + "/run.bmp", EncodeBmp(two));

    // The sheet has 18 * 12 = 216 pixels, one more than the budget given, so this is the nearest
    // value that refuses it.
    const ProgramResult small = RunZazoveVur({"-q", "--max-pixels", "215", "walk.bmp"}, "", In(dir.path));
    EXPECT_EQ(small.status, 1);
    EXPECT_EQ(small.err,
              "ZazoveVur: walk.bmp: the sprite sheet is not a usable 24-bit bitmap (its 18 x 12 pixels pass the "
              "budget of 215 pixels; --max-pixels raises it)\n");
    const ProgramResult r = RunZazoveVur({"-o", "out", "walk.bmp", "broken.bmp", "run.bmp"}, "", In(dir.path));
    EXPECT_EQ(r.status, 1);
    // Both counts are needed: the first shows that the broken sheet is reported, the second that
    // it is the one diagnostic of the run, so nothing is said against the other two sheets.
    EXPECT_EQ(LinesNaming(r.err, "broken.bmp"), 1) << r.err;
    EXPECT_EQ(LinesNaming(r.err, "ZazoveVur:"), 1) << r.err;
    // A sheet refused while it is read must not leave an empty folder behind.
    EXPECT_FALSE(Exists(dir.path + "/out/broken"));
    const Sheet walk = ThreeSprites();
    for (size_t k = 0; k < kBoxes.size(); ++k) {
        const Box& b = kBoxes[k];
        // With several sheets each gets a folder of its own under -o, named after the file without
        // its extension. The frames are compared as whole files, headers included.
        EXPECT_EQ(ReadFileBytes(dir.path + "/out/walk/" + FrameName(k)), FrameBmp(walk, b.x0, b.y0, b.x1, b.y1));
    }
    EXPECT_EQ(ReadFileBytes(dir.path + "/out/run/" + FrameName(1)), FrameBmp(two, 4, 1, 4, 3));
    // Two fills give frames 0 and 1, so a third file would mean a sprite split in two or a stray
    // frame.
    EXPECT_FALSE(Exists(dir.path + "/out/run/" + FrameName(2)));
    EXPECT_NE(r.out.find(" -> Creating bitmap frames in the \"out/run\" folder:\n"), std::string::npos);
}

TEST(CommandLineRun, UsageErrorsEndWithStatusTwoBeforeAnythingIsWritten) {
    WorkDir dir;
    WriteFileBytes(dir.path + "/walk.bmp", EncodeBmp(ThreeSprites()));
    // Two sheets with the same file name in different folders, for the case where both would take
    // the frames folder walk.
    for (const char* folder : {"/a", "/b"}) {
        std::filesystem::create_directory(dir.path + folder);
        WriteFileBytes(dir.path + folder + "/walk.bmp", EncodeBmp(ThreeSprites()));
    }
    // The arguments of one run and the message expected after the program's name. The usage lines
    // that follow are the same for all cases and come from kUsageEnd.
    struct Case {
        std::vector<std::string> args;
        std::string firstLine;
    };
    // Each case has one mistake in its options, except the last. There a/walk.bmp and walk.png
    // would also share the folder walk, and walk.png does not exist, so the expected message fixes
    // that the preview's extension is refused before either of those is noticed.
    const Case cases[] = {
        {{"--frames", "walk.bmp"}, "unknown or ambiguous option --frames"},
        {{"walk.bmp", "-o"}, "-o/--output needs a value"},
        {{"-d", "g", "walk.bmp"},
         "-d/--distance \"g\": "
         "The value you typed is not a hexadecimal value (use only digits from 0 to F)"},
        {{"--margin", "-1", "walk.bmp"}, "--margin takes a number of pixels from 0 to 65535, not \"-1\""},
        {{"a/walk.bmp", "b/walk.bmp"}, "\"a/walk.bmp\" and \"b/walk.bmp\" would both write \"./Frames/walk\""},
        {{"--atlas", "a.json", "--atlas-format", "xyz", "walk.bmp"},
         "--atlas-format takes json-hash, json-array, aseprite, godot, godot3, libgdx or css, not \"xyz\""},
        {{"--atlas-format", "json-hash", "walk.bmp"}, "--atlas-format names the format of --atlas; give both"},
        {{"--max-pixels", "-5", "walk.bmp"}, "--max-pixels takes a number of pixels from 1 to 536870911, not \"-5\""},
        {{"--preview", "p.jpg", "walk.bmp"}, "--preview takes a file name ending in .png or .bmp, not \"p.jpg\""},
        {{"--preview", "p", "walk.bmp"}, "--preview takes a file name ending in .png or .bmp, not \"p\""},
        {{"--preview", "p.bmp/x", "walk.bmp"}, "--preview takes a file name ending in .png or .bmp, not \"p.bmp/x\""},
        // With several sheets the pattern's extension is the one that counts.
        {{"--preview", "{name}.gif", "a/walk.bmp", "walk.png"},
         "--preview takes a file name ending in .png or .bmp, not \"{name}.gif\""},
    };
    for (const Case& c : cases) {
        const ProgramResult r = RunZazoveVur(c.args, "", In(dir.path));
        EXPECT_EQ(r.status, 2) << c.firstLine;
        // Equality, not a search: a second complaint, or a warning printed before the error, would
        // fail here.
        EXPECT_EQ(r.err, "ZazoveVur: " + c.firstLine + "\n" + kUsageEnd);
        EXPECT_EQ(r.out, "");
        // The folder is shared by all the cases, so frames written by one of them would make the
        // later ones fail here as well.
        EXPECT_FALSE(Exists(dir.path + "/Frames")) << c.firstLine;
    }
    const ProgramResult help = RunZazoveVur({"--help"}, "", In(dir.path));
    EXPECT_EQ(help.status, 0);
    // Calling rfind with position 0 can match only at the start of the text, so a result of 0
    // means that the help begins with this line. Unlike find, it does not go on to search the
    // rest.
    EXPECT_EQ(help.out.rfind("Usage: ZazoveVur [OPTIONS] SHEET...\n", 0), 0u);
    for (const char* word : {"--anchor", "--isolate", "--atlas-format NAME", "  json-hash  .json  ", "-h, --help",
                             "-V, --version", "A SHEET of - is read from standard input"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    // The short options must print exactly what the long ones do.
    EXPECT_EQ(RunZazoveVur({"-h"}, "", In(dir.path)).out, help.out);
    EXPECT_EQ(RunZazoveVur({"--version"}, "", In(dir.path)).out, "ZazoveVur (Zuvavo Raw) 1.5\n");
    EXPECT_EQ(RunZazoveVur({"-V"}, "", In(dir.path)).out, "ZazoveVur (Zuvavo Raw) 1.5\n");
}

// The help groups the options under headings, each option under its own,
// and every line fits 80 columns.
TEST(CommandLineRun, HelpGroupsTheOptionsUnderHeadings) {
    // Finds each heading in the help text, takes the text up to the next blank line as its group,
    // and requires the listed options to lie inside that range.
    WorkDir dir;
    const std::string help = RunZazoveVur({"--help"}, "", In(dir.path)).out;
    // The options are written with the indent and the spacing of the help's columns, so that a
    // mention of the same option inside a sentence does not match in place of its own entry.
    struct Group {
        const char* heading;
        std::vector<const char*> options;
    };
    const Group groups[] = {
        {"\nCutting:\n",
         {"  -d, --distance HEX ", "      --background WHICH ", "      --tolerance N ", "      --alpha-threshold N\n",
          "      --min-size N ", "      --isolate "}},
        {"\nCutting by a grid instead of detection (not with -d or --min-size):\n",
         {"      --grid WxH ", "      --offset X,Y ", "      --spacing X,Y ", "      --keep-empty ", "      --trim "}},
        {"\nOutput:\n",
         {"  -o, --output DIR ", "      --frame-format F ", "      --transparent ", "      --margin N ",
          "      --same-size ", "      --anchor WHERE ", "      --no-frames ", "      --clean ", "      --sync ",
          "      --max-pixels N "}},
        {"\nAtlas:\n",
         {"      --atlas FILE ", "      --atlas-format NAME\n", "      --animations rows ",
          "      --animation-names A,B,...\n", "      --fps N ", "      --pivot X,Y ", "      --frame-names TEMPLATE\n",
          "      --name-files ", "    json-hash  .json  ", "    godot      .tres  "}},
        {"\nPreview:\n", {"      --preview FILE", "      --preview-mask "}},
        {"\nTerminal:\n", {"  -q, --quiet ", "  -h, --help ", "  -V, --version "}},
        {"\nWhat the words mean:\n", {"  Distance: ", "  Numbers: ", "  Frames: ", "  Transparency: "}},
    };
    size_t previousEnd = 0;
    for (size_t g = 0; g < std::size(groups); ++g) {
        const size_t start = help.find(groups[g].heading);
        ASSERT_NE(start, std::string::npos) << groups[g].heading;
        // The groups are listed in the order of the help, so a heading found before the end of the
        // previous group means that they were reordered or overlap.
        EXPECT_GE(start, previousEnd) << groups[g].heading;
        // The group ends at the next blank line. For the last group there may be none, and then
        // end is npos, which lies above any position found.
        const size_t end = help.find("\n\n", start + 1);
        for (const char* option : groups[g].options) {
            // An option that is missing gives npos, which can never be less than end, so it fails
            // the same check as one listed under the wrong heading.
            const size_t at = help.find(option);
            EXPECT_TRUE(at > start && at < end) << option << " under " << groups[g].heading;
        }
        previousEnd = end;
    }
    std::istringstream lines(help);
    // Counts bytes, which equals columns as long as the help is plain ASCII.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

// What the help says a distance is: 1 joins pixels that touch, diagonals
// included, 2 bridges a one-pixel gap, 0 joins only pixels side by side in
// one row.
TEST(CommandLineRun, DistanceJoinsPixelsAsTheHelpSays) {
    // Two black pixels can give only one frame or two, so the frame count tells directly whether
    // the distance joined them.
    struct Case {
        const char* name;
        int32_t x2, y2;  // the second black pixel; the first is at (1,1)
        const char* distance;
        size_t frames;
    };
    // Most shapes appear on both sides of their limit. The diagonal pair (1,1) and (2,2) stays
    // apart at 0 and joins at 1; the pair (1,1) and (3,1), with one blank pixel between, stays
    // apart at 1 and joins at 2.
    const Case cases[] = {
        {"row", 2, 1, "0", 1},        {"column", 1, 2, "0", 2},     {"diagonal", 2, 2, "0", 2},
        {"diagonal", 2, 2, "1", 1},   {"row gap", 3, 1, "1", 2},    {"row gap", 3, 1, "2", 1},
        {"column gap", 1, 3, "2", 1}, {"column gap", 1, 3, "1", 2},
    };
    for (const Case& c : cases) {
        // Every case needs a fresh folder because the frames are counted by listing the directory.
        // A 00001.bmp left from a case with two frames would make the next case with one frame
        // count two.
        WorkDir dir;
        Sheet sheet(6, 6, kWhite);
        sheet.at(1, 1) = {};
        sheet.at(c.x2, c.y2) = {};
        WriteFileBytes(dir.path + "/sheet.bmp", EncodeBmp(sheet));
        const ProgramResult r = RunZazoveVur({"-q", "-d", c.distance, "sheet.bmp"}, "", In(dir.path));
        ASSERT_EQ(r.status, 0) << r.err;
        const auto frames = std::filesystem::directory_iterator(dir.path + "/Frames");
        // Counting uses up the directory iterator, so it can be done only once per listing.
        EXPECT_EQ(static_cast<size_t>(std::distance(begin(frames), end(frames))), c.frames)
            << c.name << " at -d " << c.distance;
    }
}

// "-" reads the sheet from standard input, whatever it is: a pipe of a BMP
// or a PNG (copied to a temporary file, the readers reading at offsets) or
// a file. Its outputs are named stdin.
TEST(CommandLineRun, DashReadsTheSheetFromStandardInput) {
    WorkDir dir;
    // The same picture is kept as a BMP and as a PNG, so both formats can be sent through standard
    // input and checked against the same boxes.
    const Sheet sheet = ThreeSprites();
    PngImage png;
    png.width = static_cast<uint32_t>(sheet.width);
    png.height = static_cast<uint32_t>(sheet.height);
    // Colour type 2 is PNG's truecolour without alpha, hence three samples for each pixel.
    png.colourType = 2;
    for (const Rgb& p : sheet.pixels) png.samples.insert(png.samples.end(), {p.r, p.g, p.b});
    const std::string bmp = EncodeBmp(sheet);
    WriteFileBytes(dir.path + "/walk.bmp", bmp);
    WriteFileBytes(dir.path + "/walk.png", EncodePng(png));
    const ProgramResult byName = RunZazoveVur({"-o", "named", "walk.bmp"}, "", In(dir.path));
    ASSERT_EQ(byName.status, 0) << byName.err;
    std::string transcript = byName.out;
    // The transcript of the run by name serves as the expected text once the sheet's name is
    // swapped for \"-\". The length 10 is that of walk.bmp with its two quotes. The folder's name
    // differs too and is swapped for each case below.
    transcript.replace(transcript.find("\"walk.bmp\""), 10, "\"-\"");

    // A case gives the sheet either as input, sent through a pipe, or by a preamble in which the
    // shell redirects its own standard input to a file before the program starts.
    struct Case {
        std::string what;
        std::string input;     // through a pipe
        std::string preamble;  // or as the shell gives it
        std::string extension;
    };
    const Case cases[] = {
        {"a BMP through a pipe", bmp, "", ".bmp"},
        {"a PNG through a pipe", ReadFileBytes(dir.path + "/walk.png"), "", ".png"},
        {"a BMP file", "", "exec < walk.bmp", ".bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramOptions options = In(dir.path);
        options.preamble = c.preamble;
        const ProgramResult r = RunZazoveVur({"-o", "piped", "-"}, c.input, options);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // Only the BMP cases can be compared with the transcript, which was taken from a BMP
        // sheet.
        if (c.extension == ".bmp") {
            // Works on a copy, since two of the cases need the transcript with \"named\" still in
            // it.
            std::string expected = transcript;
            expected.replace(expected.find("\"named\""), 7, "\"piped\"");
            EXPECT_EQ(r.out, expected);
        }
        for (size_t k = 0; k < kBoxes.size(); ++k) {
            const Box& b = kBoxes[k];
            // The first five characters of the frame name are its number, so 00000.bmp becomes
            // 00000.png for the PNG sheet, whose frames are PNG files too.
            const std::string frame = dir.path + "/piped/" + FrameName(k).substr(0, 5) + c.extension;
            if (c.extension == ".bmp") {
                EXPECT_EQ(ReadFileBytes(frame), FrameBmp(sheet, b.x0, b.y0, b.x1, b.y1));
            } else {
                // For PNG frames the width is checked, not the bytes: 3, 5 and 3 for the three
                // boxes.
                EXPECT_EQ(ReadPicture(frame).width, b.w());
            }
        }
        // The first and the last case write the same names. Without this removal, the last one
        // could pass on the frames that the first left behind.
        std::filesystem::remove_all(dir.path + "/piped");
    }

    // In a batch its folder and {name} are stdin, and so is the atlas's image.
    const ProgramResult batch =
        RunZazoveVur({"-q", "-o", "out", "--atlas", "{name}.json", "walk.png", "-"}, bmp, In(dir.path));
    EXPECT_EQ(batch.status, 0) << batch.err;
    // The folder stdin must hold BMP frames although the other sheet of the batch is a PNG: the
    // format follows what came through the pipe.
    EXPECT_EQ(ReadFileBytes(dir.path + "/out/stdin/" + FrameName(0)), FrameBmp(sheet, 1, 0, 3, 3));
    EXPECT_EQ(RunPython("import json, sys\nprint(json.load(open(sys.argv[1]))['meta']['image'])\n",
                        {dir.path + "/stdin.json"}),
              "stdin\n");

    // Nothing piped in is a file of no format; one that cannot be copied is
    // refused with the reason.
    const ProgramResult empty = RunZazoveVur({"-q", "-"}, "", In(dir.path));
    // An unusable sheet ends with status 1, as a file would, and not with the 2 of a usage error,
    // because the command line itself was right.
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "ZazoveVur: -: the sprite sheet is neither a BMP nor a PNG image\n");
    ProgramOptions nowhere = In(dir.path);
    // Points the temporary folder at a path that does not exist, so the copy of the piped sheet
    // cannot be made.
    nowhere.preamble = "export TMPDIR=" + dir.path + "/no-such-folder";
    const ProgramResult uncopied = RunZazoveVur({"-"}, bmp, nowhere);
    EXPECT_EQ(uncopied.status, 1);
    // The transcript carries the short message, while stderr adds the reason in brackets.
    EXPECT_NE(uncopied.out.find(" Error: the sprite sheet could not be read from standard input\n"), std::string::npos)
        << uncopied.out;
    // Only the beginning is compared. The text after the path is the system's own and can differ
    // from one platform to another.
    EXPECT_EQ(uncopied.err.rfind("ZazoveVur: -: the sprite sheet could not be read from standard input (no "
                                 "temporary file could be made in " +
                                     dir.path + "/no-such-folder: ",
                                 0),
              0u)
        << uncopied.err;
}

// An output is compared with the sheets and the other outputs as a file,
// however it is spelt: through a link to a folder, with "..", by its full
// path; and a sheet, an atlas or a preview in a frames folder under a name
// that a frame of the run takes would be written over by that frame. Each
// is a usage error before anything is read or written.
TEST(CommandLineRun, OutputsOnASheetOrAFrameAreUsageErrors) {
    WorkDir dir;
    const std::string sheet = EncodeBmp(ThreeSprites());
    // Each case refers to these files and folders, and since every run must be refused, all cases
    // can share one set. Adding a case that succeeds would upset the checks of those after it.
    for (const char* folder : {"/sub", "/Frames", "/dd"}) std::filesystem::create_directory(dir.path + folder);
    for (const char* name : {"/keep.bmp", "/Frames/00004.bmp", "/dd/00000.bmp", "/..bmp"})
        WriteFileBytes(dir.path + name, sheet);
    WriteFileBytes(dir.path + "/art.png", EncodePng(RandomPng(5, 2, 8, false, false, 6, 6)));
    // The link leads back to the folder that holds it, so here/keep.bmp and keep.bmp are two
    // spellings of one file.
    std::filesystem::create_directory_symlink(".", dir.path + "/here");
    const std::string over = " would be written over a sheet";
    struct Case {
        std::vector<std::string> args;
        std::string firstLine;
    };
    // Frames/00004.bmp is refused although the sheet has three sprites, whose frames end at
    // 00002.bmp: the form of the name decides, not the number of frames. In made/../keep.bmp the
    // folder made does not exist, and the path must still be recognised as the sheet. Taking the
    // extension off \"..bmp\" leaves a lone dot, which cannot stand for {name}.
    const Case cases[] = {
        {{"--atlas", dir.path + "/keep.bmp", "keep.bmp"}, "\"" + dir.path + "/keep.bmp\"" + over},
        {{"--preview", "sub/../keep.bmp", "keep.bmp"}, "\"sub/../keep.bmp\"" + over},
        {{"--preview", "made/../keep.bmp", "keep.bmp"}, "\"made/../keep.bmp\"" + over},
        {{"--atlas", "here/keep.bmp", "keep.bmp"}, "\"here/keep.bmp\"" + over},
        {{"Frames/00004.bmp"}, "\"Frames/00004.bmp\" would be written over by a frame of \"Frames/00004.bmp\""},
        {{"-o", "dd", "dd/00000.bmp"}, "\"dd/00000.bmp\" would be written over by a frame of \"dd/00000.bmp\""},
        {{"--atlas", "Frames/00000.bmp", "keep.bmp"},
         "\"Frames/00000.bmp\" would be written over by a frame of \"keep.bmp\""},
        {{"--preview", "here/Frames/00001.bmp", "keep.bmp"},
         "\"here/Frames/00001.bmp\" would be written over by a frame of \"keep.bmp\""},
        {{"--atlas", "Frames/00002.png", "art.png"},
         "\"Frames/00002.png\" would be written over by a frame of \"art.png\""},
        {{"--atlas", "x.png", "--preview", "here/x.png", "keep.bmp"},
         "\"keep.bmp\" and \"keep.bmp\" would both write \"here/x.png\""},
        {{"--atlas", "{name}/x.json", "..bmp"}, "\"..bmp\" has no file name to put for {name}"},
    };
    for (const Case& c : cases) {
        const ProgramResult r = RunZazoveVur(c.args, "", In(dir.path));
        EXPECT_EQ(r.status, 2) << c.firstLine;
        EXPECT_EQ(r.err, "ZazoveVur: " + c.firstLine + "\n" + kUsageEnd);
        // Comparing the bytes, not just the presence, shows that the sheets were not truncated or
        // replaced before the refusal.
        for (const char* name : {"/keep.bmp", "/Frames/00004.bmp", "/dd/00000.bmp", "/..bmp"})
            EXPECT_EQ(ReadFileBytes(dir.path + name), sheet) << c.firstLine << ": " << name;
        // The folder holds the one file put there, 00004.bmp. The default-constructed iterator is
        // the end of any directory listing, so the distance is the number of entries.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path + "/Frames"),
                                std::filesystem::directory_iterator()),
                  1)
            << c.firstLine;
        // The path that goes through made must be worked out without creating the folder.
        EXPECT_FALSE(Exists(dir.path + "/made")) << c.firstLine;
        EXPECT_FALSE(Exists(dir.path + "/x.png")) << c.firstLine;
    }
    // What is no frame of the run stays allowed: a PNG name beside BMP frames.
    const ProgramResult r = RunZazoveVur({"-q", "--atlas", "Frames/00000.png", "keep.bmp"}, "", In(dir.path));
    // The folder still holds 00004.bmp, which has the form of a frame above the last one written
    // and may be mentioned on stderr, so the status alone is checked.
    EXPECT_EQ(r.status, 0) << r.err;
}

// A control byte in a name would drive the terminal: the frames folder, the
// atlas and the preview are shown with '?' for each, in the transcript and
// on standard error, and the files keep their real names.
TEST(CommandLineRun, ControlBytesInEveryPrintedNameAreShownAsQuestionMarks) {
    WorkDir dir;
    WriteFileBytes(dir.path + "/walk.bmp", EncodeBmp(ThreeSprites()));
    // A hexadecimal escape in C++ takes in as many hexadecimal digits as follow it. The characters
    // after these, such as '[', ']' and '.', are none, so each escape ends where it should. Keep
    // that in mind when changing the names.
    const std::string folder = "out\x1b[2J", atlas = "a\x1b]0;x\x07.json", preview = "p\x1b[31m.png";
    const ProgramResult r =
        RunZazoveVur({"-o", folder, "--atlas", atlas, "--preview", preview, "walk.bmp"}, "", In(dir.path));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    // Only the control byte itself is replaced, and the printable rest of the sequence stays: ESC
    // [2J shows as ?[2J, and the bell byte before .json becomes a '?' of its own.
    for (const char* line : {" -> Creating bitmap frames in the \"out?[2J\" folder:\n",
                             " -> Writing the atlas \"a?]0;x?.json\"...   Complete\n",
                             " -> Writing the preview \"p?[31m.png\"...   Complete\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    // The replacement is for display alone, so the files are looked up under the names with the
    // raw bytes.
    EXPECT_TRUE(Exists(dir.path + "/" + folder + "/" + FrameName(2)));
    EXPECT_TRUE(Exists(dir.path + "/" + atlas));
    EXPECT_TRUE(Exists(dir.path + "/" + preview));

    // Failures name them the same way; so does a usage error quoting a value.
    WriteFileBytes(dir.path + "/stop\x1b[2J", "a file where the folder would be");
    // A regular file stands where the frames folder should be, so the first frame cannot be
    // written. That is a failure of the run, with status 1, unlike the refused option value below,
    // which ends with 2.
    const ProgramResult failed = RunZazoveVur({"-q", "-o", "stop\x1b[2J", "walk.bmp"}, "", In(dir.path));
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("ZazoveVur: stop?[2J/00000.bmp: could not write the frame"), std::string::npos)
        << failed.err;
    const ProgramResult usage = RunZazoveVur({"--margin", "\x1b[2J", "walk.bmp"}, "", In(dir.path));
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err.find('\x1b'), std::string::npos) << usage.err;
    EXPECT_EQ(failed.err.find('\x1b'), std::string::npos) << failed.err;
}

// --clean, once every frame is written, removes the regular files of the
// frame form numbered above the last one: not other files, links, folders
// or frames of another format. After a failed frame, or without it, they
// are only told of.
TEST(CommandLineRun, CleanRemovesOnlyTheEarlierFramesAboveTheLastOneWritten) {
    WorkDir dir;
    WriteFileBytes(dir.path + "/walk.bmp", EncodeBmp(ThreeSprites()));
    const std::string out = dir.path + "/out";
    std::filesystem::create_directory(out);
    // Ten earlier frames, 00000.bmp to 00009.bmp. The run writes three, which replaces the first
    // three and leaves seven above the last one.
    for (int frame = 0; frame < 10; ++frame) WriteFileBytes(out + "/" + FrameName(frame), "earlier");
    // None of these may be removed: 00012.png has another format, 0005.bmp has four digits where a
    // frame has at least five, notes.txt is no frame, and the last two have a frame's name but are
    // a link and a folder.
    const std::vector<std::string> kept = {"00012.png", "0005.bmp", "notes.txt", "00011.bmp", "00013.bmp"};
    // 123456.bmp is the one name here that is missing from kept. Its six digits are a valid frame
    // number past 99999, so it has to go.
    for (const char* name : {"123456.bmp", "00012.png", "0005.bmp", "notes.txt"}) {
        WriteFileBytes(out + "/" + name, "earlier");
    }
    WriteFileBytes(dir.path + "/keep.bmp", "a link's target");
    // A link's target is resolved from the folder the link is in, so this one leads to keep.bmp
    // beside out.
    std::filesystem::create_symlink("../keep.bmp", out + "/00011.bmp");
    std::filesystem::create_directory(out + "/00013.bmp");
    // Lists the folder afresh at each call, as a set, because a directory listing comes in no
    // fixed order.
    auto names = [&out] {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(out)) found.insert(entry.path().filename());
        return found;
    };

    const ProgramResult cleaned = RunZazoveVur({"--clean", "-o", "out", "walk.bmp"}, "", In(dir.path));
    EXPECT_EQ(cleaned.status, 0) << cleaned.err;
    EXPECT_EQ(cleaned.err, "");
    // Seven frames, 00003.bmp to 00009.bmp, and 123456.bmp make 8. The range in the message runs
    // by number, with the six-digit name last.
    const std::string tail = " -> Removed 8 frames from an earlier run (00003.bmp to 123456.bmp)\n -> Complete\n";
    // Must come before the subtraction below, which would wrap around to a huge position if the
    // output were shorter than the tail.
    ASSERT_GE(cleaned.out.size(), tail.size());
    EXPECT_EQ(cleaned.out.substr(cleaned.out.size() - tail.size()), tail) << cleaned.out;
    std::set<std::string> left(kept.begin(), kept.end());
    left.insert({FrameName(0), FrameName(1), FrameName(2)});
    EXPECT_EQ(names(), left);
    // Shows that the link was neither followed nor its target written or removed.
    EXPECT_EQ(ReadFileBytes(dir.path + "/keep.bmp"), "a link's target");

    const ProgramResult again = RunZazoveVur({"--clean", "-o", "out", "walk.bmp"}, "", In(dir.path));
    EXPECT_EQ(again.status, 0) << again.err;
    // The link, the folder and the other files are still there, and none of them counts as an
    // earlier frame.
    EXPECT_NE(again.out.find(" -> The folder held no frames from an earlier run\n -> Complete\n"), std::string::npos)
        << again.out;

    struct Case {
        std::vector<std::string> args;
        bool failedFrame;
        std::string err;
    };
    // The order matters, since both cases work in the same folder. The second puts a folder in the
    // place of frame 1 and nothing takes it away, so a case added after it would fail on that
    // frame too.
    const Case cases[] = {
        {{"-o", "out", "walk.bmp"}, false, "ZazoveVur: out also holds 1 frame from an earlier run (00005.bmp)\n"},
        {{"--clean", "-o", "out", "walk.bmp"},
         true,
         "ZazoveVur: out/00001.bmp: could not write the frame (a folder stands in its place)\n"
         "ZazoveVur: 1 of 3 frames could not be written\n"
         "ZazoveVur: out also holds 1 frame from an earlier run (00005.bmp)\n"},
    };
    for (const Case& c : cases) {
        // Written again for each case, so that there is exactly one earlier frame above 00002.bmp
        // to report.
        WriteFileBytes(out + "/00005.bmp", "earlier");
        if (c.failedFrame) {
            // The earlier run left a regular file here, and a folder cannot be made until it is
            // gone.
            std::filesystem::remove(out + "/00001.bmp");
            std::filesystem::create_directory(out + "/00001.bmp");
        }
        const ProgramResult r = RunZazoveVur(c.args, "", In(dir.path));
        // Leftover frames alone do not change the status; the failed frame does.
        EXPECT_EQ(r.status, c.failedFrame ? 1 : 0);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out.find("from an earlier run"), std::string::npos) << r.out;
        // In the second case --clean was given and still must not remove anything, because one
        // frame of the new run is missing.
        EXPECT_EQ(ReadFileBytes(out + "/00005.bmp"), "earlier");
    }
}

// The command line says what a sheet that is no file is; the run with
// prompts keeps the BMP reader's line for it (malformed_sheet_test.cpp).
TEST(CommandLineRun, SheetThatIsNoFileIsNamedForWhatItIs) {
    WorkDir dir;
    std::filesystem::create_directory(dir.path + "/art");
    // The folder is tried with and without a trailing slash, and the messages must repeat the name
    // as it was typed. /dev/null exists and can be opened, but it is a device and not a regular
    // file.
    const struct {
        const char* sheet;
        std::string refusal;
    } cases[] = {
        {"art", "the sprite sheet is a folder, not a file"},
        {"art/", "the sprite sheet is a folder, not a file"},
        {"/dev/null", "the sprite sheet is not a regular file"},
    };
    for (const auto& c : cases) {
        const ProgramResult r = RunZazoveVur({c.sheet}, "", In(dir.path));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "ZazoveVur: " + std::string(c.sheet) + ": " + c.refusal + "\n");
        // The whole transcript is compared, so it must stop at the error, with no line about a
        // frames folder that was never made.
        EXPECT_EQ(r.out, "Zuvavo Raw V:1.5 - by Dorovuzav\n\n Bitmap:  \"" + std::string(c.sheet) +
                             "\"\n Error: " + c.refusal + "\n");
        EXPECT_FALSE(Exists(dir.path + "/Frames"));
    }
}

// Reads the atlas back with Python's json module and prints one line per frame. The expected text
// is built from kBoxes and the offsets in each case.
TEST(CommandLineRun, AtlasRectanglesAreTheBoxesAndOffsetsPlaceThemInPaddedFrames) {
    WorkDir dir;
    // A name that JSON must escape: a quote, a backslash, a control
    // character, a non-ASCII letter, and a byte that is not UTF-8.
    const std::string sheetName = "w\"a\\l\x01k\xc3\xa9\xff.bmp";
    WriteFileBytes(dir.path + "/" + sheetName, EncodeBmp(ThreeSprites()));
    // Python's parser refuses a raw control character inside a string, so loading the file already
    // tests the escaping. The image name is printed as hexadecimal, which keeps its odd characters
    // out of the comparison of printed lines.
    const std::string read =
        "import json, sys\n"
        "atlas = json.load(open(sys.argv[1], encoding='utf-8'))\n"
        "m = atlas['meta']\n"
        "print(m['image'].encode('utf-8').hex(), m['size']['w'], m['size']['h'], m['format'], m['scale'])\n"
        "for name, f in atlas['frames'].items():\n"
        "    r, s, o = f['frame'], f['spriteSourceSize'], f['sourceSize']\n"
        "    print(name, r['x'], r['y'], r['w'], r['h'], f['rotated'], f['trimmed'], s['x'], s['y'], s['w'], s['h'],"
        " o['w'], o['h'])\n";
    auto hex = [](const std::string& bytes) {
        std::string out;
        // The loop variable is unsigned because a plain char may be negative above 0x7F and would
        // then index before the digits.
        for (unsigned char c : bytes) out += "0123456789abcdef"[c >> 4], out += "0123456789abcdef"[c & 15];
        return out;
    };
    // The byte ff is replaced by ef bf bd, which is U+FFFD in UTF-8. The 18 and 12 are the size of
    // the sheet, not of the frames.
    const std::string meta = hex("w\"a\\l\x01k\xc3\xa9\xef\xbf\xbd.bmp") + " 18 12 RGBA8888 1\n";

    struct Case {
        std::vector<std::string> args;
        // Per box: offset in its frame and the frame's size.
        std::vector<std::vector<int>> placed;
    };
    // With --same-size the frame takes the largest width and the largest height, even from
    // different boxes: 5 from the second and 5 from the third. By default the sprite stands at the
    // bottom centre, so the 3 x 4 box gets x = (5 - 3) / 2 = 1 and y = 5 - 4 = 1. Centred, an odd
    // remainder rounds down: the 5 x 2 box gets y = (5 - 2) / 2 = 1, and the margin of 1 makes it
    // 2.
    const Case cases[] = {
        {{}, {{0, 0, 3, 4}, {0, 0, 5, 2}, {0, 0, 3, 5}}},
        {{"--margin", "2"}, {{2, 2, 7, 8}, {2, 2, 9, 6}, {2, 2, 7, 9}}},
        {{"--same-size"}, {{1, 1, 5, 5}, {0, 3, 5, 5}, {1, 0, 5, 5}}},
        {{"--same-size", "--anchor", "center", "--margin", "1"}, {{2, 1, 7, 7}, {1, 2, 7, 7}, {2, 1, 7, 7}}},
        {{"--same-size", "--anchor", "top-left"}, {{0, 0, 5, 5}, {0, 0, 5, 5}, {0, 0, 5, 5}}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--no-frames", "--atlas", "atlas.json", sheetName});
        const ProgramResult r = RunZazoveVur(args, "", In(dir.path));
        ASSERT_EQ(r.status, 0) << r.err;
        // On stderr the control byte becomes '?', while the byte that is not UTF-8 is printed
        // unchanged. The replacement by U+FFFD belongs to the atlas.
        EXPECT_EQ(r.err,
                  "ZazoveVur: w\"a\\l?k\xc3\xa9\xff.bmp: the sheet's name is not UTF-8: the atlas shows U+FFFD in "
                  "place of what is not\n");
        std::string expected = meta;
        for (size_t k = 0; k < kBoxes.size(); ++k) {
            const Box& b = kBoxes[k];
            const std::vector<int>& p = c.placed[k];
            // A frame counts as trimmed when its size differs from the box. Without options the
            // two agree, and in all the other cases here every frame is larger.
            const bool trimmed = p[2] != b.w() || p[3] != b.h();
            std::ostringstream line;
            // The fields follow the order in which the script prints them: the box on the sheet,
            // rotated, trimmed, the sprite's place inside the frame, and the size of the frame.
            // True and False are spelt as Python prints them.
            line << FrameName(k) << ' ' << b.x0 << ' ' << b.y0 << ' ' << b.w() << ' ' << b.h() << " False "
                 << (trimmed ? "True " : "False ") << p[0] << ' ' << p[1] << ' ' << b.w() << ' ' << b.h() << ' ' << p[2]
                 << ' ' << p[3] << '\n';
            expected += line.str();
        }
        EXPECT_EQ(RunPython(read, {dir.path + "/atlas.json"}), expected) << (c.args.empty() ? "" : c.args[0]);
        // With --no-frames the atlas still names frames by their file names, yet no folder may be
        // made.
        EXPECT_FALSE(Exists(dir.path + "/Frames"));
    }
}

// The extension picks the format; one that no format claims, as scripts
// written before there was a choice use, gets the JSON hash as before.
TEST(CommandLineRun, AtlasOfAnyExtensionIsTheJsonHashUnlessNamedOtherwise) {
    WorkDir dir;
    WriteFileBytes(dir.path + "/walk.bmp", EncodeBmp(ThreeSprites()));
    const ProgramResult json = RunZazoveVur({"--no-frames", "--atlas", "atlas.json", "walk.bmp"}, "", In(dir.path));
    ASSERT_EQ(json.status, 0) << json.err;
    const std::string bytes = ReadFileBytes(dir.path + "/atlas.json");
    // Checks the beginning of the reference file itself first. Otherwise the comparisons below
    // would prove only that the files are alike, not that they are the JSON hash.
    ASSERT_EQ(bytes.rfind("{\n  \"frames\": {\n    \"00000.bmp\": ", 0), 0u) << bytes;
    // The file name comes last in each entry, because atlas.back() is used below to find the file
    // that was written.
    const std::vector<std::vector<std::string>> others = {
        {"--atlas", "Walk.JSON"},
        {"--atlas", "atlas.txt"},
        {"--atlas", "atlas"},
        {"--atlas-format", "json-hash", "--atlas", "atlas.dat"},
    };
    for (const std::vector<std::string>& atlas : others) {
        std::vector<std::string> args = {"--no-frames", "walk.bmp"};
        args.insert(args.begin(), atlas.begin(), atlas.end());
        const ProgramResult r = RunZazoveVur(args, "", In(dir.path));
        EXPECT_EQ(r.status, 0) << r.err;
        // All runs read the same sheet with the same settings, so the files must be equal byte for
        // byte, whatever the atlas is called.
        EXPECT_EQ(ReadFileBytes(dir.path + "/" + atlas.back()), bytes) << atlas.back();
    }
}

// In a batch each key is the frame file's path below -o, so that atlases
// loaded together never share a key.
TEST(CommandLineRun, AtlasKeysAreTheNamesOfTheFrameFilesWritten) {
    WorkDir dir;
    const Sheet sheet = ThreeSprites();
    PngImage png;
    png.width = static_cast<uint32_t>(sheet.width);
    png.height = static_cast<uint32_t>(sheet.height);
    png.colourType = 2;
    for (const Rgb& p : sheet.pixels) png.samples.insert(png.samples.end(), {p.r, p.g, p.b});
    WriteFileBytes(dir.path + "/walk.bmp", EncodeBmp(sheet));
    WriteFileBytes(dir.path + "/jump.png", EncodePng(png));
    const ProgramResult r =
        RunZazoveVur({"-o", "out", "--atlas", "{name}.json", "walk.bmp", "jump.png"}, "", In(dir.path));
    ASSERT_EQ(r.status, 0) << r.err;
    // Compares the atlas's keys with a listing of the frames folder, both sorted since a listing
    // has no fixed order. The key for the first frame of walk.bmp must be walk/00000.bmp, and
    // jump.png must give keys ending in .png.
    const std::string compare =
        "import json, os, sys\n"
        "top = sys.argv[1]\n"
        "for name in sys.argv[2:]:\n"
        "    keys = sorted(json.load(open(os.path.join(top, name + '.json')))['frames'])\n"
        "    files = sorted(name + '/' + f for f in os.listdir(os.path.join(top, 'out', name)))\n"
        "    print(name, len(keys), keys == files)\n";
    const std::string printed = RunPython(compare, {dir.path, "walk", "jump"});
    EXPECT_EQ(printed, "walk 3 True\njump 3 True\n");
}

TEST(CommandLineRun, PaddedFramesHoldTheSpriteAtItsOffsetAndBackgroundAround) {
    WorkDir dir;
    const Sheet sheet = ThreeSprites();
    WriteFileBytes(dir.path + "/sheet.bmp", EncodeBmp(sheet));
    struct Case {
        std::vector<std::string> args;
        std::vector<std::vector<int>> placed;  // as in the atlas test
    };
    // The numbers are those the atlas test expects for the same options, so what the atlas says
    // and what the frame files hold are tied to one another.
    const Case cases[] = {
        {{"--margin", "2"}, {{2, 2, 7, 8}, {2, 2, 9, 6}, {2, 2, 7, 9}}},
        {{"--same-size"}, {{1, 1, 5, 5}, {0, 3, 5, 5}, {1, 0, 5, 5}}},
        {{"--same-size", "--anchor", "center", "--margin", "1"}, {{2, 1, 7, 7}, {1, 2, 7, 7}, {2, 1, 7, 7}}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", "out", "sheet.bmp"});
        const ProgramResult r = RunZazoveVur(args, "", In(dir.path));
        ASSERT_EQ(r.status, 0) << r.err;
        for (size_t k = 0; k < kBoxes.size(); ++k) {
            const Box& b = kBoxes[k];
            const std::vector<int>& p = c.placed[k];
            const Picture frame = ReadPicture(dir.path + "/out/" + FrameName(k));
            ASSERT_EQ(frame.width, p[2]);
            ASSERT_EQ(frame.height, p[3]);
            for (int32_t y = 0; y < frame.height; ++y) {
                for (int32_t x = 0; x < frame.width; ++x) {
                    // Turns a frame pixel back into a sheet pixel by taking off the offset and
                    // adding the box's corner. With a margin of 2, pixel (2, 2) of frame 0 is (1,
                    // 0) on the sheet.
                    const int32_t sx = x - p[0] + b.x0, sy = y - p[1] + b.y0;
                    const bool inBox = sx >= b.x0 && sx <= b.x1 && sy >= b.y0 && sy <= b.y1;
                    // The sheet is read only when the point lies in the box. In the padding the
                    // point may be off the sheet: pixel (0, 0) of frame 0 with a margin of 2 maps
                    // to (-1, -2).
                    ASSERT_EQ(frame.at(x, y), Rgba(inBox ? sheet.at(sx, sy) : kWhite))
                        << c.args[0] << " frame " << k << " at " << x << "," << y;
                }
            }
        }
    }
}

// A frame padded past the pixel budget is refused before it is encoded, in
// every format alike, and at once: not after minutes of encoding.
TEST(CommandLineRun, FramesPastThePixelBudgetAreRefusedAtOnceInEveryFormat) {
    WorkDir dir;
    Sheet sheet(6, 4, kWhite);
    // A 2 x 2 sprite with a margin of 65535 on each side gives 2 + 2 * 65535 = 131072 pixels a
    // side. The area is 2 to the power 34, 64 times the budget, and would be 0 if it were computed
    // in 32 bits.
    sheet.Fill(1, 1, 2, 2, {0, 0, 255});
    WriteFileBytes(dir.path + "/walk.bmp", EncodeBmp(sheet));
    PngImage png;
    png.width = 6;
    png.height = 4;
    png.colourType = 2;
    for (const Rgb& p : sheet.pixels) png.samples.insert(png.samples.end(), {p.r, p.g, p.b});
    WriteFileBytes(dir.path + "/walk.png", EncodePng(png));
    const std::string budget = " pixels pass the budget of 268435456 pixels; --max-pixels raises it)\n";
    // The element type is spelt out as std::string so that the additions below join text; the list
    // itself holds plain character pointers.
    for (const std::string extension : {".bmp", ".png"}) {
        ProgramOptions options = In(dir.path);
        // The limit is part of the test: a program that encoded the frame before refusing it
        // should run out of time here.
        options.timeoutSeconds = 10;
        const ProgramResult r = RunZazoveVur({"-q", "--margin", "65535", "walk" + extension}, "", options);
        EXPECT_EQ(r.status, 1) << extension;
        EXPECT_EQ(r.err, "ZazoveVur: ./Frames/00000" + extension + ": could not write the frame (its 131072 x 131072" +
                             budget + "ZazoveVur: 1 of 1 frame could not be written\n")
            << extension;
        // The refusal must not leave a partial file under the frame's name.
        EXPECT_FALSE(Exists(dir.path + "/Frames/00000" + extension)) << extension;
    }
}

TEST(CommandLineRun, PreviewOutlinesTheBoxesAndLeavesEveryOtherSpritePixel) {
    WorkDir dir;
    Sheet magenta = ThreeSprites();
    // The pixel (2, 1) is in the interior of the first box, so it is not covered by the outline
    // and has to come through in its own colour.
    magenta.at(2, 1) = {255, 0, 255};  // the first outline colour is taken
    struct Case {
        Sheet sheet;
        uint32_t outline;
    };
    // The outline is magenta, 0xFF00FFFF, as long as the sheet does not use it, and green,
    // 0x00FF00FF, when it does.
    const Case cases[] = {{ThreeSprites(), 0xFF00FFFF}, {magenta, 0x00FF00FF}};
    for (const Case& c : cases) {
        WriteFileBytes(dir.path + "/sheet.bmp", EncodeBmp(c.sheet));
        const ProgramResult r = RunZazoveVur({"--no-frames", "--preview", "p.png", "sheet.bmp"}, "", In(dir.path));
        ASSERT_EQ(r.status, 0) << r.err;
        const Picture preview = ReadPicture(dir.path + "/p.png");
        ASSERT_EQ(preview.width, c.sheet.width);
        ASSERT_EQ(preview.height, c.sheet.height);
        int numberPixels = 0;
        for (int32_t y = 0; y < preview.height; ++y) {
            for (int32_t x = 0; x < preview.width; ++x) {
                const bool border = OnABoxsEdge(x, y);
                const uint32_t sheetPixel = Rgba(c.sheet.at(x, y));
                // The order of the branches sets the priority: outline first, then sprite pixels,
                // which must be unchanged, and last the background, where the one change allowed
                // is a digit in the outline's colour.
                if (border) {
                    ASSERT_EQ(preview.at(x, y), c.outline) << x << "," << y;
                } else if (sheetPixel != Rgba(kWhite)) {
                    ASSERT_EQ(preview.at(x, y), sheetPixel) << x << "," << y;
                } else if (preview.at(x, y) != sheetPixel) {
                    ASSERT_EQ(preview.at(x, y), c.outline) << x << "," << y;
                    ++numberPixels;
                }
            }
        }
        // The numbers "0" (12 pixels) and "1" (8) below their boxes, "2" (11)
        // above its box, all on background.
        EXPECT_EQ(numberPixels, 12 + 8 + 11);
    }
}

// A preview named .bmp (any case) is a 24-bit BMP of the picture that a
// preview named .png holds: the same colours pixel for pixel, a transparent
// pixel showing the colour it hides, with or without the mask, from a BMP
// sheet and from a PNG sheet with alpha. With several sheets each preview
// follows the pattern's extension.
TEST(CommandLineRun, PreviewIsABmpOrAPngByItsExtension) {
    WorkDir dir;
    WriteFileBytes(dir.path + "/opaque.bmp", EncodeBmp(ThreeSprites()));
    PngImage png;  // ThreeSprites on a transparent background, hiding a colour per pixel, and a half-alpha pixel
    const Sheet sheet = ThreeSprites();
    png.width = static_cast<uint32_t>(sheet.width);
    png.height = static_cast<uint32_t>(sheet.height);
    for (int32_t y = 0; y < sheet.height; ++y) {
        for (int32_t x = 0; x < sheet.width; ++x) {
            const Rgb p = sheet.at(x, y);
            // White marks the background, since no sprite pixel has that colour.
            const bool clear = p == kWhite;
            const uint16_t alpha = clear ? 0 : (x == 9 && y == 3 ? 128 : 255);
            // The hidden colours differ from pixel to pixel, so a preview that put one flat colour
            // behind transparent pixels would fail. The largest values, 17 * 13 = 221 and 11 * 21
            // = 231, still fit in 8 bits.
            const auto red = static_cast<uint16_t>(clear ? x * 13 : p.r);
            const auto green = static_cast<uint16_t>(clear ? y * 21 : p.g);
            png.samples.insert(png.samples.end(), {red, green, p.b, alpha});
        }
    }
    WriteFileBytes(dir.path + "/alpha.png", EncodePng(png));
    struct Case {
        const char* sheet;
        std::vector<std::string> more;
    };
    const Case cases[] = {
        {"opaque.bmp", {}}, {"opaque.bmp", {"--preview-mask"}}, {"alpha.png", {}}, {"alpha.png", {"--preview-mask"}}};
    for (const Case& c : cases) {
        std::vector<Picture> pictures;
        // The PNG must come first, because pictures[0] is the one that the two BMP files are
        // compared with.
        for (const char* name : {"p.png", "p.bmp", "P.BMP"}) {
            std::vector<std::string> args = {"-q", "--no-frames", "--preview", name};
            args.insert(args.end(), c.more.begin(), c.more.end());
            args.push_back(c.sheet);
            const ProgramResult r = RunZazoveVur(args, "", In(dir.path));
            ASSERT_EQ(r.status, 0) << r.err;
            const std::string bytes = ReadFileBytes(dir.path + "/" + name);
            // The third character of the name tells the formats apart: 'p' in p.png, 'b' or 'B' in
            // the other two.
            if (name[2] != 'p') {
                ASSERT_EQ(bytes.substr(0, 2), "BM") << name;
                // Byte 28 of a BMP file is the low byte of its bits-per-pixel field.
                EXPECT_EQ(bytes[28], 24) << name;  // bits a pixel
            } else {
                ASSERT_EQ(bytes.substr(1, 3), "PNG") << name;
            }
            pictures.push_back(ReadPicture(dir.path + "/" + name));
        }
        for (size_t k = 1; k < pictures.size(); ++k) {
            ASSERT_EQ(pictures[k].width, sheet.width) << c.sheet;
            ASSERT_EQ(pictures[k].height, sheet.height) << c.sheet;
            for (size_t i = 0; i < pictures[0].pixels.size(); ++i) {
                // A 24-bit BMP has no alpha and reads back opaque, so the PNG's alpha is set to
                // 255 before comparing. The colour bits must be equal even where the PNG is fully
                // transparent.
                ASSERT_EQ(pictures[k].pixels[i], pictures[0].pixels[i] | 0xFF) << c.sheet << " pixel " << i;
            }
        }
    }
    std::filesystem::create_directory(dir.path + "/a");
    WriteFileBytes(dir.path + "/a/walk.bmp", EncodeBmp(ThreeSprites()));
    // The extension is in mixed case and comes from the pattern, so both files must be named and
    // encoded by it.
    const ProgramResult r =
        RunZazoveVur({"-q", "--no-frames", "--preview", "{name}.Bmp", "a/walk.bmp", "opaque.bmp"}, "", In(dir.path));
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"walk.Bmp", "opaque.Bmp"})
        EXPECT_EQ(ReadFileBytes(dir.path + "/" + name).substr(0, 2), "BM");
}

TEST(CommandLineRun, AtlasAndPreviewAreWrittenWholeOrNotAtAll) {
    const std::string atlasFails = "ZazoveVur: hero.json: could not write the atlas (a folder stands in its place)\n";
    // One situation in the output folder: place sets it up before the run and check looks at it
    // afterwards. Both are plain function pointers, so the lambdas below cannot capture anything
    // and get the folder as their argument.
    struct Case {
        const char* name;
        void (*place)(const std::string& dir);
        std::vector<std::string> args;
        int status;
        std::string err;
        bool (*check)(const std::string& dir);
    };
    const Case cases[] = {
        {"a folder at the atlas's path",
         [](const std::string& dir) { std::filesystem::create_directory(dir + "/hero.json"); },
         {"--atlas", "hero.json", "--preview", "p.png", "walk.bmp"},
         1,
         atlasFails,
         [](const std::string& dir) {
             // The frames and the preview are still written; nothing stays beside the folder.
             return std::filesystem::is_directory(dir + "/hero.json") && Exists(dir + "/Frames/" + FrameName(2)) &&
                    Exists(dir + "/p.png") &&
                    std::filesystem::directory_iterator(dir + "/hero.json") == std::filesystem::directory_iterator();
         }},
        {"a link at the atlas's path",
         [](const std::string& dir) {
             WriteFileBytes(dir + "/victim.txt", "keep me");
             // The link's target is victim.txt in the same folder. Writing through the link would
             // change that file, so the atlas has to take the place of the link itself.
             std::filesystem::create_symlink("victim.txt", dir + "/hero.json");
         },
         {"--no-frames", "--atlas", "hero.json", "walk.bmp"},
         0,
         "",
         [](const std::string& dir) {
             // symlink_status reports on the path without following it. A plain status call would
             // also say \"regular file\" for a link that leads to one.
             return ReadFileBytes(dir + "/victim.txt") == "keep me" &&
                    std::filesystem::is_regular_file(std::filesystem::symlink_status(dir + "/hero.json"));
         }},
        {"a temporary file of the old name beside it, and folders not yet made",
         [](const std::string& dir) { WriteFileBytes(dir + "/hero.json.tmp", "from a killed run"); },
         {"--no-frames", "--atlas", "hero.json", "--preview", "look/at/{name}.png", "walk.bmp"},
         0,
         "",
         [](const std::string& dir) { return Exists(dir + "/hero.json") && Exists(dir + "/look/at/walk.png"); }},
        {"temporary files that a killed run left beside the atlas and the preview go, look-alikes stay",
         [](const std::string& dir) {
             std::filesystem::create_directory(dir + "/look");
             // Both names have the form that is cleared away: a dot, the output's file name, .tmp-
             // and six characters. The second sits in the preview's folder, not the atlas's.
             for (const char* name : {"/.hero.json.tmp-Ab3dE9", "/look/.walk.png.tmp-zzzzzz"})
                 WriteFileBytes(dir + name, "left by a killed run");
             // Each name misses the form in one point: another output's name, four characters at
             // the end instead of six, and no dot in front.
             for (const char* name :
                  {"/look/.other.png.tmp-Ab3dE9", "/look/.walk.png.tmp-Ab3d", "/look/walk.png.tmp-Ab3dE9"})
                 WriteFileBytes(dir + name, "someone's file");
         },
         {"--no-frames", "--atlas", "hero.json", "--preview", "look/{name}.png", "walk.bmp"},
         0,
         "",
         [](const std::string& dir) {
             std::set<std::string> names;
             for (const auto& entry : std::filesystem::directory_iterator(dir + "/look"))
                 names.insert(entry.path().filename().string());
             // The complete listing is compared, so it shows at once that .walk.png.tmp-zzzzzz is
             // gone, that the three look-alikes remain and that nothing new was left beside the
             // preview.
             return names == std::set<std::string>{".other.png.tmp-Ab3dE9", ".walk.png.tmp-Ab3d", "walk.png.tmp-Ab3dE9",
                                                   "walk.png"};
         }},
    };
    for (const Case& c : cases) {
        // A new folder for every case, since each one puts something different at the same paths.
        WorkDir dir;
        WriteFileBytes(dir.path + "/walk.bmp", EncodeBmp(ThreeSprites()));
        c.place(dir.path);
        const ProgramResult r = RunZazoveVur(c.args, "", In(dir.path));
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_TRUE(c.check(dir.path)) << c.name;
        // Only what the case put there and what the run wrote.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
            // A name that begins with a dot in the top folder would be a temporary file left by
            // this run, or the earlier one beside the atlas that should have been removed.
            // Subfolders are not searched, so the case with look checks its own.
            EXPECT_EQ(entry.path().filename().string().rfind('.', 0), std::string::npos)
                << c.name << ": " << entry.path();
        }
    }
}

TEST(CommandLineRun, PreviewOfATransparentSheetKeepsEveryPixelsAlphaAndHiddenColour) {
    // The three sprites on a transparent background, which hides white but
    // black at (0, 11) and (9, 9); a sprite pixel half transparent.
    const Sheet rgb = ThreeSprites();
    PngImage png;
    png.width = static_cast<uint32_t>(rgb.width);
    png.height = static_cast<uint32_t>(rgb.height);
    for (int32_t y = 0; y < rgb.height; ++y) {
        for (int32_t x = 0; x < rgb.width; ++x) {
            const Rgb& p = rgb.at(x, y);
            const bool clear = p == kWhite;
            // Two transparent pixels hide black instead of white, so a preview that filled all
            // transparent pixels with a single colour would differ from the sheet at one of the
            // two colours.
            const bool black = (x == 0 && y == 11) || (x == 9 && y == 9);
            // The pixel (16, 8) lies in the interior of the third box, where no outline covers it,
            // so its alpha of 100 must be found unchanged in the preview.
            const uint16_t alpha = clear ? 0 : x == 16 && y == 8 ? 100 : 255;
            if (black) {
                png.samples.insert(png.samples.end(), {0, 0, 0, alpha});
            } else {
                png.samples.insert(png.samples.end(), {p.r, p.g, p.b, alpha});
            }
        }
    }
    WorkDir dir;
    WriteFileBytes(dir.path + "/sheet.png", EncodePng(png));
    const ProgramResult r = RunZazoveVur({"--no-frames", "--preview", "p.png", "sheet.png"}, "", In(dir.path));
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture preview = ReadPicture(dir.path + "/p.png");
    // The sheet is read back by the same reader as the preview, so alpha and hidden colours are
    // compared in one form.
    const Picture sheet = ReadPicture(dir.path + "/sheet.png");
    ASSERT_EQ(preview.width, sheet.width);
    ASSERT_EQ(preview.height, sheet.height);
    int numberPixels = 0;
    for (int32_t y = 0; y < preview.height; ++y) {
        for (int32_t x = 0; x < preview.width; ++x) {
            const bool border = OnABoxsEdge(x, y);
            if (border) {
                ASSERT_EQ(preview.at(x, y), 0xFF00FFFFu) << x << "," << y;
            } else if (preview.at(x, y) != sheet.at(x, y)) {
                // A number may be drawn only where the sheet's alpha is 0. A sprite pixel that
                // changed, even just in its alpha, fails here.
                ASSERT_EQ(sheet.at(x, y) & 0xFF, 0u) << "only a transparent pixel takes a number, " << x << "," << y;
                ASSERT_EQ(preview.at(x, y), 0xFF00FFFFu) << x << "," << y;
                ++numberPixels;
            }
        }
    }
    EXPECT_EQ(numberPixels, 12 + 8 + 11);  // as on the opaque sheet
}
