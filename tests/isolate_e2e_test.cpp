// --isolate from the command line: every frame holds its own sprite's pixels
// alone, the pixels of other sprites inside its box cleared to the
// background colour, or to transparency where the frames carry alpha; read
// back by PIL. Without the option the frames are the boxes as they stand.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/bmp_variants.h"
#include "support/png_builder.h"
#include "support/reference_reader.h"
#include "support/run_program.h"
#include "support/transcript.h"

namespace {

// The sheet at distance 1, as the stages cut it. Three groups, each of a
// sprite that the single fusing pass leaves beside a box that grew over it:
// the sprite's turn comes first and finds nothing near, and only then does
// the other's first piece take a second one that reaches over it.
//  - A block (sprite 1) nested in the box of an upright bar with a foot,
//    joined by a shelf below the block (sprite 0).
//  - An L (sprite 2), and a turned L (up the right, along the bottom) joined
//    by a shelf that reaches under the first L's corner (sprite 3), whose
//    box takes in part of the first L, cut at its left edge.
//  - The same the other way round (sprites 4 and 5), the L's foot reaching
//    out of the other's box on the right.
// The sprites are numbered by their frames: one band, by XStart.
struct Piece {
    int32_t x0, y0, x1, y1;  // inclusive
    int sprite;
};
const Piece kPieces[] = {
    {7, 0, 10, 3, 1},  {15, 0, 16, 12, 0}, {12, 12, 16, 12, 0}, {3, 6, 13, 8, 0},                        //
    {29, 0, 30, 5, 2}, {26, 5, 30, 5, 2},  {48, 2, 49, 12, 3},  {39, 12, 49, 12, 3}, {28, 8, 38, 9, 3},  //
    {73, 0, 74, 5, 5}, {73, 5, 81, 5, 5},  {54, 2, 55, 12, 4},  {54, 12, 64, 12, 4}, {65, 8, 78, 9, 4},
};
constexpr int32_t kWidth = 83, kHeight = 14;

struct Box {
    int32_t x0, y0, x1, y1;
    int32_t w() const { return x1 - x0 + 1; }
    int32_t h() const { return y1 - y0 + 1; }
};
const Box kBoxes[] = {{3, 0, 16, 12}, {7, 0, 10, 3}, {26, 0, 30, 5}, {28, 2, 49, 12}, {54, 2, 78, 12}, {73, 0, 81, 5}};

// One pixel as written into the sheet and as expected back: red, green,
// blue, alpha.
using Rgba8 = std::vector<unsigned>;
const Rgba8 kWhite = {255, 255, 255, 255};
const Rgba8 kClear = {255, 255, 255, 0};  // transparent, hiding white

// The pixels of the sheet, and the sprite each belongs to (-1: background).
struct Model {
    std::vector<int> owner;
    std::vector<Rgba8> pixels;
    int at(int32_t x, int32_t y) const { return owner[static_cast<size_t>(y * kWidth + x)]; }
    const Rgba8& pixel(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y * kWidth + x)]; }
};

// Every sprite pixel of its own colour. With alpha the background is
// transparent, hiding white, but black at (5, 2) inside sprite 0's box and
// red at (0, 0); a pixel of sprite 1 and one of sprite 2 inside sprite 3's
// box are half transparent.
Model MakeModel(bool alpha) {
    Model m;
    m.owner.assign(kWidth * kHeight, -1);
    m.pixels.assign(kWidth * kHeight, alpha ? kClear : kWhite);
    if (alpha) {
        m.pixels[2 * kWidth + 5] = {0, 0, 0, 0};
        m.pixels[0] = {200, 0, 0, 0};
    }
    for (const Piece& p : kPieces) {
        for (int32_t y = p.y0; y <= p.y1; ++y) {
            for (int32_t x = p.x0; x <= p.x1; ++x) {
                m.owner[static_cast<size_t>(y * kWidth + x)] = p.sprite;
                m.pixels[static_cast<size_t>(y * kWidth + x)] = {30u + 35u * static_cast<unsigned>(p.sprite),
                                                                 20u + 12u * static_cast<unsigned>(y),
                                                                 10u + 3u * static_cast<unsigned>(x), 255};
            }
        }
    }
    if (alpha) {
        m.pixels[1 * kWidth + 8][3] = 128;
        m.pixels[4 * kWidth + 29][3] = 100;
    }
    return m;
}

// The opaque model as a sheet of the BMP builder.
Sheet OpaqueSheet(const Model& m) {
    Sheet sheet(kWidth, kHeight);
    for (size_t k = 0; k < m.pixels.size(); ++k) {
        const Rgba8& p = m.pixels[k];
        sheet.pixels[k] = {static_cast<uint8_t>(p[2]), static_cast<uint8_t>(p[1]), static_cast<uint8_t>(p[0])};
    }
    return sheet;
}

std::string AsBmp24(const Model& m) { return EncodeBmp(OpaqueSheet(m)); }

std::string AsPng(const Model& m, bool alpha) {
    PngImage png;
    png.width = kWidth;
    png.height = kHeight;
    png.colourType = alpha ? 6 : 2;
    for (const Rgba8& p : m.pixels) {
        png.samples.insert(png.samples.end(),
                           {static_cast<uint16_t>(p[0]), static_cast<uint16_t>(p[1]), static_cast<uint16_t>(p[2])});
        if (alpha) png.samples.push_back(static_cast<uint16_t>(p[3]));
    }
    return EncodePng(png);
}

std::string AsBmp32(const Model& m) {
    Picture picture(kWidth, kHeight);
    for (size_t k = 0; k < m.pixels.size(); ++k) {
        const Rgba8& p = m.pixels[k];
        picture.pixels[k] = {static_cast<uint8_t>(p[0]), static_cast<uint8_t>(p[1]), static_cast<uint8_t>(p[2]),
                             static_cast<uint8_t>(p[3])};
    }
    const BmpVariant v{
        "v5-32-alpha", BmpForm::V5_124, 32, BmpCode::BitFields, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}};
    return EncodeBmpVariant(picture, v);
}

struct Form {
    const char* name;
    const char* sheet;  // the file name
    bool alpha;         // whether its frames carry alpha
    std::string (*encode)(const Model&);
    const char* frame;  // the frames' extension
    // A frame's blank pixel, around the box and where another sprite's
    // pixel stood: the background colour, or transparent, hiding the colour
    // of the first transparent pixel that the reader met.
    Rgba8 blank;
};
const Form kForms[] = {
    {"24-bit BMP", "sheet.bmp", false, AsBmp24, ".bmp", kWhite},
    {"RGB PNG", "sheet.png", false, [](const Model& m) { return AsPng(m, false); }, ".png", kWhite},
    {"RGBA PNG", "sheet.png", true, [](const Model& m) { return AsPng(m, true); }, ".png", {200, 0, 0, 0}},
    {"32-bit BMP with alpha (bottom row first)", "sheet.bmp", true, AsBmp32, ".bmp", kClear},
};

std::string FramePath(const std::string& dir, size_t k, const char* extension) {
    std::string name = FrameName(k);
    name.replace(name.rfind('.'), std::string::npos, extension);
    return dir + "/Frames/" + name;
}

// Runs the cut and reads every frame back, checking each pixel of frame k
// (a margin around the box: background) against want(k, x, y) at sheet
// position (x, y) inside the box.
template <class Want>
void ExpectFrames(const Form& form, const std::vector<std::string>& options, int32_t margin, Want&& want,
                  std::string* transcript = nullptr) {
    WorkDir dir;
    const Model model = MakeModel(form.alpha);
    WriteFileBytes(dir.path + "/" + form.sheet, form.encode(model));
    std::vector<std::string> args = options;
    args.push_back(form.sheet);
    const ProgramResult r = RunZazoveVur(args, "", {dir.path, ""});
    ASSERT_EQ(r.status, 0) << r.err;
    if (transcript != nullptr) *transcript = r.out;
    ASSERT_NE(r.out.find(" -> 6 Sprites were found"), std::string::npos) << r.out;
    std::vector<std::string> paths;
    for (size_t k = 0; k < std::size(kBoxes); ++k) paths.push_back(FramePath(dir.path, k, form.frame));
    const std::vector<ReferenceImage> frames = ReferenceDecode(paths);
    for (size_t k = 0; k < std::size(kBoxes); ++k) {
        const Box& b = kBoxes[k];
        const ReferenceImage& frame = frames[k];
        ASSERT_EQ(frame.reader, "pil") << paths[k] << " " << frame.refusal;
        ASSERT_EQ(frame.width, b.w() + 2 * margin) << k;
        ASSERT_EQ(frame.height, b.h() + 2 * margin) << k;
        for (int32_t y = 0; y < frame.height; ++y) {
            for (int32_t x = 0; x < frame.width; ++x) {
                const int32_t sx = b.x0 + x - margin, sy = b.y0 + y - margin;
                const bool inBox = sx >= b.x0 && sx <= b.x1 && sy >= b.y0 && sy <= b.y1;
                const auto* got = reinterpret_cast<const unsigned char*>(frame.rgba.data() + 4 * (y * frame.width + x));
                const Rgba8 expected = inBox ? want(model, static_cast<int>(k), sx, sy) : form.blank;
                ASSERT_EQ((Rgba8{got[0], got[1], got[2], got[3]}), expected)
                    << form.name << ", frame " << k << " at sheet " << sx << "," << sy;
            }
        }
    }
}

}  // namespace

TEST(IsolateEndToEnd, EachFrameHoldsItsOwnSpriteAlone) {
    for (const Form& form : kForms) {
        // Another sprite's pixel is cleared; the background, even one hiding
        // another colour, stays as it is.
        const auto own = [&form](const Model& m, int sprite, int32_t x, int32_t y) {
            const int owner = m.at(x, y);
            return owner == sprite || owner < 0 ? m.pixel(x, y) : form.blank;
        };
        std::string isolated, plain;
        for (const int32_t margin : {0, 2}) {
            SCOPED_TRACE(testing::Message() << form.name << ", margin " << margin);
            std::vector<std::string> args = {"--isolate"};
            if (margin > 0) args.insert(args.end(), {"--margin", std::to_string(margin)});
            ExpectFrames(form, args, margin, own, margin == 0 ? &isolated : nullptr);
            if (HasFatalFailure()) return;
        }
        // Without the option every pixel of the box is the sheet's; the
        // transcript is the same either way.
        const auto sheet = [](const Model& m, int, int32_t x, int32_t y) { return m.pixel(x, y); };
        ExpectFrames(form, {}, 0, sheet, &plain);
        if (HasFatalFailure()) return;
        EXPECT_EQ(isolated, plain) << form.name;
    }
}

// Without --isolate a 24-bit frame is the box cut out of the sheet, byte for
// byte, as before the option was there.
TEST(IsolateEndToEnd, WithoutTheOptionFramesAreTheBoxesByteForByte) {
    WorkDir dir;
    const Sheet sheet = OpaqueSheet(MakeModel(false));
    WriteFileBytes(dir.path + "/sheet.bmp", EncodeBmp(sheet));
    const ProgramResult r = RunZazoveVur({"sheet.bmp"}, "", {dir.path, ""});
    ASSERT_EQ(r.status, 0) << r.err;
    for (size_t k = 0; k < std::size(kBoxes); ++k) {
        const Box& b = kBoxes[k];
        EXPECT_EQ(ReadFileBytes(FramePath(dir.path, k, ".bmp")), FrameBmp(sheet, b.x0, b.y0, b.x1, b.y1)) << k;
    }
    EXPECT_FALSE(Exists(FramePath(dir.path, std::size(kBoxes), ".bmp")));
}

// Boxes that --min-size drops take their runs with them: the frames that stay
// are numbered without gaps, each still holds its own sprite alone, and the
// dropped sprite's pixels are cleared from the box they lay in.
TEST(IsolateEndToEnd, DroppedBoxesKeepTheOthersApart) {
    const Form& form = kForms[0];
    WorkDir dir;
    const Model model = MakeModel(form.alpha);
    WriteFileBytes(dir.path + "/" + form.sheet, form.encode(model));
    // Sprite 1, the 4 x 4 block, is the only box narrower and shorter than 5.
    const ProgramResult r = RunZazoveVur({"--isolate", "--min-size", "5", form.sheet}, "", {dir.path, ""});
    ASSERT_EQ(r.status, 0) << r.err;
    const int kept[] = {0, 2, 3, 4, 5};
    std::vector<std::string> paths;
    for (size_t k = 0; k < std::size(kept); ++k) paths.push_back(FramePath(dir.path, k, form.frame));
    EXPECT_FALSE(Exists(FramePath(dir.path, std::size(kept), form.frame)));
    const std::vector<ReferenceImage> frames = ReferenceDecode(paths);
    for (size_t k = 0; k < std::size(kept); ++k) {
        const Box& b = kBoxes[kept[k]];
        const ReferenceImage& frame = frames[k];
        ASSERT_EQ(frame.reader, "pil") << paths[k] << " " << frame.refusal;
        ASSERT_EQ(frame.width, b.w()) << k;
        ASSERT_EQ(frame.height, b.h()) << k;
        for (int32_t y = 0; y < frame.height; ++y) {
            for (int32_t x = 0; x < frame.width; ++x) {
                const int owner = model.at(b.x0 + x, b.y0 + y);
                const Rgba8 expected = owner == kept[k] || owner < 0 ? model.pixel(b.x0 + x, b.y0 + y) : form.blank;
                const auto* got = reinterpret_cast<const unsigned char*>(frame.rgba.data() + 4 * (y * frame.width + x));
                ASSERT_EQ((Rgba8{got[0], got[1], got[2], got[3]}), expected)
                    << "frame " << k << " at " << x << "," << y;
            }
        }
    }
}
