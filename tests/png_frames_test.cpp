// PNG sheets give PNG frames: the whole program over PNG sheets of several
// forms, every frame read back by PIL and compared with PIL's own reading of
// the sheet, pixel for pixel, colours under transparent pixels included.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/work_buffer.h"
#include "output/png_encoder.h"
#include "support/bmp_builder.h"
#include "support/memory_sink.h"
#include "support/pil_decode.h"
#include "support/png_builder.h"
#include "support/python_reader.h"
#include "support/run_program.h"
#include "support/sheet_gen.h"
#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;

struct Box {
    uint32_t x0, x1, y0, y1;
};

std::string PngFrameName(size_t index) {
    const std::string bmp = FrameName(index);
    return bmp.substr(0, bmp.size() - 4) + ".png";
}

// The boxes of the transcript's sprite list, in order.
std::vector<Box> ReportedBoxes(const std::string& transcript) {
    std::vector<Box> boxes;
    std::istringstream lines(transcript);
    for (std::string line; std::getline(lines, line);) {
        Box b{};
        if (std::sscanf(line.c_str(), "  Sprite: %*u X Start %u X End %u", &b.x0, &b.x1) != 2) continue;
        if (!std::getline(lines, line) || std::sscanf(line.c_str(), " Y Start %u Y End %u", &b.y0, &b.y1) != 2) break;
        boxes.push_back(b);
    }
    return boxes;
}

// A sheet of a few sprites on a plain background, in the given PNG form.
// With transparency the background is transparent (through alpha, tRNS or
// a palette entry), hiding mostly one colour and sometimes others where the
// form can hide any.
PngImage SpriteSheet(uint64_t seed, int colourType, int bitDepth, bool interlaced, bool transparent) {
    const Sheet sheet = RandomSheet(seed, SheetKind::Blobs, 61, 43);
    const Rgb back = sheet.at(0, 0);
    PngImage image;
    image.width = static_cast<uint32_t>(sheet.width);
    image.height = static_cast<uint32_t>(sheet.height);
    image.colourType = colourType;
    image.bitDepth = bitDepth;
    image.interlaced = interlaced;
    SheetRng rng(seed + 1);
    const int shift = bitDepth == 16 ? 8 : 0;
    auto sample = [&](uint8_t v) { return static_cast<uint16_t>((v << shift) | (shift ? rng.Next() % 256 : 0)); };
    if (colourType == 3) {
        // The palette: the background first, then each colour as it turns up.
        image.palette.push_back({back.r, back.g, back.b});
        for (const Rgb& p : sheet.pixels) {
            size_t index = 0;
            while (index < image.palette.size() && image.palette[index] != std::array<uint8_t, 3>{p.r, p.g, p.b})
                ++index;
            if (index == image.palette.size()) image.palette.push_back({p.r, p.g, p.b});
            image.samples.push_back(static_cast<uint16_t>(index));
        }
        if (image.palette.size() > 256) throw std::runtime_error("too many colours for a palette");
        if (transparent) image.paletteAlpha = {0, 255, 90};
        return image;
    }
    for (const Rgb& p : sheet.pixels) {
        const bool clear = transparent && p == back;
        const bool odd = clear && colourType == 6 && rng.Chance(1, 8);
        const Rgb hidden = odd ? Rgb{static_cast<uint8_t>(rng.Next()), static_cast<uint8_t>(rng.Next()),
                                     static_cast<uint8_t>(rng.Next())}
                               : p;
        image.samples.insert(image.samples.end(), {sample(hidden.r), sample(hidden.g), sample(hidden.b)});
        if (colourType == 6) {
            const uint8_t alpha = clear ? 0 : transparent && rng.Chance(1, 9) ? static_cast<uint8_t>(rng.Next()) : 255;
            image.samples.push_back(sample(alpha));
        }
    }
    if (colourType == 2 && transparent) {
        image.key = std::array<uint16_t, 3>{image.samples[0], image.samples[1], image.samples[2]};
    }
    return image;
}

struct FrameCase {
    const char* name;
    int colourType, bitDepth;
    bool interlaced, transparent;
    int frameColourType;  // 2: RGB frames, 6: RGBA frames
};
// By name: printed as bytes, the padding behind the flags would be read
// uninitialised.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class PngFrames : public testing::TestWithParam<FrameCase> {};

TEST_P(PngFrames, EveryPixelKeepsItsColourAndAlpha) {
    const FrameCase& c = GetParam();
    WorkDir dir;
    const std::string sheetPath = dir.path + "/sheet.png";
    WriteFileBytes(sheetPath, EncodePng(SpriteSheet(7, c.colourType, c.bitDepth, c.interlaced, c.transparent)));
    const DecodedPng sheet = DecodeWithPil(sheetPath);
    ASSERT_GT(sheet.width, 0u);

    const ProgramResult result = RunZazoveVur("sheet.png\n1\n", {dir.path, ""});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<Box> boxes = ReportedBoxes(result.out);
    ASSERT_GE(boxes.size(), 3u) << result.out;
    EXPECT_NE(result.out.find(FrameLines(std::vector<bool>(boxes.size(), true))), std::string::npos) << result.out;

    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path + "/Frames")) {
        EXPECT_EQ(entry.path().extension().string(), ".png") << entry.path();
        ++files;
    }
    EXPECT_EQ(files, boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        const Box& b = boxes[i];
        const std::string path = dir.path + "/Frames/" + PngFrameName(i);
        const std::string file = ReadFileBytes(path);
        ASSERT_GT(file.size(), 33u);
        EXPECT_EQ(file[24], 8) << "bit depth";
        EXPECT_EQ(file[25], c.frameColourType) << "colour type";
        const DecodedPng frame = DecodeWithPil(path);
        ASSERT_EQ(frame.width, b.x1 - b.x0 + 1);
        ASSERT_EQ(frame.height, b.y1 - b.y0 + 1);
        std::string expected;
        for (uint32_t y = b.y0; y <= b.y1; ++y)
            expected += sheet.rgba.substr(4 * (size_t{y} * sheet.width + b.x0), 4 * size_t{frame.width});
        EXPECT_TRUE(frame.rgba == expected);
    }
}

INSTANTIATE_TEST_SUITE_P(SheetForms, PngFrames,
                         testing::Values(FrameCase{"OpaqueRgb", 2, 8, false, false, 2},
                                         FrameCase{"OpaqueRgb16Interlaced", 2, 16, true, false, 2},
                                         FrameCase{"RgbWithKey", 2, 8, false, true, 6},
                                         FrameCase{"RgbaWithHiddenColours", 6, 8, false, true, 6},
                                         FrameCase{"Rgba16Interlaced", 6, 16, true, true, 6},
                                         FrameCase{"OpaqueRgbaIsRgb", 6, 8, false, false, 2},
                                         FrameCase{"PaletteWithAlpha", 3, 8, false, true, 6}),
                         [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

// Padded frames of a PNG sheet, placed as the atlas says: the sprite's
// pixels as read, and around them the sheet's background: for a
// transparent sheet fully transparent pixels with the colour its
// transparent pixels hid (the top-left one's, on these sheets), for an
// opaque sheet its top-left colour. The atlas names the PNG files.
TEST(PngFramesPadded, TheMarginIsTheSheetsBackgroundAndTheAtlasNamesThePngFiles) {
    const std::string readAtlas =
        "import json, sys\n"
        "for name, f in json.load(open(sys.argv[1]))['frames'].items():\n"
        "    r, s, o = f['frame'], f['spriteSourceSize'], f['sourceSize']\n"
        "    print(name, r['x'], r['y'], r['w'], r['h'], s['x'], s['y'], o['w'], o['h'])\n";
    for (const bool transparent : {true, false}) {
        SCOPED_TRACE(transparent ? "transparent sheet" : "opaque sheet");
        WorkDir dir;
        const std::string sheetPath = dir.path + "/sheet.png";
        WriteFileBytes(sheetPath, EncodePng(SpriteSheet(7, 6, 8, false, transparent)));
        const DecodedPng sheet = DecodeWithPil(sheetPath);
        ASSERT_GT(sheet.width, 0u);
        const std::string background = sheet.rgba.substr(0, 4);
        ASSERT_EQ(background[3], transparent ? '\0' : '\xff');

        const ProgramResult result =
            RunZazoveVur({"--same-size", "--anchor", "center", "--margin", "2", "--atlas", "atlas.json", "sheet.png"},
                         "", {dir.path, ""});
        ASSERT_EQ(result.status, 0) << result.err;
        std::istringstream atlas(RunPython(readAtlas, {dir.path + "/atlas.json"}));
        size_t frames = 0;
        std::string name;
        for (uint32_t x0, y0, w, h, ox, oy, fw, fh; atlas >> name >> x0 >> y0 >> w >> h >> ox >> oy >> fw >> fh;) {
            SCOPED_TRACE(name);
            EXPECT_EQ(name, PngFrameName(frames));
            ++frames;
            const DecodedPng frame = DecodeWithPil(dir.path + "/Frames/" + name);
            ASSERT_EQ(frame.width, fw);
            ASSERT_EQ(frame.height, fh);
            ASSERT_GE(fw, w + 4);
            std::string expected;
            for (uint32_t y = 0; y < fh; ++y) {
                for (uint32_t x = 0; x < fw; ++x) {
                    const bool inBox = x >= ox && x < ox + w && y >= oy && y < oy + h;
                    expected += inBox ? sheet.rgba.substr(4 * (size_t{y0 + y - oy} * sheet.width + x0 + x - ox), 4)
                                      : background;
                }
            }
            EXPECT_TRUE(frame.rgba == expected);
        }
        EXPECT_GE(frames, 3u);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path + "/Frames"), fs::directory_iterator{}),
                  static_cast<std::ptrdiff_t>(frames));
    }
}

// Three sprites in a row on a transparent background: small opaque squares
// at either end and between them 80 x 80 pixels of noise, whose RGBA frame
// deflates to no less than its 25600 bytes.
std::string NoisySheet() {
    PngImage image;
    image.width = 100;
    image.height = 82;
    SheetRng rng(5);
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            const bool square = (x >= 1 && x <= 4) || (x >= 95 && x <= 98);
            const bool sprite = (square && y >= 1 && y <= 4) || (x >= 10 && x <= 89 && y >= 1 && y <= 80);
            for (int c = 0; c < 3; ++c) image.samples.push_back(sprite ? static_cast<uint16_t>(rng.Next() % 256) : 0);
            image.samples.push_back(sprite ? 255 : 0);
        }
    }
    return EncodePng(image);
}

// The frames go through the same temporary file and rename as BMP frames:
// a frame that cannot be written whole, because a folder stands at its name
// or the disk fills up part way through it, fails alone and leaves nothing
// half-written or temporary behind.
TEST(PngFramesFault, AFrameThatCannotBeWrittenFailsAloneAndLeavesNoFile) {
    struct Case {
        const char* name;
        const char* preamble;
        bool folderInTheWay;
    };
    // 20 blocks of the shell's (512 or 1024 bytes): below the middle frame,
    // far above the other two.
    const Case cases[] = {{"a folder at the frame's name", "", true}, {"a full disk", "ulimit -f 20", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkDir dir;
        WriteFileBytes(dir.path + "/sheet.png", NoisySheet());
        if (c.folderInTheWay) fs::create_directories(dir.path + "/Frames/00001.png");
        const ProgramResult result = RunZazoveVur("sheet.png\n1\n", {dir.path, c.preamble});
        EXPECT_EQ(result.status, 1);
        ASSERT_EQ(ReportedBoxes(result.out).size(), 3u) << result.out;
        EXPECT_NE(result.out.find(FrameLines({true, false, true})), std::string::npos) << result.out;
        EXPECT_NE(result.err.find("00001.png"), std::string::npos) << result.err;
        EXPECT_EQ(fs::is_directory(dir.path + "/Frames/00001.png"), c.folderInTheWay);
        size_t files = 0;
        for (const auto& entry : fs::directory_iterator(dir.path + "/Frames")) {
            const std::string name = entry.path().filename().string();
            ++files;
            if (name != "00001.png") {
                EXPECT_GT(DecodeWithPil(entry.path().string()).width, 0u) << name;
            }
        }
        EXPECT_EQ(files, c.folderInTheWay ? 3u : 2u);
    }
}

}  // namespace

// An image deflated in pieces on several threads (the packed sheet's pages):
// the same file for any number of threads, and PIL reads every pixel of it,
// across the pieces' seams and in the last, short piece.
TEST(PngFramesInPieces, TheSameFileForAnyNumberOfThreadsAndPilReadsEveryPixel) {
    RunState run;
    const int32_t width = 700, height = 900;  // 2.5 MB of rows: three pieces
    run.BitmapLine = 4 * width;
    run.BitmapSize = run.BitmapLine * height;
    AdjustRam(&run.Bitmap, run.BitmapSize);
    run.SheetAlpha = true;
    std::string expected;
    auto* pixels = reinterpret_cast<unsigned char*>(run.Bitmap);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Runs of one colour, a gradient and noise: pieces that deflate
            // to very different sizes. Bitmap holds 255 - alpha, blue, green, red.
            const auto r = static_cast<unsigned char>(x / 50 * 17), g = static_cast<unsigned char>(y),
                       b = static_cast<unsigned char>((x * 7919u + y * 104729u) >> 3);
            const unsigned char a = y % 300 < 100 ? 255 : static_cast<unsigned char>(x);
            unsigned char* p = pixels + 4 * (static_cast<size_t>(y) * width + x);
            if (a == 0) {
                p[0] = 0xFF, p[1] = p[2] = p[3] = 0;
                expected += std::string("\0\0\0\0", 4);
                continue;
            }
            p[0] = static_cast<unsigned char>(255 - a), p[1] = b, p[2] = g, p[3] = r;
            expected += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b), static_cast<char>(a)};
        }
    }
    Frame whole;
    whole.box = {0, width - 1, 0, height - 1};
    whole.place = {width, height, 0, 0};
    std::string files[3];
    const unsigned threads[3] = {1, 2, 7};
    for (int k = 0; k < 3; ++k) {
        PngEncoder encoder(kPngWholeBytesLimit, threads[k]);
        MemorySink sink;
        std::string reason;
        ASSERT_TRUE(encoder.Encode(run, whole, sink, reason)) << reason;
        files[k] = sink.bytes;
    }
    EXPECT_EQ(files[1], files[0]);
    EXPECT_EQ(files[2], files[0]);
    const std::string path = (std::filesystem::temp_directory_path() / "zuvavo-pieces.png").string();
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(files[0].data(), 1, files[0].size(), file);
        std::fclose(file);
    }
    const DecodedPng decoded = DecodeWithPil(path);
    std::filesystem::remove(path);
    ASSERT_EQ(decoded.width, static_cast<uint32_t>(width));
    ASSERT_EQ(decoded.height, static_cast<uint32_t>(height));
    // Fully transparent pixels are black in the file.
    EXPECT_TRUE(decoded.rgba == expected);
}
