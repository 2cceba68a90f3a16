// The program with the cut's options, on the kinds of sheet each is for
// (support/cut_sheets.h): a lossy copy, soft shadows, specks, a sprite on
// the corner pixel, extruded tiles, a transparent sheet beside its
// flattened copy; the background cleared in frames of every format; the
// preview's mask; and the usage errors. Frames, previews and atlases are
// read back by Python (PIL, json).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/cut_sheets.h"
#include "support/png_builder.h"
#include "support/python_reader.h"
#include "support/reference_reader.h"
#include "support/run_program.h"
#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;

// The run takes place in the test's own folder, so relative names such as "a.json" or "Frames" in
// the arguments and output are looked for under dir.path.
ProgramOptions In(const std::string& folder) {
    ProgramOptions options;
    options.workDir = folder;
    return options;
}

// Colour type 6 is red, green, blue and alpha, so each pixel must add four samples in that order,
// and the sheet's pixels must already be in row order.
std::string EncodeRgbaPng(const RgbaSheet& sheet) {
    PngImage image;
    image.width = static_cast<uint32_t>(sheet.width);
    image.height = static_cast<uint32_t>(sheet.height);
    image.colourType = 6;
    for (const Rgba& p : sheet.pixels) image.samples.insert(image.samples.end(), {p.r, p.g, p.b, p.a});
    return EncodePng(image);
}

// The boxes of the transcript's sprite list, in order.
std::vector<SheetBox> ReportedBoxes(const std::string& transcript) {
    // A sprite takes two lines of the transcript, the X line and then the Y line. Other lines are
    // passed over until an X line matches. The sprite's number is read by %*d, which sscanf does
    // not count, so a full match returns 2 and not 3.
    std::vector<SheetBox> boxes;
    std::istringstream lines(transcript);
    for (std::string line; std::getline(lines, line);) {
        SheetBox b;
        if (std::sscanf(line.c_str(), "  Sprite: %*d X Start %d X End %d", &b.x0, &b.x1) != 2) continue;
        // An X line without its Y line ends the reading there. The list comes back short, and the
        // comparison in the calling test then fails instead of working on a half-filled box.
        if (!std::getline(lines, line) || std::sscanf(line.c_str(), " Y Start %d Y End %d", &b.y0, &b.y1) != 2) break;
        boxes.push_back(b);
    }
    return boxes;
}

// The cut's boxes with these arguments before the sheet, nothing written.
std::vector<SheetBox> Boxes(const std::string& dir, std::vector<std::string> args, const std::string& sheet) {
    // The sheet goes last, after the options. The arguments are taken by value, so the caller's
    // list can be used again for another run.
    args.insert(args.end(), {"--no-frames", sheet});
    const ProgramResult r = RunZazoveVur(args, "", In(dir));
    // ASSERT_EQ returns without a value and so cannot be used in a function that returns the
    // boxes. A failed run is recorded here and the function carries on with whatever was printed.
    EXPECT_EQ(r.status, 0) << r.err;
    return ReportedBoxes(r.out);
}

// The pictures as PIL reads them, in one run of Python.
std::vector<Picture> ReadPictures(const std::vector<std::string>& paths) {
    std::vector<Picture> pictures;
    for (const ReferenceImage& image : ReferenceDecode(paths)) {
        // The test fails if another reader than PIL decoded the picture, with the refusal as the
        // message. The callers index the result by the position of the path they passed.
        EXPECT_EQ(image.reader, "pil") << image.refusal;
        Picture picture;
        picture.width = image.width;
        picture.height = image.height;
        // Four bytes make one pixel. The bound is written as at + 4 so that an incomplete group at
        // the end is not read past.
        for (size_t at = 0; at + 4 <= image.rgba.size(); at += 4) {
            // Plain char may be signed. Read as such, a channel of 200 would turn negative and
            // spread ones over the bytes above it when widened to 32 bits.
            const auto* p = reinterpret_cast<const unsigned char*>(image.rgba.data() + at);
            // The layout is 0xRRGGBBAA, so alpha is the low byte and the tests can read it with &
            // 0xFF. Widening before the shift keeps a red of 128 or more out of an int's sign bit.
            picture.pixels.push_back(uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]);
        }
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

// The path of frame k with the extension.
std::string FramePath(const std::string& folder, size_t k, const std::string& extension) {
    // The last four characters of FrameName are its extension with the dot. They are cut off so
    // that the same index can name a frame of either format.
    const std::string name = FrameName(k);
    return folder + "/" + name.substr(0, name.size() - 4) + extension;
}

// The same layout as ReadPictures builds, so that a sheet's pixel and a frame's pixel compare as
// one number. An opaque 3C 78 C8 becomes 0x3C78C8FF.
uint32_t Packed(const Rgba& p) { return uint32_t{p.r} << 24 | uint32_t{p.g} << 16 | uint32_t{p.b} << 8 | p.a; }

// The line of the transcript that begins with `start`, or "".
std::string LineStarting(const std::string& transcript, const std::string& start) {
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    // The first such line is returned, and later ones are not looked at.
    std::istringstream lines(transcript);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(start, 0) == 0) return line;
    return "";
}

// Each frame of the atlas: its rectangle, trimmed, spriteSourceSize and
// sourceSize, one line each.
std::string AtlasFrames(const std::string& path) {
    // Python keeps the members of a JSON object in the order they stand in the file, so comparing
    // this text also checks the order of the frames. Booleans print as True and False, which is
    // how the expected lines must spell them.
    return RunPython(
        "import json, sys\n"
        "for name, f in json.load(open(sys.argv[1]))['frames'].items():\n"
        "    r, s, o = f['frame'], f['spriteSourceSize'], f['sourceSize']\n"
        "    print(name, r['x'], r['y'], r['w'], r['h'], f['trimmed'], s['x'], s['y'], s['w'], s['h'], o['w'], "
        "o['h'])\n",
        {path});
}

}  // namespace

TEST(CutOptionsRun, LossyCopyCutsWithATolerance) {
    // Three seeds give three different sheets, each in a fresh folder. The second cut, without the
    // tolerance, shows that the tolerance is what separates the boxes and not the distance of 3,
    // which both cuts share.
    for (uint64_t seed = 0; seed < 3; ++seed) {
        WorkDir dir;
        const CutSheet<Sheet> lossy = LossySheet(seed);
        WriteFileBytes(dir.path + "/lossy.bmp", EncodeBmp(lossy.sheet));
        EXPECT_EQ(Boxes(dir.path, {"--tolerance", "40", "-d", "3"}, "lossy.bmp"), lossy.boxes) << "seed " << seed;
        // Without it, the noise joins everything into one box.
        EXPECT_EQ(Boxes(dir.path, {"-d", "3"}, "lossy.bmp").size(), 1u) << "seed " << seed;
    }
}

TEST(CutOptionsRun, SoftShadowsFallBelowTheAlphaThresholdAndClearInTheFrames) {
    WorkDir dir;
    const CutSheet<RgbaSheet> shadows = ShadowSheet(1);
    WriteFileBytes(dir.path + "/hero.png", EncodeRgbaPng(shadows.sheet));
    // With no threshold the whole sheet comes out as a single box. This proves that the sheet
    // needs the option before the next run shows that the option works.
    EXPECT_EQ(Boxes(dir.path, {}, "hero.png").size(), 1u);
    const ProgramResult r = RunZazoveVur({"--alpha-threshold", "32", "--transparent", "hero.png"}, "", In(dir.path));
    ASSERT_EQ(r.status, 0) << r.err;
    // This has to stop the test on a mismatch, because the boxes are used below to choose the
    // frame files and to find each frame's place on the sheet.
    ASSERT_EQ(ReportedBoxes(r.out), shadows.boxes);
    // The frames: the sprite's own pixels as they were; the shadows within
    // its box cleared.
    std::vector<std::string> paths;
    for (size_t k = 0; k < shadows.boxes.size(); ++k) paths.push_back(FramePath(dir.path + "/Frames", k, ".png"));
    const std::vector<Picture> frames = ReadPictures(paths);
    for (size_t k = 0; k < shadows.boxes.size(); ++k) {
        const SheetBox& b = shadows.boxes[k];
        const Picture& frame = frames[k];
        ASSERT_EQ(frame.width, b.w());
        ASSERT_EQ(frame.height, b.h());
        for (int32_t y = 0; y < frame.height; ++y) {
            for (int32_t x = 0; x < frame.width; ++x) {
                // A frame's pixel (0, 0) is the top-left pixel of its box, so adding the box's
                // start gives the matching pixel of the sheet.
                const Rgba p = shadows.sheet.at(b.x0 + x, b.y0 + y);
                // The threshold is exclusive: alpha 31 is cleared and alpha 32 is kept with its
                // alpha unchanged. For a cleared pixel only the alpha is compared, so its colour
                // is left open.
                if (p.a < 32) {
                    ASSERT_EQ(frame.at(x, y) & 0xFF, 0u) << "frame " << k << " at " << x << "," << y;
                } else {
                    ASSERT_EQ(frame.at(x, y), Packed(p)) << "frame " << k << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(CutOptionsRun, SpecksBelowTheMinimumSizeAreLeftOutOfEveryOutput) {
    WorkDir dir;
    const CutSheet<Sheet> specks = SpeckSheet(2);
    WriteFileBytes(dir.path + "/sheet.bmp", EncodeBmp(specks.sheet));
    // The count without --min-size, from which the number of dropped boxes in the expected
    // transcript is worked out.
    const size_t all = Boxes(dir.path, {}, "sheet.bmp").size();
    // There must be more than ten boxes beyond those to be kept. Otherwise a sheet with hardly any
    // specks could pass without the option doing anything.
    ASSERT_GT(all, specks.boxes.size() + 10);
    const ProgramResult r =
        RunZazoveVur({"--min-size", "4", "--atlas", "a.json", "--preview", "p.png", "sheet.bmp"}, "", In(dir.path));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReportedBoxes(r.out), specks.boxes);
    // The three parts are searched for as one string, which fixes their order: the sprites found,
    // then the boxes dropped, then the lines of the ten frames. The spelling must match what the
    // program prints, letter for letter.
    const std::string counts = "\n -> 10 Sprites were found at a seperation distance of 1 (Hex) pixels\n -> " +
                               std::to_string(all - 10) + " boxes narrower and shorter than 4 pixels were dropped\n" +
                               FrameLines(std::vector<bool>(10, true));
    EXPECT_NE(r.out.find(counts), std::string::npos) << r.out;
    // Frames count from 0, so ten sprites end at index 9. Index 10 must not exist, which shows
    // that no speck was written after the kept sprites.
    EXPECT_TRUE(Exists(dir.path + "/Frames/" + FrameName(9)));
    EXPECT_FALSE(Exists(dir.path + "/Frames/" + FrameName(10)));
    EXPECT_EQ(
        RunPython("import json, sys\nprint(len(json.load(open(sys.argv[1]))['frames']))\n", {dir.path + "/a.json"}),
        "10\n");
    // No outline crosses a speck: every pixel outside the kept boxes that is
    // not background keeps its colour in the preview.
    const Picture preview = ReadPicture(dir.path + "/p.png");
    // The run above gave no --background, and the top-left pixel of this sheet is background, so
    // its colour serves for the comparison below.
    const Rgb background = specks.sheet.at(0, 0);
    for (int32_t y = 0; y < specks.sheet.height; ++y) {
        for (int32_t x = 0; x < specks.sheet.width; ++x) {
            bool inBox = false;
            // A box's ends are inclusive, hence <= on both sides. Pixels inside a kept box are not
            // compared with the sheet.
            for (const SheetBox& b : specks.boxes) inBox |= x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1;
            const Rgb p = specks.sheet.at(x, y);
            if (inBox || p == background) continue;
            ASSERT_EQ(preview.at(x, y), Packed({p.r, p.g, p.b, 255})) << x << "," << y;
        }
    }
}

TEST(CutOptionsRun, AutoOrAColourFindsTheBackgroundUnderASpriteOnTheCorner) {
    WorkDir dir;
    const CutSheet<Sheet> corner = CornerSpriteSheet(4);
    WriteFileBytes(dir.path + "/sheet.bmp", EncodeBmp(corner.sheet));
    // By default the cut goes wrong on this sheet, since a sprite covers the corner pixel. The
    // checks with --background below would mean little if the boxes were right without it.
    EXPECT_NE(Boxes(dir.path, {}, "sheet.bmp"), corner.boxes);
    // Three ways to give the same background: found by the program, as six bare digits, and with a
    // leading #, small letters and an alpha of ff. All of them must lead to the same boxes.
    for (const char* background : {"auto", "3C78C8", "#3c78c8ff"}) {
        EXPECT_EQ(Boxes(dir.path, {"--background", background}, "sheet.bmp"), corner.boxes) << background;
    }
    // A frame's margin is the background's colour, not the corner's.
    const ProgramResult r = RunZazoveVur({"--background", "auto", "--margin", "1", "sheet.bmp"}, "", In(dir.path));
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture frame = ReadPicture(dir.path + "/Frames/" + FrameName(0));
    // A margin of 1 adds a pixel on both sides, so the frame is 2 wider than the box, and its
    // pixel (0, 0) lies in the margin.
    ASSERT_EQ(frame.width, corner.boxes[0].w() + 2);
    EXPECT_EQ(frame.at(0, 0), 0x3C78C8FFu);
}

TEST(CutOptionsRun, TouchingTilesCutAsTheirGridCells) {
    WorkDir dir;
    const TileSheet tiles = ExtrudedTiles(5);
    WriteFileBytes(dir.path + "/tiles.png", EncodeRgbaPng(tiles.sheet));
    // Detected, the tiles that touch come out joined: none as its own cell.
    for (const SheetBox& box : Boxes(dir.path, {}, "tiles.png")) {
        // Cells without a tile are left out of this check, as it concerns the tiles that touch one
        // another.
        for (size_t i = 0; i < tiles.cells.size(); ++i) EXPECT_FALSE(tiles.tiled[i] && box == tiles.cells[i]) << i;
    }
    const std::vector<std::string> grid = {"--grid", "32x32", "--offset", "4,4", "--spacing", "2,2"};
    // The arguments go to the program, and the three flags say what they should lead to. The flags
    // are used below to build the expected boxes, transcript and atlas, so both must be changed
    // together.
    struct Case {
        std::vector<std::string> args;
        bool keepEmpty, faintIsEmpty, trim;
    };
    const Case cases[] = {
        {{}, false, false, false},
        {{"--alpha-threshold", "128"}, false, true, false},
        {{"--alpha-threshold", "128", "--keep-empty"}, true, true, false},
        {{"--trim"}, false, false, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = grid;
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--atlas", "a.json", "-o", "out", "tiles.png"});
        // The cases write different numbers of frames to the same folder. Without this, a frame
        // left by an earlier case could stand in for one that the present run failed to write.
        fs::remove_all(dir.path + "/out");
        const ProgramResult r = RunZazoveVur(args, "", In(dir.path));
        const std::string label = c.args.empty() ? "the grid alone" : c.args.back();
        ASSERT_EQ(r.status, 0) << label << ": " << r.err;
        std::vector<SheetBox> boxes;
        std::vector<SheetBox> cells;
        int32_t empty = 0;
        for (size_t i = 0; i < tiles.cells.size(); ++i) {
            // A cell with a tile is never blank. One with faint pixels is blank only at the
            // threshold of 128, and one with neither is blank in every case.
            const bool blank = !tiles.tiled[i] && (c.faintIsEmpty || !tiles.faint[i]);
            // Empty cells are counted before the skip below, because the transcript gives their
            // number also when --keep-empty keeps them.
            empty += blank;
            if (blank && !c.keepEmpty) continue;
            boxes.push_back(c.trim ? tiles.trimmed[i] : tiles.cells[i]);
            // Both lists grow together, so cells[k] is the whole cell that boxes[k] was cut from,
            // even after skipped cells have shifted the numbering.
            cells.push_back(tiles.cells[i]);
        }
        EXPECT_EQ(ReportedBoxes(r.out), boxes) << label;
        EXPECT_EQ(LineStarting(r.out, " -> Cutting"),
                  " -> Cutting the sheet into cells of 32 x 32 pixels (offset 4,4, spacing 2,2)")
            << label;
        // The 12 cells are those that lie wholly on the sheet, whether empty or not. The number of
        // sprites changes with the case, but the 12 does not, and the cells cut off at the edges
        // are counted on a line of their own.
        const std::string found = " -> " + std::to_string(boxes.size()) +
                                  " Sprites were found in 12 cells of 32 x 32 "
                                  "pixels\n -> " +
                                  std::to_string(empty) + " empty cells were " + (c.keepEmpty ? "kept" : "skipped") +
                                  "\n -> " + std::to_string(tiles.cutOff) +
                                  " cells cut off by the sheet's right or bottom edge were left out\n";
        EXPECT_NE(r.out.find(found), std::string::npos) << label << "\n" << r.out;
        // Each frame holds its box's pixels as PIL reads them from the sheet.
        std::vector<std::string> paths = {dir.path + "/tiles.png"};
        for (size_t k = 0; k < boxes.size(); ++k) paths.push_back(FramePath(dir.path + "/out", k, ".png"));
        const std::vector<Picture> pictures = ReadPictures(paths);
        const Picture& sheet = pictures[0];
        for (size_t k = 0; k < boxes.size(); ++k) {
            // The sheet itself is the first picture read, so frame k is found at k + 1.
            const Picture& frame = pictures[k + 1];
            ASSERT_EQ(frame.width, boxes[k].w()) << label;
            ASSERT_EQ(frame.height, boxes[k].h()) << label;
            for (int32_t y = 0; y < frame.height; ++y)
                for (int32_t x = 0; x < frame.width; ++x)
                    ASSERT_EQ(frame.at(x, y), sheet.at(boxes[k].x0 + x, boxes[k].y0 + y)) << label << " frame " << k;
        }
        // The atlas: with --trim, the cell as sourceSize and the box's place
        // in it as spriteSourceSize.
        std::string expected;
        for (size_t k = 0; k < boxes.size(); ++k) {
            const SheetBox& b = boxes[k];
            const SheetBox& cell = cells[k];
            const std::string name = FrameName(k);
            // A box that fills its cell exactly counts as not trimmed, even with --trim.
            const bool trimmed = c.trim && !(b == cell);
            std::ostringstream line;
            // With --trim, a box that starts 3 pixels right of its cell's left edge and 5 below
            // its top has 3 5 as its place and 32 32 as its source size. Without it, the place is
            // 0 0 and the source size is that of the box.
            line << name.substr(0, name.size() - 4) << ".png " << b.x0 << ' ' << b.y0 << ' ' << b.w() << ' ' << b.h()
                 << (trimmed ? " True " : " False ") << (c.trim ? b.x0 - cell.x0 : 0) << ' '
                 << (c.trim ? b.y0 - cell.y0 : 0) << ' ' << b.w() << ' ' << b.h() << ' ' << (c.trim ? 32 : b.w()) << ' '
                 << (c.trim ? 32 : b.h()) << '\n';
            expected += line.str();
        }
        EXPECT_EQ(AtlasFrames(dir.path + "/a.json"), expected) << label;
    }
}

TEST(CutOptionsRun, TransparentSheetAtHalfAlphaCutsAsItsFlattenedCopy) {
    const Rgb key{0x30, 0x60, 0x90};
    for (uint64_t seed = 0; seed < 3; ++seed) {
        WorkDir dir;
        const RgbaSheet sheet = AntiAliasedSheet(seed, key);
        WriteFileBytes(dir.path + "/sheet.png", EncodeRgbaPng(sheet));
        // The flat copy is made with the same 128 that the PNG run gets as its --alpha-threshold.
        // If the two numbers differed, the two cuts would not have to agree.
        WriteFileBytes(dir.path + "/flat.bmp", EncodeBmp(Flatten(sheet, 128, key)));
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{}, {"-d", "3"}}) {
            std::vector<std::string> png = args, bmp = args;
            png.insert(png.end(), {"--alpha-threshold", "128", "--no-frames", "--atlas", "png.json", "sheet.png"});
            bmp.insert(bmp.end(), {"--no-frames", "--atlas", "bmp.json", "flat.bmp"});
            const ProgramResult a = RunZazoveVur(png, "", In(dir.path));
            const ProgramResult b = RunZazoveVur(bmp, "", In(dir.path));
            ASSERT_EQ(a.status, 0) << a.err;
            ASSERT_EQ(b.status, 0) << b.err;
            const std::vector<SheetBox> boxes = ReportedBoxes(a.out);
            // A lower bound on the boxes, so that the comparison below cannot pass with two empty
            // lists.
            ASSERT_GE(boxes.size(), 4u) << "seed " << seed;
            EXPECT_EQ(boxes, ReportedBoxes(b.out)) << "seed " << seed;
            // Without the threshold, the faint edges and smudges are sprites.
            EXPECT_NE(Boxes(dir.path, args, "sheet.png"), boxes) << "seed " << seed;
            // The same frames, keyed by the names of each sheet's frame files.
            std::string fromBmp = AtlasFrames(dir.path + "/bmp.json");
            // Both extensions have the same length, so the search can go on from the place just
            // replaced. That place no longer matches, and the loop moves forward until none is
            // left.
            for (size_t at = fromBmp.find(".bmp "); at != std::string::npos; at = fromBmp.find(".bmp ", at))
                fromBmp.replace(at, 5, ".png ");
            EXPECT_EQ(AtlasFrames(dir.path + "/png.json"), fromBmp) << "seed " << seed;
        }
    }
}

TEST(CutOptionsRun, FramesOfEitherFormatWithTheBackgroundClearedOrKept) {
    WorkDir dir;
    const CutSheet<Sheet> corner = CornerSpriteSheet(6);
    const Rgb background{0xC8, 0x78, 0x3C};
    WriteFileBytes(dir.path + "/sheet.bmp", EncodeBmp(corner.sheet));
    WriteFileBytes(dir.path + "/sheet.png", EncodeRgbaPng(Opaque(corner.sheet)));
    // The extension and the bits tell which format the frames must have, and clear tells whether
    // background pixels must come out transparent.
    struct Case {
        std::vector<std::string> args;
        const char* extension;
        int bmpBits;  // 0: a PNG frame
        bool clear;
    };
    // Without --frame-format the frames take the format of the sheet. A BMP frame needs 32 bits to
    // hold the cleared alpha and has 24 otherwise, even when it comes from a PNG sheet.
    const Case cases[] = {
        {{"--transparent", "sheet.bmp"}, ".bmp", 32, true},
        {{"--transparent", "--frame-format", "png", "sheet.bmp"}, ".png", 0, true},
        {{"--frame-format", "png", "sheet.bmp"}, ".png", 0, false},
        {{"--frame-format", "bmp", "sheet.png"}, ".bmp", 24, false},
        {{"--transparent", "--frame-format", "bmp", "sheet.png"}, ".bmp", 32, true},
        {{"--transparent", "sheet.png"}, ".png", 0, true},
    };
    for (const Case& c : cases) {
        // The shared options come first because each case's arguments end with the sheet.
        std::vector<std::string> args = {"--background", "auto", "--margin", "1", "--atlas", "a.json", "-o", "out"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        fs::remove_all(dir.path + "/out");
        const ProgramResult r = RunZazoveVur(args, "", In(dir.path));
        const std::string label = c.args.back() + " " + c.args.front();
        ASSERT_EQ(r.status, 0) << label << ": " << r.err;
        // The names in the atlas must be exactly the files in the folder. Both lists are sorted,
        // as a folder is listed in no fixed order, and a stray or missing file on either side
        // prints False.
        EXPECT_EQ(
            RunPython("import json, os, sys\n"
                      "print(sorted(json.load(open(sys.argv[1]))['frames']) == sorted(os.listdir(sys.argv[2])))\n",
                      {dir.path + "/a.json", dir.path + "/out"}),
            "True\n")
            << label;
        std::vector<std::string> paths;
        for (size_t k = 0; k < corner.boxes.size(); ++k) paths.push_back(FramePath(dir.path + "/out", k, c.extension));
        const std::vector<Picture> frames = ReadPictures(paths);
        for (size_t k = 0; k < corner.boxes.size(); ++k) {
            const std::string bytes = ReadFileBytes(paths[k]);
            if (c.bmpBits != 0) {
                ASSERT_EQ(bytes.substr(0, 2), "BM") << label;
                // The bits per pixel of a BMP stand at byte 28: 14 bytes of file header, then 14
                // into the info header. The low byte is enough for 24 and 32.
                EXPECT_EQ(static_cast<unsigned char>(bytes[28]), c.bmpBits) << label;
            } else {
                ASSERT_EQ(bytes.substr(1, 3), "PNG") << label;
                // The colour type of a PNG stands at byte 25: 8 bytes of signature, 8 of chunk
                // length and name, 4 of width, 4 of height and 1 of bit depth. Type 6 has alpha
                // and type 2 has not.
                EXPECT_EQ(static_cast<unsigned char>(bytes[25]), c.clear ? 6 : 2) << label << ": colour type";
            }
            const SheetBox& b = corner.boxes[k];
            const Picture& frame = frames[k];
            ASSERT_EQ(frame.width, b.w() + 2) << label;
            ASSERT_EQ(frame.height, b.h() + 2) << label;
            for (int32_t y = 0; y < frame.height; ++y) {
                for (int32_t x = 0; x < frame.width; ++x) {
                    // The margin moves the box by one pixel inside the frame, so frame pixel (1,
                    // 1) is the box's top-left. For a box at x 0, the frame's first column falls
                    // on -1, off the sheet.
                    const int32_t sx = b.x0 + x - 1, sy = b.y0 + y - 1;
                    const bool inside = sx >= 0 && sy >= 0 && sx < corner.sheet.width && sy < corner.sheet.height;
                    // A margin pixel is expected to be background even where the sheet has
                    // something else there, such as a neighbouring sprite. The test for being
                    // inside comes first so that nothing is read off the sheet.
                    const Rgb p = inside && sx >= b.x0 && sx <= b.x1 && sy >= b.y0 && sy <= b.y1
                                      ? corner.sheet.at(sx, sy)
                                      : background;
                    // Clearing goes by colour and not by place, so background pixels between the
                    // parts of a sprite are expected to be clear as well as the margin.
                    if (c.clear && p == background) {
                        ASSERT_EQ(frame.at(x, y) & 0xFF, 0u) << label << " frame " << k << " at " << x << "," << y;
                    } else {
                        ASSERT_EQ(frame.at(x, y), Packed({p.r, p.g, p.b, 255}))
                            << label << " frame " << k << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(CutOptionsRun, PreviewMaskTintsEveryPixelTakenAsBackground) {
    WorkDir dir;
    const CutSheet<RgbaSheet> shadows = ShadowSheet(7);
    WriteFileBytes(dir.path + "/hero.png", EncodeRgbaPng(shadows.sheet));
    const ProgramResult r =
        RunZazoveVur({"--alpha-threshold", "32", "--no-frames", "--preview", "p.png", "--preview-mask", "hero.png"}, "",
                     In(dir.path));
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture preview = ReadPicture(dir.path + "/p.png");
    const Picture sheet = ReadPicture(dir.path + "/hero.png");
    // The sheet uses none of the loud colours: the tint is the first, magenta.
    const int tint[3] = {255, 0, 255};
    // Counts the pixels that went through the tint check, since the loop also passes over
    // outlines, labels and sprite pixels.
    int tinted = 0;
    for (int32_t y = 0; y < sheet.height; ++y) {
        for (int32_t x = 0; x < sheet.width; ++x) {
            const uint32_t p = sheet.at(x, y);
            const int alpha = static_cast<int>(p & 0xFF);
            // Outlines and labels are black and white, which no tinted pixel is.
            if (preview.at(x, y) == 0x000000FFu || preview.at(x, y) == 0xFFFFFFFFu) continue;
            // A pixel at or above the threshold belongs to a sprite and keeps its colour and its
            // alpha in the preview, even when it is partly transparent.
            if (alpha >= 32) {
                ASSERT_EQ(preview.at(x, y), p) << x << "," << y;
                continue;
            }
            // Half the pixel over mid grey, half the tint, opaque.
            uint32_t expected = 0xFF;
            for (int c = 0; c < 3; ++c) {
                const int channel = static_cast<int>((p >> (24 - 8 * c)) & 0xFF);
                // Adding 127 before dividing by 255 rounds to the nearest. A fully clear pixel
                // gives (128 * 255 + 127) / 255 = 128. Mixed with the tint, red becomes (128 + 255
                // + 1) / 2 = 192 and green (128 + 0 + 1) / 2 = 64, so the whole pixel is
                // 0xC040C0FF.
                const int over = (channel * alpha + 128 * (255 - alpha) + 127) / 255;
                expected |= static_cast<uint32_t>((over + tint[c] + 1) / 2) << (24 - 8 * c);
            }
            ASSERT_EQ(preview.at(x, y), expected) << x << "," << y;
            ++tinted;
        }
    }
    // More than half of the sheet must have been checked as tinted, or a preview covered by
    // outlines or lacking a mask could slip through.
    EXPECT_GT(tinted, sheet.width * sheet.height / 2);
}

TEST(CutOptionsRun, BadValuesAndAGridLargerThanTheSheetWriteNothing) {
    WorkDir dir;
    const TileSheet tiles = ExtrudedTiles(1);
    WriteFileBytes(dir.path + "/tiles.png", EncodeRgbaPng(tiles.sheet));
    // At 30 pixels high, this sheet cannot hold a single cell of 32 x 32. With an offset of 10 it
    // is also too narrow, as 10 + 32 is more than 40.
    WriteFileBytes(dir.path + "/small.bmp", EncodeBmp(Sheet(40, 30, {1, 2, 3})));
    const std::string usage = "Usage: ZazoveVur [OPTIONS] SHEET...\nTry 'ZazoveVur --help' for more.\n";
    struct Case {
        std::vector<std::string> args;
        std::string firstLine;
    };
    const Case cases[] = {
        {{"--tolerance", "300", "tiles.png"}, "--tolerance takes a number from 0 to 255, not \"300\""},
        {{"--grid", "32", "tiles.png"},
         "--grid takes the size of a cell as WIDTHxHEIGHT in pixels, such as 32x32, not \"32\""},
        {{"--offset", "4,4", "tiles.png"}, "--offset places the cells of --grid; give both"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // An atlas is asked for in each case, so that its absence after the loop shows that the
        // refused run wrote nothing.
        args.insert(args.begin(), {"--atlas", "a.json"});
        const ProgramResult r = RunZazoveVur(args, "", In(dir.path));
        EXPECT_EQ(r.status, 2) << c.firstLine;
        EXPECT_EQ(r.err, "ZazoveVur: " + c.firstLine + "\n" + usage);
        // Not even the banner is printed, as these arguments are refused before a sheet is opened.
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(Exists(dir.path + "/Frames"));
    EXPECT_FALSE(Exists(dir.path + "/a.json"));

    // Found once the sheet is read, before anything of it is written.
    const ProgramResult alone =
        RunZazoveVur({"--grid", "32x32", "--offset", "10,0", "--atlas", "a.json", "--preview", "p.png", "small.bmp"},
                     "", In(dir.path));
    // The status is 2, as for a bad argument, although this one shows only when the size of the
    // sheet is known. That is why the transcript below already has the banner and the sheet's
    // name.
    EXPECT_EQ(alone.status, 2);
    EXPECT_EQ(alone.err,
              "ZazoveVur: --grid \"32x32\" at --offset \"10,0\" is larger than the 40 x 30 pixels of \"small.bmp\"\n" +
                  usage);
    EXPECT_EQ(alone.out, kBanner + " Bitmap:  \"small.bmp\"\n Error: the grid's cells do not fit the sheet\n");
    for (const char* written : {"/Frames", "/a.json", "/p.png"}) EXPECT_FALSE(Exists(dir.path + written)) << written;

    // In a batch, the other sheets are still cut.
    const ProgramResult batch =
        RunZazoveVur({"-q", "--grid", "32x32", "-o", "out", "small.bmp", "tiles.png"}, "", In(dir.path));
    // One sheet that does not fit is enough to make the status of the whole batch 2, though the
    // other sheet is cut in full.
    EXPECT_EQ(batch.status, 2);
    EXPECT_EQ(batch.err, "ZazoveVur: --grid \"32x32\" is larger than the 40 x 30 pixels of \"small.bmp\"\n" + usage);
    // With several sheets, each has a folder of its own under the output folder, named after the
    // sheet without its extension. The refused sheet's folder is not even made.
    EXPECT_FALSE(Exists(dir.path + "/out/small"));
    EXPECT_TRUE(Exists(dir.path + "/out/tiles/00000.png"));
}
