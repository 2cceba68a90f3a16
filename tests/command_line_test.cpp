// Parsing the command line and planning where each sheet's outputs go.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/output_plan.h"
#include "output/atlas_writer.h"

namespace {

// Checks how a list of command-line words becomes options or an error, and how those options
// become one job of outputs for each sheet. Parse builds an argv as main would receive it; the
// program name goes in before the pointers are taken, since a later insertion could move the
// strings and leave the pointers dangling. The parsing tests read the options or compare the
// error's full text. The planning tests pass the options on to PlanSheets, which returns an empty
// string on success and fills the jobs. The atlas path test needs neither step and calls
// PathFromFileFolder directly.
ParsedCommandLine Parse(std::vector<std::string> words) {
    words.insert(words.begin(), "ZazoveVur");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    // The null pointer ends argv as it does for main, but argc is taken from words and so does not
    // count it.
    argv.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(words.size()), argv.data());
}

}  // namespace

TEST(CommandLine, TakesEveryOptionInAnyOrderWithTheSheets) {
    // Mixes the ways to give a value, in the next word (-d 1A) or after an equals sign
    // (--output=out), with sheets in between. The "--" ends the options, so "-c.bmp" after it is a
    // sheet in spite of its dash.
    const ParsedCommandLine p =
        Parse({"a.bmp",          "-d",          "1A",          "--output=out", "--margin",   "3",
               "b.bmp",          "--same-size", "--anchor",    "top-left",     "--atlas",    "{name}.json",
               "--atlas-format", "json-hash",   "--no-frames", "--preview",    "{name}.png", "-q",
               "--max-pixels",   "1000",        "--sync",      "--",           "-c.bmp"});
    // An ASSERT, so that a refused command line stops the test here instead of adding a failure
    // for each option below.
    ASSERT_EQ(p.error, "");
    const CommandLine& o = p.options;
    // The distance is read as hexadecimal without any prefix: 1A is 26. The margin and the pixel
    // limit below are decimal.
    EXPECT_EQ(o.distance, 0x1A);
    EXPECT_EQ(o.output, "out");
    EXPECT_EQ(o.region.margin, 3);
    EXPECT_TRUE(o.region.sameSize);
    EXPECT_EQ(o.region.anchor, Anchor::TopLeft);
    ASSERT_EQ(o.atlases.size(), 1u);
    EXPECT_EQ(o.atlases[0].file, "{name}.json");
    EXPECT_EQ(o.atlases[0].format, "json-hash");
    EXPECT_EQ(o.preview, "{name}.png");
    EXPECT_TRUE(o.noFrames);
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.maxPixels, 1000);
    EXPECT_TRUE(o.sync);
    // Sheets keep the order in which they were typed, whatever options stand between them.
    EXPECT_EQ(o.sheets, (std::vector<std::string>{"a.bmp", "b.bmp", "-c.bmp"}));

    // The distance takes the dialog's parse: the last eight digits, all 32 bits.
    EXPECT_EQ(Parse({"-d", "123456789", "a.bmp"}).options.distance, 0x23456789);
    // The value may follow the short option's letter without a space. FFFFFFFF sets all 32 bits,
    // which a signed 32-bit distance holds as -1.
    EXPECT_EQ(Parse({"-dFFFFFFFF", "a.bmp"}).options.distance, -1);
    EXPECT_EQ(Parse({"a.bmp"}).options.distance, 1);
    // The default limit is 268435456 pixels, half of what --max-pixels can be raised to. The
    // product is written in int64_t, the wider type, so it does not depend on the width of int.
    EXPECT_EQ(Parse({"a.bmp"}).options.maxPixels, int64_t{16384} * 16384);
    EXPECT_FALSE(Parse({"a.bmp"}).options.sync);
    // The largest value taken; the usage error cases refuse 536870912, the next one up.
    EXPECT_EQ(Parse({"--max-pixels=536870911", "a.bmp"}).options.maxPixels, 536870911);
    // --jobs: 0 stands for the cores until the run asks the system.
    EXPECT_EQ(Parse({"a.bmp"}).options.jobs, 0);
    // 1 and 256 are both ends of the range that can be typed. The 0 that stands for the default
    // cannot be typed: --jobs 0 is a usage error.
    EXPECT_EQ(Parse({"--jobs", "1", "a.bmp"}).options.jobs, 1);
    EXPECT_EQ(Parse({"--jobs=256", "a.bmp"}).options.jobs, 256);
    EXPECT_TRUE(Parse({"--isolate", "a.bmp"}).options.isolate);
    EXPECT_FALSE(Parse({"a.bmp"}).options.isolate);
    // Only the command line takes a leading 0x (the dialog shows its own).
    EXPECT_EQ(Parse({"-d", "0x1A", "a.bmp"}).options.distance, 0x1A);
    // The prefix may have a capital X and may be joined to the option's letter, and the digits may
    // mix their case.
    EXPECT_EQ(Parse({"-d0XfFfFfFfF", "a.bmp"}).options.distance, -1);
    // Nine digits follow the prefix, and the last eight are kept: 123456789 becomes 23456789.
    EXPECT_EQ(Parse({"--distance=0x123456789", "a.bmp"}).options.distance, 0x23456789);
    // Help is asked for here after a sheet has been given, and version below with no sheet at all.
    // Both loops look at the action alone.
    for (const char* help : {"--help", "-h"}) {
        EXPECT_EQ(Parse({"a.bmp", help}).options.action, CommandLine::Action::Help) << help;
    }
    for (const char* version : {"--version", "-V"}) {
        EXPECT_EQ(Parse({version}).options.action, CommandLine::Action::Version) << version;
    }
    // A lone "-" is a sheet, standard input, and not an option.
    EXPECT_EQ(Parse({"-q", "-", "a.bmp"}).options.sheets, (std::vector<std::string>{"-", "a.bmp"}));
}

TEST(CommandLine, UsageErrorsNameWhatWasWrong) {
    // One command line and the whole error it must give. The text is compared exactly, so
    // rewording a message in the parser means changing it here too.
    struct Case {
        std::vector<std::string> words;
        std::string error;
    };
    // The error names both spellings of the option, whichever was typed, then the value in quotes,
    // then the reason. "-d x1" therefore gives -d/--distance "x1": and the text of notHex.
    const std::string distance = "-d/--distance ";
    const std::string notHex = "The value you typed is not a hexadecimal value (use only digits from 0 to F)";
    // One prefix is taken off a distance, and only at its very start: "0x" leaves nothing and gets
    // the message for an empty value, "0x0x1" leaves an x among the digits, and in "00x1" and
    // "-0x1" the prefix does not come first. Short options can share a dash, so "-qx" passes q and
    // fails on x. "--atl" fits two names and is refused, while "--atlas" in full is taken although
    // it also begins "--atlas-format". An option that depends on another is refused when that
    // other one is missing.
    const Case cases[] = {
        {{"-x", "a.bmp"}, "unknown option -x"},
        {{"--no-frames", "-x.bmp"}, "unknown option -x"},  // a sheet named with a dash, without "--" before it
        {{"--atlas=a.json", "-qx"}, "unknown option -x"},
        {{"--bogus", "a.bmp"}, "unknown or ambiguous option --bogus"},
        {{"--a", "x", "a.bmp"}, "unknown or ambiguous option --a"},  // --anchor or --atlas
        {{"--quiet=1", "a.bmp"}, "-q/--quiet takes no value"},
        {{"--isolate=1", "a.bmp"}, "--isolate takes no value"},
        {{"--isolate", "--no-frames", "a.bmp"},
         "--isolate clears other sprites' pixels from the frames, and --no-frames writes none; give one"},
        {{"--isolate", "--grid", "8x8", "a.bmp"},
         "--isolate parts the sprites that detection finds, which --grid does not look for; give one or the other"},
        {{"a.bmp", "-d"}, "-d/--distance needs a value"},
        {{"a.bmp", "--margin"}, "--margin needs a value"},
        {{"-d", "x1", "a.bmp"}, distance + "\"x1\": " + notHex},
        {{"-d", "0x", "a.bmp"}, distance + "\"0x\": " + "Please type in a sprite seperation distance"},
        {{"-d", "0x0x1", "a.bmp"}, distance + "\"0x0x1\": " + notHex},
        {{"-d", "-0x1", "a.bmp"}, distance + "\"-0x1\": " + notHex},
        {{"-d", "00x1", "a.bmp"}, distance + "\"00x1\": " + notHex},
        {{"-d", " 1", "a.bmp"}, distance + "\" 1\": " + notHex},
        {{"-d", "", "a.bmp"}, distance + "\"\": " + "Please type in a sprite seperation distance"},
        {{"--margin", "-1", "a.bmp"}, "--margin takes a number of pixels from 0 to 65535, not \"-1\""},
        {{"--margin", "2x", "a.bmp"}, "--margin takes a number of pixels from 0 to 65535, not \"2x\""},
        {{"--margin", "65536", "a.bmp"}, "--margin takes a number of pixels from 0 to 65535, not \"65536\""},
        {{"--same-size", "--anchor", "left", "a.bmp"}, "--anchor takes center, bottom or top-left, not \"left\""},
        {{"--anchor", "center", "a.bmp"}, "--anchor places the sprite in a frame padded by --same-size; give both"},
        {{"-o", "", "a.bmp"}, "-o/--output needs a folder"},
        {{"--atlas", "a.json", "--atlas-format", "xyz", "a.bmp"},
         "--atlas-format takes json-hash, json-array, aseprite, godot, godot3, libgdx or css, not \"xyz\""},
        {{"--atlas", "a.json", "--atlas-format", "JSON-HASH", "a.bmp"},
         "--atlas-format takes json-hash, json-array, aseprite, godot, godot3, libgdx or css, not \"JSON-HASH\""},
        {{"--atlas-format", "json-hash", "a.bmp"}, "--atlas-format names the format of --atlas; give both"},
        {{"a.bmp", "--atlas-format"}, "--atlas-format needs a value"},
        {{"--atl", "x.json", "a.bmp"}, "unknown or ambiguous option --atl"},  // --atlas or --atlas-format
        {{"-q"}, "no sheet given"},
        {{"--animations", "columns", "a.bmp"}, "--animations takes rows, not \"columns\""},
        {{"--animation-names", "walk", "a.bmp"},
         "--animation-names names the animations of --animations rows; give both"},
        {{"--animations", "rows", "--animation-names", "walk,,run", "a.bmp"},
         "--animation-names takes names split by commas, such as walk,run, not \"walk,,run\""},
        {{"--animations", "rows", "--animation-names", "walk,walk", "a.bmp"},
         "--animation-names names \"walk\" twice; each animation needs its own name"},
        {{"--fps", "12", "a.bmp"}, "--fps sets the speed of --animations rows; give both"},
        {{"--animations", "rows", "--animation-names", "walk,row0", "a.bmp"},
         "--animation-names \"row0\" is the name of another band; name each band by its own"},
        {{"--animations", "rows", "--fps", "0", "a.bmp"},
         "--fps takes a number of frames a second from 1 to 1000, not \"0\""},
        {{"--pivot", "0.5", "a.bmp"},
         "--pivot takes X,Y as fractions of the frame from 0 to 1, such as 0.5,1, not \"0.5\""},
        {{"--pivot", "0.5,1.5", "a.bmp"},
         "--pivot takes X,Y as fractions of the frame from 0 to 1, such as 0.5,1, not \"0.5,1.5\""},
        {{"--frame-names", "f{x}", "a.bmp"},
         "--frame-names \"f{x}\" names {x}, which is none of {sheet} {n} {anim} {i} {row} {col}"},
        {{"--frame-names", "f{n", "a.bmp"}, "--frame-names \"f{n\" leaves a { open"},
        {{"--frame-names", "{anim}", "a.bmp"},
         "--frame-names \"{anim}\" names the animations of --animations rows by {anim} and {i}; give both"},
        {{"--frame-names", "{n}", "a.bmp", "b.bmp"},
         "--frame-names \"{n}\" needs {sheet} with several sheets, so that no two sheets' frames share a name"},
        {{"--name-files", "a.bmp"}, "--name-files names the frame files by --frame-names; give both"},
        {{"--frame-names", "{n}", "--name-files", "--clean", "a.bmp"},
         "--clean removes numbered frames, and --name-files names them otherwise; give one or the other"},
        {{"--jobs", "0", "a.bmp"}, "--jobs takes a number of threads from 1 to 256, not \"0\""},
        {{"--jobs", "257", "a.bmp"}, "--jobs takes a number of threads from 1 to 256, not \"257\""},
        {{"--jobs", "0x4", "a.bmp"}, "--jobs takes a number of threads from 1 to 256, not \"0x4\""},
        {{"--jobs", "-2", "a.bmp"}, "--jobs takes a number of threads from 1 to 256, not \"-2\""},
        {{"a.bmp", "--jobs"}, "--jobs needs a value"},
        {{"--max-pixels", "0", "a.bmp"}, "--max-pixels takes a number of pixels from 1 to 536870911, not \"0\""},
        {{"--max-pixels", "536870912", "a.bmp"},
         "--max-pixels takes a number of pixels from 1 to 536870911, not \"536870912\""},
        {{"--max-pixels", "1e6", "a.bmp"}, "--max-pixels takes a number of pixels from 1 to 536870911, not \"1e6\""},
        {{"--sync=1", "a.bmp"}, "--sync takes no value"},
        {{"--clean", "--no-frames", "--atlas", "a.json", "a.bmp"},
         "--clean removes the frames of an earlier run beside those written; not with --no-frames"},
    };
    for (const Case& c : cases) {
        // Only the first word labels a failure, because the "-q" case has no second one.
        EXPECT_EQ(Parse(c.words).error, c.error) << c.words[0];
    }
}

TEST(CommandLine, CutOptionsTakeTheirValues) {
    // The colour has eight digits here, RRGGBBAA, so it carries its own alpha. --preview-mask is
    // accepted because --preview comes with it.
    const ParsedCommandLine p =
        Parse({"--background", "#10203040", "--tolerance", "40", "--alpha-threshold", "255", "--min-size", "4",
               "--transparent", "--frame-format", "png", "--preview", "p.png", "--preview-mask", "a.bmp"});
    ASSERT_EQ(p.error, "");
    const CommandLine& o = p.options;
    // As Bitmap holds a pixel: 255 - alpha, blue, green, red.
    EXPECT_EQ(o.background.pick, BackgroundPick::Colour);
    // Traced from #10203040: red 10, green 20, blue 30, alpha 40. The alpha is stored inverted,
    // 0xFF - 0x40 = 0xBF, and the colours follow in the order blue, green, red.
    EXPECT_EQ(std::vector<int>(o.background.value, o.background.value + 4), (std::vector<int>{0xBF, 0x30, 0x20, 0x10}));
    EXPECT_EQ(o.background.tolerance, 40);
    EXPECT_EQ(o.background.alphaThreshold, 255);
    EXPECT_EQ(o.minSize, 4);
    EXPECT_TRUE(o.transparent);
    EXPECT_EQ(o.frameFormat, "png");
    EXPECT_TRUE(o.previewMask);
    // 0 is a size that can be typed, so -1 stands for no --min-size at all.
    EXPECT_EQ(Parse({"a.bmp"}).options.minSize, -1);

    // A --background text, the way of picking that it selects, and the four bytes that the rule
    // then holds.
    struct Colour {
        const char* text;
        BackgroundPick pick;
        std::vector<int> value;
    };
    // The words corner and auto name no colour and leave the four bytes at 0. Six digits mean an
    // opaque colour, whose inverted alpha is 0, so "aBcDeF" and "abcdefff" give the same bytes; a
    // leading # changes nothing. "abcdef00" ends with the same bytes as the word transparent, but
    // its pick stays Colour, so the two can still be told apart.
    const Colour colours[] = {
        {"corner", BackgroundPick::Corner, {0, 0, 0, 0}},
        {"auto", BackgroundPick::Auto, {0, 0, 0, 0}},
        {"transparent", BackgroundPick::Transparent, {0xFF, 0, 0, 0}},
        {"aBcDeF", BackgroundPick::Colour, {0, 0xEF, 0xCD, 0xAB}},
        {"#ABCDEF", BackgroundPick::Colour, {0, 0xEF, 0xCD, 0xAB}},
        {"abcdefff", BackgroundPick::Colour, {0, 0xEF, 0xCD, 0xAB}},
        // Alpha 0 is every fully transparent pixel, whatever colour it hid.
        {"abcdef00", BackgroundPick::Colour, {0xFF, 0, 0, 0}},
    };
    for (const Colour& c : colours) {
        // Copied out of the parse result, which is a temporary that ends with this statement.
        const BackgroundRule rule = Parse({"--background", c.text, "a.bmp"}).options.background;
        EXPECT_EQ(rule.pick, c.pick) << c.text;
        // Both sides are made vectors so that the four values are compared by content and shown as
        // numbers when they differ.
        EXPECT_EQ(std::vector<int>(rule.value, rule.value + 4), c.value) << c.text;
    }

    // The cell size takes a capital X between its numbers as well as a small one. Of a pair, the
    // first number is for x and the second for y, so "0,2" puts a gap between rows of cells and
    // none between columns.
    const CommandLine grid =
        Parse({"--grid", "32X16", "--offset", "4,5", "--spacing", "0,2", "--keep-empty", "--trim", "a.bmp"}).options;
    EXPECT_EQ(grid.grid.cellWidth, 32);
    EXPECT_EQ(grid.grid.cellHeight, 16);
    EXPECT_EQ(grid.grid.offsetX, 4);
    EXPECT_EQ(grid.grid.offsetY, 5);
    EXPECT_EQ(grid.grid.spacingX, 0);
    EXPECT_EQ(grid.grid.spacingY, 2);
    EXPECT_TRUE(grid.grid.keepEmpty);
    EXPECT_TRUE(grid.grid.trim);
    // The texts are kept as typed beside the numbers read from them, so the capital X is still
    // there.
    EXPECT_EQ(grid.gridText, "32X16");
    EXPECT_EQ(grid.offsetText, "4,5");
}

// Covers single values out of range or badly written, and then pairs of options where one needs
// the other or rules it out.
TEST(CommandLine, CutOptionsRefuseBadValuesAndOptionsThatDoNotGoTogether) {
    struct Case {
        std::vector<std::string> words;
        std::string error;
    };
    // These beginnings end with "not ", and each case adds the refused value in quotes.
    const std::string background =
        "--background takes corner, auto, transparent or a colour RRGGBB or RRGGBBAA (hexadecimal), not ";
    const std::string grid = "--grid takes the size of a cell as WIDTHxHEIGHT in pixels, such as 32x32, not ";
    const std::string offset = "--offset takes X,Y in pixels, such as 4,4, not ";
    // A colour needs six or eight digits after at most one #, so five, seven and "##123456" fail.
    // Words such as corner and png match in small letters only, though hex digits may have either
    // case. Cell sizes are split by an x and offsets by a comma, and neither takes the other's
    // sign. "dir/.png" is refused because nothing comes before the extension. "-d 1" is refused
    // beside --grid although 1 is also the default distance: what counts is that the option was
    // given, not its value.
    const Case cases[] = {
        {{"--tolerance", "300", "a.bmp"}, "--tolerance takes a number from 0 to 255, not \"300\""},
        {{"--tolerance", "-1", "a.bmp"}, "--tolerance takes a number from 0 to 255, not \"-1\""},
        {{"--tolerance", "", "a.bmp"}, "--tolerance takes a number from 0 to 255, not \"\""},
        {{"--alpha-threshold", "256", "a.bmp"}, "--alpha-threshold takes a number from 0 to 255, not \"256\""},
        {{"--alpha-threshold", "1.5", "a.bmp"}, "--alpha-threshold takes a number from 0 to 255, not \"1.5\""},
        {{"--min-size", "-4", "a.bmp"}, "--min-size takes a number of pixels from 0 to 2147483647, not \"-4\""},
        {{"--min-size", "2147483648", "a.bmp"},
         "--min-size takes a number of pixels from 0 to 2147483647, not \"2147483648\""},
        {{"--background", "red", "a.bmp"}, background + "\"red\""},
        {{"--background", "#12345", "a.bmp"}, background + "\"#12345\""},
        {{"--background", "1234567", "a.bmp"}, background + "\"1234567\""},
        {{"--background", "12345g", "a.bmp"}, background + "\"12345g\""},
        {{"--background", "##123456", "a.bmp"}, background + "\"##123456\""},
        {{"--background", "Corner", "a.bmp"}, background + "\"Corner\""},
        {{"--grid", "32", "a.bmp"}, grid + "\"32\""},
        {{"--grid", "0x32", "a.bmp"}, grid + "\"0x32\""},
        {{"--grid", "32x", "a.bmp"}, grid + "\"32x\""},
        {{"--grid", "32x32x2", "a.bmp"}, grid + "\"32x32x2\""},
        {{"--grid", "32,32", "a.bmp"}, grid + "\"32,32\""},
        {{"--grid", "8x8", "--offset", "4", "a.bmp"}, offset + "\"4\""},
        {{"--grid", "8x8", "--offset", "-1,0", "a.bmp"}, offset + "\"-1,0\""},
        {{"--grid", "8x8", "--offset", "4x4", "a.bmp"}, offset + "\"4x4\""},
        {{"--grid", "8x8", "--spacing", "2,", "a.bmp"}, "--spacing takes X,Y in pixels, such as 2,2, not \"2,\""},
        {{"--frame-format", "gif", "a.bmp"}, "--frame-format takes bmp or png, not \"gif\""},
        {{"--frame-format", "PNG", "a.bmp"}, "--frame-format takes bmp or png, not \"PNG\""},
        {{"--offset", "4,4", "a.bmp"}, "--offset places the cells of --grid; give both"},
        {{"--spacing", "2,2", "a.bmp"}, "--spacing sets the gaps between the cells of --grid; give both"},
        {{"--keep-empty", "a.bmp"}, "--keep-empty keeps the empty cells of --grid; give both"},
        {{"--trim", "a.bmp"}, "--trim trims the cells of --grid or the frames of --pack; give one of them with it"},
        {{"--pack", "p.bmp", "a.bmp"},
         "--pack writes its pages as PNG files: FILE is a name ending in .png, not \"p.bmp\""},
        {{"--pack", "dir/.png", "a.bmp"},
         "--pack writes its pages as PNG files: FILE is a name ending in .png, not \"dir/.png\""},
        {{"--pack", "p.png", "--padding", "-1", "a.bmp"},
         "--padding takes a number of pixels from 0 to 256, not \"-1\""},
        {{"--pack", "p.png", "--extrude", "257", "a.bmp"},
         "--extrude takes a number of pixels from 0 to 256, not \"257\""},
        {{"--pack", "p.png", "--max-size", "0", "a.bmp"},
         "--max-size takes a number of pixels from 1 to 16384, not \"0\""},
        {{"--pack", "p.png", "--max-size", "16385", "a.bmp"},
         "--max-size takes a number of pixels from 1 to 16384, not \"16385\""},
        {{"--extrude", "1", "--padding", "2", "a.bmp"}, "--extrude sets how --pack lays out its pages; give both"},
        {{"--power-of-two", "a.bmp"}, "--power-of-two sets how --pack lays out its pages; give both"},
        {{"--grid", "8x8", "-d", "1", "a.bmp"},
         "-d/--distance joins the pieces of sprites, which --grid does not look for; give one or the other"},
        {{"--grid", "8x8", "--min-size", "2", "a.bmp"},
         "--min-size drops small sprites, which --grid does not look for; give one or the other"},
        {{"--grid", "8x8", "--trim", "--same-size", "a.bmp"},
         "--trim keeps each cell's own size, --same-size pads to the largest frame; give one or the other"},
        {{"--preview-mask", "a.bmp"}, "--preview-mask tints the background in the picture of --preview; give both"},
        {{"--no-frames", "--frame-format", "bmp", "a.bmp"},
         "--frame-format names the format of the frame files, which --no-frames leaves out; give one or the other"},
        {{"--no-frames", "--transparent", "a.bmp"},
         "--transparent clears the background of the frame files, which --no-frames leaves out; give one or the "
         "other"},
        {{"a.bmp", "--tolerance"}, "--tolerance needs a value"},
        {{"--trim=1", "a.bmp"}, "--trim takes no value"},
        {{"--t", "a.bmp"}, "unknown or ambiguous option --t"},  // --tolerance, --transparent or --trim
    };
    for (const Case& c : cases) {
        // The second word joins the label because many cases share their first, so every case in
        // this table needs at least two words.
        EXPECT_EQ(Parse(c.words).error, c.error) << c.words[0] << " " << c.words[1];
    }
}

// The atlas's format: --atlas-format's, else the one that FILE's extension
// picks, whatever its case, else the default.
TEST(CommandLine, AtlasFormatIsTheOneNamedOrTheOneTheExtensionPicks) {
    // Writers are compared by address, so a lookup has to return the listed writer itself and not
    // a copy of it.
    const AtlasWriter* json = FindAtlasWriter("json-hash");
    ASSERT_NE(json, nullptr);
    // The extension is the part of the file's own name from its last dot: "atlas.json.bak" ends in
    // .bak, and the dot in "maps.json/atlas" belongs to a folder. A name that is nothing but the
    // extension, ".json", still picks its writer. No match gives null.
    const struct {
        const char* file;
        const AtlasWriter* picked;
    } cases[] = {
        {"atlas.json", json},   {"out/{name}.JSON", json},    {"Atlas.Json", json},        {".json", json},
        {"atlas.txt", nullptr}, {"atlas", nullptr},           {"atlas.json.bak", nullptr}, {"atlas.jsonx", nullptr},
        {"atlas.jso", nullptr}, {"maps.json/atlas", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(AtlasWriterForFile(c.file), c.picked) << c.file;
#ifdef _WIN32
    // A backslash ends a folder's name on Windows, so here too ".json" is part of the folder and
    // not of the file.
    EXPECT_EQ(AtlasWriterForFile("maps.json\\atlas"), nullptr);
#endif
    // Every listed format is picked by its own extension, in any case.
    for (const AtlasWriter& writer : AtlasWriters()) {
        // A writer whose format shares its extension with an earlier choice has to leave its own
        // empty. json-array and aseprite are such formats if they write .json files, since that
        // extension already picks json-hash and could not lead to them as well.
        if (writer.extension.empty()) continue;  // picked by name alone
        std::string upper = "atlas" + std::string(writer.extension);
        // toupper is undefined for negative values other than EOF, which a plain char can hold,
        // hence the cast to unsigned char first.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(AtlasWriterForFile(upper), &writer) << upper;
        EXPECT_EQ(AtlasWriterForFile("atlas" + std::string(writer.extension) + ".old"), nullptr) << writer.name;
    }

    // The first writer in the list is the default, so changing the list's order changes what
    // "atlas.txt" and a bare "{name}" are written as.
    const std::string first(AtlasWriters().front().name);
    EXPECT_EQ(Parse({"--atlas", "atlas.JSON", "a.bmp"}).options.atlases.at(0).format, "json-hash");
    EXPECT_EQ(Parse({"--atlas", "atlas.txt", "a.bmp"}).options.atlases.at(0).format, first);
    EXPECT_EQ(Parse({"--atlas", "{name}", "a.bmp", "b.bmp"}).options.atlases.at(0).format, first);
    // A format that is named wins over the default that "atlas.txt" would get, and may stand
    // before its --atlas.
    EXPECT_EQ(Parse({"--atlas-format", "json-hash", "--atlas", "atlas.txt", "a.bmp"}).options.atlases.at(0).format,
              "json-hash");
    EXPECT_TRUE(Parse({"a.bmp"}).options.atlases.empty());

    // Several atlases: each takes the --atlas-format before it, or its
    // extension's; one given after the last --atlas names those that none
    // precedes.
    struct Pairing {
        std::vector<std::string> args;
        std::vector<std::string> formats;
    };
    // In the second case a.json comes before any --atlas-format and goes by its extension, while
    // aseprite holds for b.json and also for c.json after it. In the third, the format at the end
    // names both atlases, even b.css, whose extension would have picked css. In the fourth, godot3
    // already covers both, so the json-array at the end names neither.
    const Pairing pairings[] = {
        {{"--atlas", "a.json", "--atlas", "a.tres", "--atlas", "a.atlas", "--atlas", "a.css"},
         {"json-hash", "godot", "libgdx", "css"}},
        {{"--atlas", "a.json", "--atlas-format", "aseprite", "--atlas", "b.json", "--atlas", "c.json"},
         {"json-hash", "aseprite", "aseprite"}},
        {{"--atlas", "a.txt", "--atlas", "b.css", "--atlas-format", "json-array"}, {"json-array", "json-array"}},
        {{"--atlas-format", "godot3", "--atlas", "a.tres", "--atlas", "b.json", "--atlas-format", "json-array"},
         {"godot3", "godot3"}},
    };
    for (const Pairing& c : pairings) {
        std::vector<std::string> args = c.args;
        // The parser refuses a command line without a sheet, so one is added at the end, where it
        // cannot come between an option and its value.
        args.push_back("a.bmp");
        const ParsedCommandLine parsed = Parse(args);
        ASSERT_EQ(parsed.error, "") << args[1];
        std::vector<std::string> formats;
        for (const CommandLine::Atlas& atlas : parsed.options.atlases) formats.push_back(atlas.format);
        EXPECT_EQ(formats, c.formats) << args[1];
    }
}

TEST(CommandLine, PlanGivesEachSheetItsOwnOutputsAndRefusesCollisions) {
    // Parses the words and plans them, returning the planner's error. The check inside is an
    // EXPECT because an ASSERT returns without a value, which a lambda that returns a string
    // cannot do.
    auto plan = [](std::vector<std::string> words, std::vector<SheetJob>& jobs) {
        const ParsedCommandLine p = Parse(std::move(words));
        EXPECT_EQ(p.error, "");
        return PlanSheets(p.options, jobs);
    };
    // One vector serves every call below. A plan that succeeds replaces the jobs of the one
    // before, so the indexes always count from the latest command line.
    std::vector<SheetJob> jobs;
    ASSERT_EQ(plan({"art/walk.bmp"}, jobs), "");
    // A single sheet writes straight into the output folder, ./Frames unless -o names another. A
    // folder of its own appears only when there are several sheets.
    EXPECT_EQ(jobs[0].frameFolder, "./Frames");
    ASSERT_EQ(plan({"-o", "out", "--atlas", "atlas.json", "walk.bmp"}, jobs), "");
    EXPECT_EQ(jobs[0].frameFolder, "out");
    EXPECT_EQ(jobs[0].atlases.at(0).file, "atlas.json");

    // With two sheets, each gets a folder named by its file name without the last extension, so
    // "run.v2.bmp" keeps its ".v2". {name} is filled in wherever it occurs, twice in the preview
    // here. The -o folder is for frames: the atlas stays "walk.json" and does not move to "out".
    ASSERT_EQ(
        plan({"-o", "out", "--atlas", "{name}.json", "--preview", "p/{name}-{name}.png", "art/walk.bmp", "run.v2.bmp"},
             jobs),
        "");
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].frameFolder, "out/walk");
    EXPECT_EQ(jobs[0].atlases.at(0).file, "walk.json");
    EXPECT_EQ(jobs[0].preview, "p/walk-walk.png");
    EXPECT_EQ(jobs[1].frameFolder, "out/run.v2");
    ASSERT_EQ(plan({"--no-frames", "--atlas", "{name}.json", "a.bmp", "b.bmp"}, jobs), "");
    // An empty folder marks a job that writes no frames.
    EXPECT_EQ(jobs[1].frameFolder, "");

    EXPECT_EQ(plan({"a/walk.bmp", "b/walk.bmp"}, jobs),
              "\"a/walk.bmp\" and \"b/walk.bmp\" would both write \"./Frames/walk\"");
    // The extension and the leading "./" do not tell these apart: both sheets would have the
    // folder ./Frames/walk.
    EXPECT_NE(plan({"walk.bmp", "./walk.png"}, jobs), "");
    EXPECT_NE(plan({"walk.bmp", "walk.bmp"}, jobs), "");
    // Folders named "." and ".." would be the output folder and the one above.
    EXPECT_EQ(plan({"a.bmp", "art/...bmp"}, jobs), "\"art/...bmp\" has no file name to name its own folder after");
    // Without its extension "..bmp" is ".", just as "...bmp" above is "..".
    EXPECT_NE(plan({"a.bmp", "..bmp"}, jobs), "");
    EXPECT_EQ(plan({"--atlas", "atlas.json", "a.bmp", "b.bmp"}, jobs),
              "with several sheets, the file name \"atlas.json\" needs {name} so that each sheet has its own");
    // Outputs of one sheet can collide too. Here the atlas and the preview are both a.png, once
    // the "./" is left out.
    EXPECT_NE(plan({"--no-frames", "--atlas", "{name}.png", "--preview", "./{name}.png", "a.bmp"}, jobs), "");
    // The preview of a.bmp would be a.bmp itself, so outputs are compared with the sheets being
    // read as well as with each other.
    EXPECT_NE(plan({"--preview", "{name}.bmp", "a.bmp", "b.bmp"}, jobs), "") << "would write over a sheet";
    // The packed sheet is one more output of each sheet.
    ASSERT_EQ(plan({"--pack", "p/{name}.png", "a.bmp", "b.bmp"}, jobs), "");
    EXPECT_EQ(jobs[1].pack, "p/b.png");
    EXPECT_EQ(plan({"--pack", "p.png", "a.bmp", "b.bmp"}, jobs),
              "with several sheets, the file name \"p.png\" needs {name} so that each sheet has its own");
    EXPECT_NE(plan({"--pack", "{name}.png", "--preview", "{name}.png", "a.bmp"}, jobs), "");
    EXPECT_NE(plan({"--pack", "{name}.png", "a.png"}, jobs), "") << "would write over a sheet";
    // Its further pages add an atlas a page only for the formats that name
    // one image.
    ASSERT_EQ(plan({"--pack", "p.png", "--atlas", "a.json", "--atlas", "a.atlas", "--atlas-format", "aseprite",
                    "--atlas", "b.json", "s.bmp"},
                   jobs),
              "");
    // A pack of one page has no further files.
    EXPECT_EQ(FurtherPackFiles(jobs[0], 1), std::vector<std::string>{});
    // Three pages add files numbered 1 and 2, since the first page keeps the plain name. The pages
    // come first, then each atlas in the order given. a.atlas is picked as libgdx by its extension
    // and adds nothing, while a.json and b.json, as json-hash and aseprite, add one file for each
    // further page.
    EXPECT_EQ(FurtherPackFiles(jobs[0], 3),
              (std::vector<std::string>{"p-1.png", "p-2.png", "a-1.json", "a-2.json", "b-1.json", "b-2.json"}));

    // Standard input is named stdin, and can be read once.
    ASSERT_EQ(plan({"-o", "out", "--atlas", "{name}.json", "-", "a.bmp"}, jobs), "");
    // The job keeps "-" as the sheet to read; the name stdin is used for its outputs.
    EXPECT_EQ(jobs[0].sheet, "-");
    EXPECT_EQ(jobs[0].frameFolder, "out/stdin");
    EXPECT_EQ(jobs[0].atlases.at(0).file, "stdin.json");
    EXPECT_EQ(SheetFileName("-"), "stdin");
    // Only a bare "-" means standard input. With a folder before it, it is an ordinary file name.
    EXPECT_EQ(SheetStem("art/-"), "-");
    EXPECT_EQ(plan({"-", "a.bmp", "-"}, jobs),
              "standard input (-) is given as a sheet twice; it can be read only once");
    // The name made up for standard input is checked like any other, and the error shows the sheet
    // as it was typed.
    EXPECT_EQ(plan({"-", "stdin.bmp"}, jobs), "\"-\" and \"stdin.bmp\" would both write \"./Frames/stdin\"");
}

// Which names a system takes for the same file: on Windows a backslash also
// ends a folder's name, and there and on macOS names match without case.
TEST(CommandLine, SheetNamesAndCollisionsFollowTheSystemsPaths) {
    std::vector<SheetJob> jobs;
    // The jobs are captured here instead of passed in, as most of these checks need only the
    // error.
    auto plan = [&jobs](std::vector<std::string> words) {
        const ParsedCommandLine p = Parse(std::move(words));
        EXPECT_EQ(p.error, "");
        return PlanSheets(p.options, jobs);
    };
    EXPECT_EQ(SheetStem("art/walk.v2.bmp"), "walk.v2");
    // A slash at the end is passed over, so the name is still that of the last part.
    EXPECT_EQ(SheetFileName("art/walk.bmp/"), "walk.bmp");
#ifdef _WIN32
    EXPECT_EQ(SheetStem("C:\\art\\walk.bmp"), "walk");
    EXPECT_EQ(SheetFileName("art\\walk.bmp\\"), "walk.bmp");
    // Both stems are "walk", because the backslash splits off the folder.
    EXPECT_NE(plan({"art\\walk.bmp", "old/walk.png"}), "");
    // Both patterns come to x/{name}.png once the separators are made alike and the "." step is
    // dropped, so the atlas and the preview collide.
    EXPECT_NE(plan({"--no-frames", "--atlas", "x/{name}.png", "--preview", "x\\.\\{name}.png", "a.bmp"}), "");
#else
    // Elsewhere a backslash is an ordinary character in a file name. It stays in the stem, and so
    // "art\\walk" and "walk" below are two different folders.
    EXPECT_EQ(SheetStem("art\\walk.bmp"), "art\\walk");
    EXPECT_EQ(plan({"art\\walk.bmp", "old/walk.png"}), "");
#endif
#if defined(_WIN32) || defined(__APPLE__)
    // Walk and walk would be one folder where names match without case.
    EXPECT_NE(plan({"Walk.bmp", "art/walk.bmp"}), "");
#else
    EXPECT_EQ(plan({"Walk.bmp", "art/walk.bmp"}), "");
    ASSERT_EQ(jobs.size(), 2u);
    // The folder keeps the capital letter of the sheet's name.
    EXPECT_EQ(jobs[0].frameFolder, "./Frames/Walk");
#endif
}

// The image an atlas names is the sheet as seen from the atlas's own folder.
TEST(OutputPlan, TheSheetIsNamedFromTheAtlassFolder) {
    // The absolute path is taken with forward slashes, so that the cases can add "/out/walk.json"
    // to it on any system.
    const std::string current = std::filesystem::current_path().generic_string();
    struct Case {
        std::string atlas, sheet, image;
    };
    // The result climbs from the atlas's folder to the nearest folder it shares with the sheet,
    // then goes down: from a/b to a/c is one step up, then c. Steps of "." and ".." are resolved
    // first, so "a/x/../walk.json" lies in a and needs a single "..". Absolute and relative paths
    // can be mixed, as relative ones count from the current folder. Standard input has no place on
    // disk and is named without a path.
    const Case cases[] = {
        {"walk.json", "walk.png", "walk.png"},
        {"out/walk.json", "walk.png", "../walk.png"},
        {"./out/./walk.json", "sheets/walk.png", "../sheets/walk.png"},
        {"sheets/walk.json", "sheets/walk.png", "walk.png"},
        {"a/b/walk.json", "a/c/walk.png", "../c/walk.png"},
        {"a/x/../walk.json", "walk.png", "../walk.png"},
        {current + "/out/walk.json", "walk.png", "../walk.png"},
        {"out/walk.json", current + "/walk.png", "../walk.png"},
        {"walk.json", "-", "stdin"},
    };
    for (const Case& c : cases) EXPECT_EQ(PathFromFileFolder(c.atlas, c.sheet), c.image) << c.atlas << " " << c.sheet;
    // A sheet above the current folder is reached through its real names.
    const std::string parent = std::filesystem::current_path().filename().generic_string();
    EXPECT_EQ(PathFromFileFolder("walk.json", "../walk.png"), "../walk.png");
    // The atlas is in a folder beside the current one, so the way to the sheet goes up one and
    // back down through the current folder's own name, which is what parent holds. Run in a folder
    // called work, the result is "../work/walk.png".
    EXPECT_EQ(PathFromFileFolder("../out/walk.json", "walk.png"), "../" + parent + "/walk.png");
}
