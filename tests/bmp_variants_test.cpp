// Every BMP form the reader takes, made by our own encoder from one picture:
// each must load to the Bitmap that the picture stands for, agree with PIL,
// and cut into the same boxes and frames as the picture's 24-bit file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/hidden_colours.h"
#include "core/run_state.h"
#include "sheet/sheet_loader.h"
#include "support/bmp_builder.h"
#include "support/bmp_variants.h"
#include "support/bytes_file.h"
#include "support/reference_reader.h"
#include "support/run_program.h"
#include "support/sheet_gen.h"
#include "support/transcript.h"

namespace {

// Loads the bytes as the run does; returns the refusal ("" when loaded).
std::string Read(RunState& run, const std::string& bytes) {
    const BytesFile sheet(bytes);
    return ReadSheet(run, sheet.file());
}

// Sprites on a white or a transparent background, in `colours` colours
// counting the background; every channel 0 or 255, so that every depth and
// mask holds them exactly.
Picture Sprites(int colours, bool transparent) {
    const Rgba inks[] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    auto ink = [&](int i) { return inks[i % (colours - 1)]; };
    Picture p(29, 17, transparent ? Rgba{255, 255, 255, 0} : Rgba{255, 255, 255});
    p.Fill(1, 1, 4, 3, ink(0));
    p.Fill(2, 4, 2, 8, ink(1));
    for (int32_t y = 10; y < 16; ++y)
        for (int32_t x = 1; x < 9; ++x)
            if ((x + y) % 2 == 0) p.at(x, y) = ink(2);
    p.at(12, 2) = ink(3);
    p.Fill(12, 6, 20, 6, ink(4));                           // one row, long enough for a run
    for (int32_t x = 12; x < 20; ++x) p.at(x, 8) = ink(x);  // differing neighbours: an absolute run
    p.Fill(26, 0, 28, 16, ink(5));                          // along the right edge
    if (transparent) {  // transparent pixels that hide other colours than the background's
        p.at(22, 12) = {0, 0, 255, 0};
        p.at(23, 12) = {255, 0, 0, 0};
        p.at(4, 11) = {0, 255, 0, 0};  // inside a sprite's box: its frame gives it back
    }
    return p;
}

int ColoursFor(const BmpVariant& v) { return v.bits == 1 ? 2 : v.bits == 2 ? 4 : 8; }

Picture PictureFor(const BmpVariant& v) { return Sprites(ColoursFor(v), CarriesAlpha(v) || v.code == BmpCode::Rle); }

// The Bitmap a picture stands for.
std::string ExpectedBitmap(const Picture& p) {
    std::string bytes;
    for (const Rgba& c : p.pixels) {
        if (c.a == 0) {
            bytes += std::string("\xFF\0\0\0", 4);
        } else {
            bytes +=
                {static_cast<char>(255 - c.a), static_cast<char>(c.b), static_cast<char>(c.g), static_cast<char>(c.r)};
        }
    }
    return bytes;
}

// The same image in a form that PIL or ImageMagick reads. Neither reads
// the 16-byte OS/2 header (it becomes the 40-byte header with the fields it
// leaves out zero), the 52-byte header (ImageMagick reads an alpha mask
// behind it: one of 0 is put there, making it the 56-byte header) or
// BI_ALPHABITFIELDS (its four masks behind a 40-byte header are exactly a
// 56-byte header with BI_BITFIELDS). The pixel data stays as it is.
std::string ForTheReaders(const BmpVariant& v, std::string bytes) {
    auto grow = [&](size_t at, size_t count, uint32_t info) {
        bytes.insert(at, count, '\0');
        PutLe32(bytes, 2, static_cast<uint32_t>(bytes.size()));
        PutLe32(bytes, 10, static_cast<uint32_t>(GetLe32(bytes, 10) + count));
        PutLe32(bytes, 14, info);
    };
    if (v.form == BmpForm::Os2_16) grow(14 + 16, 24, 40);
    if (v.form == BmpForm::V2_52) grow(14 + 52, 4, 56);
    if (v.code == BmpCode::AlphaBitFields) {
        PutLe32(bytes, 14, 56);
        PutLe32(bytes, 30, 3);
    }
    return bytes;
}

// How a channel of `bits` bits as the reader gave it must match ours, which
// scales a field to 8 bits and rounds. PIL scales and truncates, so ours may
// stand 1 above. ImageMagick shifts instead of scaling: a narrower field
// keeps its bits at the top (a 4-bit 15 becomes 240, ours 255); a wider one
// loses its low bits (a 10-bit 1020 becomes 255, ours 254).
bool ChannelAgrees(unsigned ours, unsigned theirs, int bits, const std::string& reader) {
    if (bits == 8) return ours == theirs;
    if (reader == "pil") return ours == theirs || ours == theirs + 1;
    if (bits < 8) return (ours >> (8 - bits)) == (theirs >> (8 - bits));
    return ours + 1 >= theirs && ours <= theirs + 1;
}

// The width of each channel's field: red, green, blue, alpha.
std::array<int, 4> ChannelBits(const BmpVariant& v) {
    if (v.code == BmpCode::BitFields || v.code == BmpCode::AlphaBitFields) {
        std::array<int, 4> bits{};
        for (size_t c = 0; c < 4; ++c) bits[c] = v.masks[c] == 0 ? 8 : std::popcount(v.masks[c]);
        return bits;
    }
    if (v.bits == 16) return {5, 5, 5, 8};
    return {8, 8, 8, 8};
}

// A picture of many colours and, where the form has alpha, many alphas, to
// hold up every field width against the readers.
Picture Graded(bool alpha) {
    Picture p(29, 17);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
            p.at(x, y) = {static_cast<uint8_t>(x * 37 + y * 11), static_cast<uint8_t>(x * 13 + y * 29),
                          static_cast<uint8_t>(x * 7 + y * 53), static_cast<uint8_t>(alpha ? x * 19 + y * 5 : 255)};
    return p;
}

std::string Bitmap(const RunState& run) { return std::string(run.Bitmap, static_cast<size_t>(run.BitmapSize)); }

}  // namespace

TEST(BmpVariants, EachLoadsToThePictureItHolds) {
    for (const BmpVariant& v : ExactVariants()) {
        const Picture picture = PictureFor(v);
        RunState run;
        ASSERT_EQ(Read(run, EncodeBmpVariant(picture, v)), "") << v.name;
        EXPECT_EQ(run.BitmapLine, 4 * picture.width) << v.name;
        EXPECT_EQ(run.BitmapLoc, run.BitmapSize) << v.name;
        EXPECT_EQ(Bitmap(run), ExpectedBitmap(picture)) << v.name;
        EXPECT_EQ(run.SheetAlpha, CarriesAlpha(v) || v.code == BmpCode::Rle) << v.name;
        EXPECT_EQ(run.SheetKind, "bmp");
        // What transparent pixels hid: their own colours behind an alpha
        // mask; nothing (black) where RLE codes left them unset.
        for (int32_t y = 0; y < picture.height; ++y)
            for (int32_t x = 0; x < picture.width; ++x) {
                const Rgba c = picture.at(x, y);
                if (c.a != 0) continue;
                unsigned char rgb[3];
                HiddenColourAt(run, x, y, rgb);
                const std::vector<unsigned> want =
                    CarriesAlpha(v) ? std::vector<unsigned>{c.r, c.g, c.b} : std::vector<unsigned>{0, 0, 0};
                ASSERT_EQ((std::vector<unsigned>{rgb[0], rgb[1], rgb[2]}), want) << v.name << " x " << x << " y " << y;
            }
    }
}

// A row longer than the read chunk comes in pieces of 8 pixels, which
// start on a byte at every depth; a chunk of 1 byte puts every row of every
// form through them.
TEST(BmpVariants, RowsReadInPiecesLoadThePictureTheyHold) {
    for (const BmpVariant& v : ExactVariants()) {
        if (v.code == BmpCode::Rle) continue;
        Picture picture = PictureFor(v);
        // A second colour hidden under transparency, in the third piece.
        if (CarriesAlpha(v)) picture.at(20, 0) = {0, 255, 0, 0};
        const std::string bytes = EncodeBmpVariant(picture, v);
        const BytesFile sheet(bytes);
        const ReadOnlyFile& fd = sheet.file();
        SheetHeader header;
        ASSERT_EQ(GetBitmapInfo(fd, header), "") << v.name;
        RunState run, whole;
        ASSERT_EQ(LoadSheet(run, fd, header, 1), "") << v.name;
        EXPECT_EQ(Bitmap(run), ExpectedBitmap(picture)) << v.name;
        // What the transparent pixels hid is kept from the pieces as well.
        ASSERT_EQ(LoadSheet(whole, fd, header), "") << v.name;
        EXPECT_EQ(std::string(run.HiddenColour, run.HiddenColour + 3),
                  std::string(whole.HiddenColour, whole.HiddenColour + 3))
            << v.name;
        EXPECT_EQ(std::string(run.HiddenColours, static_cast<size_t>(run.HiddenColoursSize)),
                  std::string(whole.HiddenColours, static_cast<size_t>(whole.HiddenColoursSize)))
            << v.name;
        if (CarriesAlpha(v)) {
            EXPECT_NE(whole.HiddenColours, nullptr) << v.name;
        }
    }
}

// An index past a short palette is told at its own column, whether its row
// comes whole or in pieces.
TEST(BmpVariants, IndexPastThePaletteIsToldWhereItStands) {
    const BmpVariant v{"short-palette", BmpForm::Info40, 8, BmpCode::Rgb, {}, false, true};
    const Picture picture = Sprites(8, false);
    std::string bytes = EncodeBmpVariant(picture, v);
    const size_t dataOffset = GetLe32(bytes, 10);
    const int32_t x = 27, y = 5, rowSize = (picture.width * 8 + 31) / 32 * 4;
    bytes[dataOffset + static_cast<size_t>((picture.height - 1 - y) * rowSize + x)] = static_cast<char>(0xFE);
    const BytesFile sheet(bytes);
    const ReadOnlyFile& fd = sheet.file();
    SheetHeader header;
    ASSERT_EQ(GetBitmapInfo(fd, header), "");
    const std::string reason = "the pixel at x 27, y 5 has palette index 254, past its " +
                               std::to_string(header.paletteSize) + "-colour palette";
    for (const size_t chunk : {kFileChunkBytes, size_t{1}}) {
        RunState run;
        EXPECT_EQ(LoadSheet(run, fd, header, chunk), reason) << chunk;
    }
}

// Bits that no alpha mask names carry no alpha: the fourth byte of 32-bit
// pixels without bit fields (even under a header whose alpha mask field is
// set), or with three masks only; the top bit of 5-5-5 pixels. The sheet
// stays opaque, its frames 24-bit.
TEST(BmpVariants, BitsOutsideTheMasksCarryNoAlpha) {
    using F = BmpForm;
    const std::array<uint32_t, 4> none{};
    const std::array<uint32_t, 4> bgr{0x00FF0000, 0x0000FF00, 0x000000FF, 0};
    struct Case {
        BmpVariant variant;
        bool headerAlphaMask;  // an alpha mask in a header that says BI_RGB
    };
    const Case cases[] = {
        {{"info-32", F::Info40, 32, BmpCode::Rgb, none}, false},
        {{"v5-32-rgb", F::V5_124, 32, BmpCode::Rgb, none}, true},
        {{"info-32-three-masks", F::Info40, 32, BmpCode::BitFields, bgr}, false},
        {{"v2-32-three-masks", F::V2_52, 32, BmpCode::BitFields, bgr}, false},
        {{"info-16-555", F::Info40, 16, BmpCode::Rgb, none}, false},
    };
    const Picture picture = Sprites(8, false);
    for (const Case& c : cases) {
        const BmpVariant& v = c.variant;
        std::string bytes = EncodeBmpVariant(picture, v);
        if (c.headerAlphaMask) PutLe32(bytes, 14 + 52, 0xFF000000);
        const size_t data = GetLe32(bytes, 10);
        const size_t step = v.bits / 8;
        for (size_t at = data, i = 0; at + step <= bytes.size(); at += step, ++i)
            bytes[at + step - 1] = static_cast<char>(v.bits == 32 ? (i * 53 + 1) & 0xFF : bytes[at + 1] | 0x80);
        RunState run;
        ASSERT_EQ(Read(run, bytes), "") << v.name;
        EXPECT_FALSE(run.SheetAlpha) << v.name;
        EXPECT_EQ(Bitmap(run), ExpectedBitmap(picture)) << v.name;
    }
}

// Every form through an independent reader: PIL, or ImageMagick where PIL
// cannot read the form, given the same image in a form it reads where it
// reads neither (ForTheReaders). Every pixel must agree, as ChannelAgrees
// says, the colour a fully transparent one hides aside. The RLE pictures are
// opaque here: both readers give the pixels that RLE codes leave unset a
// palette colour. No reader takes 2-bit pixels; the picture test covers them.
TEST(BmpVariants, DecodeAgreesWithAnIndependentReader) {
    const std::string dir = MakeTempDir();
    std::vector<std::string> paths;
    std::vector<std::string> files;
    std::vector<BmpVariant> variants;
    for (const BmpVariant& v : ExactVariants()) {
        if (v.bits == 2) continue;
        const Picture picture = v.bits <= 8 ? Sprites(ColoursFor(v), false) : Graded(CarriesAlpha(v));
        files.push_back(EncodeBmpVariant(picture, v));
        paths.push_back(dir + "/" + v.name + ".bmp");
        WriteFileBytes(paths.back(), ForTheReaders(v, files.back()));
        variants.push_back(v);
    }
    const std::vector<ReferenceImage> reference = ReferenceDecode(paths);
    for (size_t i = 0; i < variants.size(); ++i) {
        const BmpVariant& v = variants[i];
        const ReferenceImage& theirs = reference[i];
        ASSERT_EQ(theirs.refusal, "") << v.name;
        RunState run;
        ASSERT_EQ(Read(run, files[i]), "") << v.name;
        ASSERT_EQ(theirs.width * 4, run.BitmapLine) << v.name;
        ASSERT_EQ(theirs.rgba.size(), static_cast<size_t>(run.BitmapSize)) << v.name;
        const std::array<int, 4> bits = ChannelBits(v);
        for (size_t p = 0; p < theirs.rgba.size(); p += 4) {
            const auto* ours = reinterpret_cast<const unsigned char*>(run.Bitmap + p);
            const auto* them = reinterpret_cast<const unsigned char*>(theirs.rgba.data() + p);
            const unsigned mine[4] = {ours[3], ours[2], ours[1], 255u - ours[0]};
            if (mine[3] == 0 && ChannelAgrees(0, them[3], bits[3], theirs.reader)) continue;
            for (size_t c = 0; c < 4; ++c)
                ASSERT_TRUE(ChannelAgrees(mine[c], them[c], bits[c], theirs.reader))
                    << v.name << " by " << theirs.reader << ", pixel " << p / 4 << ", channel " << c << ": ours "
                    << mine[c] << ", theirs " << unsigned{them[c]};
        }
    }
}

namespace {

namespace fs = std::filesystem;

struct Cut {
    ProgramResult result;
    std::vector<std::pair<std::string, std::string>> frames;  // name, bytes
};

// Runs the program on the sheet at distance 1 and keeps its frames.
Cut CutSheet(const std::string& bytes) {
    const std::string dir = MakeTempDir();
    WriteFileBytes(dir + "/sheet.bmp", bytes);
    Cut cut{RunZazoveVur("sheet.bmp\n1\n", {dir, ""}), {}};
    if (fs::is_directory(dir + "/Frames"))
        for (const auto& entry : fs::directory_iterator(dir + "/Frames"))
            cut.frames.emplace_back(entry.path().filename().string(), ReadFileBytes(entry.path().string()));
    std::sort(cut.frames.begin(), cut.frames.end());
    fs::remove_all(dir);
    return cut;
}

// The picture flattened onto white, its key colour, as a 24-bit file.
std::string As24Bit(Picture p) {
    for (Rgba& c : p.pixels)
        if (c.a == 0) c = {255, 255, 255};
    return EncodeBmpVariant(p, {"24-bit", BmpForm::Info40, 24});
}

// The boxes of a transcript, in frame order: each "X Start .. X End .."
// line and the "Y Start .. Y End .." line under it.
std::vector<std::array<int32_t, 4>> BoxesOf(const std::string& transcript) {
    std::vector<std::array<int32_t, 4>> boxes;
    std::istringstream lines(transcript);
    std::array<int32_t, 4> box{};
    for (std::string line; std::getline(lines, line);) {
        if (std::sscanf(line.c_str(), " Sprite: %*d X Start %d X End %d", &box[0], &box[1]) == 2) continue;
        if (std::sscanf(line.c_str(), " Y Start %d Y End %d", &box[2], &box[3]) == 2) boxes.push_back(box);
    }
    return boxes;
}

}  // namespace

// The whole run over every form: the transcript (boxes, order and frame
// lines) is the 24-bit file's; so are the frames of an opaque sheet, byte
// for byte. A sheet whose pixels carry alpha gives 32-bit frames with an
// alpha mask, which PIL reads back as the picture's own pixels: each colour
// and alpha, and what a transparent pixel hid behind an alpha mask (RLE
// codes leave theirs unset: 0, 0, 0, 0).
TEST(BmpVariants, EachCutsLikeTheTwentyFourBitFile) {
    const std::string dir = MakeTempDir();
    struct AlphaFrame {
        std::string variant, path;
        Picture expected;
    };
    std::vector<AlphaFrame> alphaFrames;
    for (const BmpVariant& v : ExactVariants()) {
        const Picture picture = PictureFor(v);
        const Cut ours = CutSheet(EncodeBmpVariant(picture, v));
        const Cut reference = CutSheet(As24Bit(picture));
        ASSERT_EQ(reference.result.status, 0) << reference.result.out;
        ASSERT_GE(reference.frames.size(), 5u) << reference.result.out;
        EXPECT_EQ(ours.result.status, 0) << v.name << "\n" << ours.result.out;
        EXPECT_EQ(ours.result.out, reference.result.out) << v.name;
        ASSERT_EQ(ours.frames.size(), reference.frames.size()) << v.name;
        if (!CarriesAlpha(v) && v.code != BmpCode::Rle) {
            for (size_t i = 0; i < ours.frames.size(); ++i) EXPECT_EQ(ours.frames[i], reference.frames[i]) << v.name;
            continue;
        }
        const auto boxes = BoxesOf(ours.result.out);
        ASSERT_EQ(boxes.size(), ours.frames.size()) << v.name;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const std::string& bytes = ours.frames[i].second;
            ASSERT_GE(bytes.size(), 54u) << v.name;
            EXPECT_EQ(bytes.substr(14, 4), std::string("\x7C\0\0\0", 4)) << v.name << ": a 124-byte header";
            EXPECT_EQ(bytes.substr(28, 2), std::string("\x20\0", 2)) << v.name << ": 32 bits a pixel";
            const auto [x0, x1, y0, y1] = boxes[i];
            AlphaFrame frame{v.name, dir + "/" + v.name + "-" + ours.frames[i].first,
                             Picture(x1 - x0 + 1, y1 - y0 + 1)};
            for (int32_t y = y0; y <= y1; ++y)
                for (int32_t x = x0; x <= x1; ++x) {
                    Rgba c = picture.at(x, y);
                    if (c.a == 0 && v.code == BmpCode::Rle) c = {0, 0, 0, 0};
                    frame.expected.at(x - x0, y - y0) = c;
                }
            WriteFileBytes(frame.path, bytes);
            alphaFrames.push_back(std::move(frame));
        }
    }
    std::vector<std::string> paths;
    for (const AlphaFrame& f : alphaFrames) paths.push_back(f.path);
    const std::vector<ReferenceImage> decoded = ReferenceDecode(paths);
    ASSERT_FALSE(alphaFrames.empty());
    for (size_t i = 0; i < alphaFrames.size(); ++i) {
        const AlphaFrame& f = alphaFrames[i];
        const ReferenceImage& theirs = decoded[i];
        ASSERT_EQ(theirs.refusal, "") << f.path;
        ASSERT_EQ(theirs.width, f.expected.width) << f.path;
        ASSERT_EQ(theirs.height, f.expected.height) << f.path;
        for (size_t p = 0; p < f.expected.pixels.size(); ++p) {
            const Rgba& want = f.expected.pixels[p];
            const auto* got = reinterpret_cast<const unsigned char*>(theirs.rgba.data() + 4 * p);
            ASSERT_EQ((std::vector<unsigned>{got[0], got[1], got[2], got[3]}),
                      (std::vector<unsigned>{want.r, want.g, want.b, want.a}))
                << f.path << " by " << theirs.reader << ", pixel " << p;
        }
    }
}

// The pixels around a padded frame of a sheet with alpha are transparent,
// hiding the colour the sheet's background hides; the box keeps every
// pixel's colour and alpha, as PIL reads them back.
TEST(BmpVariants, PaddedFramesOfASheetWithAlpha) {
    Picture picture(12, 6, {10, 20, 30, 0});
    picture.Fill(3, 2, 5, 3, {255, 0, 0});
    picture.at(4, 2) = {0, 255, 0, 128};
    const BmpVariant v{
        "v5-32-alpha", BmpForm::V5_124, 32, BmpCode::BitFields, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}};
    const WorkDir work;
    WriteFileBytes(work.path + "/sheet.bmp", EncodeBmpVariant(picture, v));
    const ProgramResult r = RunZazoveVur({"--margin", "2", "sheet.bmp"}, "", {work.path, ""});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<ReferenceImage> decoded = ReferenceDecode({work.path + "/Frames/00000.bmp"});
    ASSERT_EQ(decoded[0].refusal, "");
    ASSERT_EQ(decoded[0].width, 7);
    ASSERT_EQ(decoded[0].height, 6);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            const bool inBox = x >= 2 && x < 5 && y >= 2 && y < 4;
            const Rgba want = inBox ? picture.at(x + 1, y) : Rgba{10, 20, 30, 0};
            const auto* got = reinterpret_cast<const unsigned char*>(decoded[0].rgba.data() + 4 * (y * 7 + x));
            EXPECT_EQ((std::vector<unsigned>{got[0], got[1], got[2], got[3]}),
                      (std::vector<unsigned>{want.r, want.g, want.b, want.a}))
                << "x " << x << " y " << y;
        }
}

// A 32-bit frame of more than one write (1 MiB): its rows go out in pieces
// whose ends do not fall on a pixel, as the header is 138 bytes.
TEST(BmpVariants, FrameWithAlphaLargerThanOneWrite) {
    Picture picture(522, 522, {10, 20, 30, 0});
    for (int32_t y = 1; y <= 520; ++y)
        for (int32_t x = 1; x <= 520; ++x)
            picture.at(x, y) = {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y),
                                static_cast<uint8_t>(1 + (x + y) % 255)};
    const BmpVariant v{
        "v5-32-alpha", BmpForm::V5_124, 32, BmpCode::BitFields, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}};
    const WorkDir work;
    WriteFileBytes(work.path + "/sheet.bmp", EncodeBmpVariant(picture, v));
    const ProgramResult r = RunZazoveVur({"sheet.bmp"}, "", {work.path, ""});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<ReferenceImage> decoded = ReferenceDecode({work.path + "/Frames/00000.bmp"});
    ASSERT_EQ(decoded[0].refusal, "");
    ASSERT_EQ(decoded[0].width, 520);
    ASSERT_EQ(decoded[0].height, 520);
    for (int32_t y = 0; y < 520; ++y)
        for (int32_t x = 0; x < 520; ++x) {
            const Rgba want = picture.at(x + 1, y + 1);
            const auto* got = reinterpret_cast<const unsigned char*>(decoded[0].rgba.data() + 4 * (y * 520 + x));
            ASSERT_EQ((std::vector<unsigned>{got[0], got[1], got[2], got[3]}),
                      (std::vector<unsigned>{want.r, want.g, want.b, want.a}))
                << "x " << x << " y " << y;
        }
}

namespace {

// A pattern sheet as a picture on a transparent background, its sprite
// colours cut down to 200 by a hash so that RLE8 holds them; the background
// pixels hide the key colour, or now and then another.
Picture TransparentPicture(const Sheet& sheet, Rgb key, uint64_t seed) {
    SheetRng rng(seed);
    Picture p(sheet.width, sheet.height);
    for (size_t i = 0; i < sheet.pixels.size(); ++i) {
        const Rgb& c = sheet.pixels[i];
        if (c == key) {
            p.pixels[i] = rng.Chance(1, 20) ? Rgba{static_cast<uint8_t>(rng.Next()), static_cast<uint8_t>(rng.Next()),
                                                   static_cast<uint8_t>(rng.Next()), 0}
                                            : Rgba{key.r, key.g, key.b, 0};
            continue;
        }
        const uint32_t ink = ((uint32_t{c.r} * 31 + c.g) * 31 + c.b) % 200;
        p.pixels[i] = {static_cast<uint8_t>(ink), static_cast<uint8_t>(255 - ink), static_cast<uint8_t>(ink * 7)};
    }
    return p;
}

}  // namespace

// A transparent sheet of real shape, as a 32-bit BMP with an alpha mask
// (some sprite pixels half transparent) and as RLE8 with its background
// left unset, gives the boxes of the same sheet flattened onto its key
// colour in a 24-bit BMP.
TEST(BmpVariants, TransparentSheetGivesTheBoxesOfItsFlattenedBmp) {
    const Rgb key{0x30, 0x60, 0x90};  // the pattern sheets' background
    const BmpVariant alpha{
        "v5-32-alpha", BmpForm::V5_124, 32, BmpCode::BitFields, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}};
    const BmpVariant rle{"info-rle8", BmpForm::Info40, 8, BmpCode::Rle};
    for (uint64_t seed = 0; seed < 2; ++seed) {
        PatternLayout layout;
        layout.width = 180;
        layout.height = 120;
        layout.across = 3;
        layout.pattern = seed == 0 ? Pattern::Giants : Pattern::Speckle;
        layout.noisePerMille = 4;
        const Sheet sheet = PatternSheet(seed, layout);
        ASSERT_EQ(sheet.at(0, 0), key);
        const Picture picture = TransparentPicture(sheet, key, seed);
        Picture halfAlpha = picture;
        SheetRng rng(seed + 100);
        for (Rgba& c : halfAlpha.pixels)
            if (c.a != 0 && rng.Chance(1, 10)) c.a = static_cast<uint8_t>(1 + rng.Next() % 254);
        Picture flat = picture;
        for (Rgba& c : flat.pixels)
            if (c.a == 0) c = {key.r, key.g, key.b};
        const std::string reference = EncodeBmpVariant(flat, {"24-bit", BmpForm::Info40, 24});
        for (const auto& [name, bytes] : {std::pair{alpha.name, EncodeBmpVariant(halfAlpha, alpha)},
                                          std::pair{rle.name, EncodeBmpVariant(picture, rle)}}) {
            for (const char* distance : {"1", "3"}) {
                SCOPED_TRACE(testing::Message() << name << ", seed " << seed << ", distance " << distance);
                const WorkDir dir;
                WriteFileBytes(dir.path + "/flat.bmp", reference);
                WriteFileBytes(dir.path + "/sheet.bmp", bytes);
                const ProgramResult ours =
                    RunZazoveVur({"-d", distance, "--no-frames", "sheet.bmp"}, "", {dir.path, ""});
                const ProgramResult theirs =
                    RunZazoveVur({"-d", distance, "--no-frames", "flat.bmp"}, "", {dir.path, ""});
                ASSERT_EQ(theirs.status, 0) << theirs.err;
                ASSERT_EQ(ours.status, 0) << ours.err;
                const auto boxes = BoxesOf(ours.out);
                ASSERT_GE(boxes.size(), 2u) << ours.out;
                EXPECT_EQ(boxes, BoxesOf(theirs.out));
            }
        }
    }
}
