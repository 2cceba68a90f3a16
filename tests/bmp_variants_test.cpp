// Every BMP form the reader takes, made by our own encoder from one picture:
// each must load to the Bitmap that the picture stands for, agree with PIL,
// and cut into the same boxes and frames as the picture's 24-bit file.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "run_state.h"
#include "sheet_loader.h"
#include "support/bmp_builder.h"
#include "support/bmp_variants.h"
#include "support/reference_reader.h"
#include "support/run_program.h"
#include "support/transcript.h"

namespace {

// Loads the bytes as the run does; returns the refusal ("" when loaded).
std::string Read(RunState& run, const std::string& bytes) {
    const int fd = memfd_create("sheet", MFD_CLOEXEC);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    const ReadOnlyFile file(fd);
    return ReadSheet(run, file);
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
    p.Fill(12, 6, 20, 6, ink(4));  // one row, long enough for a run
    for (int32_t x = 12; x < 20; ++x) p.at(x, 8) = ink(x);  // differing neighbours: an absolute run
    p.Fill(26, 0, 28, 16, ink(5));  // along the right edge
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
            bytes += {static_cast<char>(255 - c.a), static_cast<char>(c.b), static_cast<char>(c.g), static_cast<char>(c.r)};
        }
    }
    return bytes;
}

// Whether PIL or ImageMagick reads the form right. Neither reads the 16-byte
// OS/2 header, 2-bit pixels or BI_ALPHABITFIELDS; PIL takes no masks but the
// common ones, and ImageMagick shifts other widths to 8 bits without scaling
// them (15 to 240) and reads an alpha mask out of the 52-byte header. The
// picture test above covers these.
bool IsReadElsewhere(const BmpVariant& v) {
    if (v.form == BmpForm::Os2_16 || v.form == BmpForm::V2_52 || v.bits == 2 || v.code == BmpCode::AlphaBitFields)
        return false;
    for (const uint32_t mask : v.masks) {
        const int width = std::popcount(mask);
        if (width != 0 && width != 5 && width != 6 && width != 8) return false;
    }
    return true;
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
        EXPECT_EQ(run.SheetKind, SheetFormat::Bmp);
    }
}

// The forms through an independent reader: PIL, or ImageMagick where PIL
// cannot read the form. Every pixel must agree, the hidden colour of a fully
// transparent one aside. The RLE pictures are opaque here: both readers give
// the pixels that RLE codes leave unset a palette colour.
TEST(BmpVariants, DecodeAgreesWithAnIndependentReader) {
    const std::string dir = MakeTempDir();
    std::vector<std::string> paths;
    std::vector<BmpVariant> variants = ExactVariants();
    for (const BmpVariant& v : variants) {
        paths.push_back(dir + "/" + v.name + ".bmp");
        WriteFileBytes(paths.back(), EncodeBmpVariant(Sprites(ColoursFor(v), CarriesAlpha(v)), v));
    }
    const std::vector<ReferenceImage> reference = ReferenceDecode(paths);
    for (size_t i = 0; i < variants.size(); ++i) {
        const BmpVariant& v = variants[i];
        const ReferenceImage& theirs = reference[i];
        if (!IsReadElsewhere(v)) continue;
        ASSERT_EQ(theirs.refusal, "") << v.name;
        RunState run;
        ASSERT_EQ(Read(run, ReadFileBytes(paths[i])), "") << v.name;
        ASSERT_EQ(theirs.width * 4, run.BitmapLine) << v.name;
        ASSERT_EQ(theirs.rgba.size(), static_cast<size_t>(run.BitmapSize)) << v.name;
        for (size_t p = 0; p < theirs.rgba.size(); p += 4) {
            const auto* ours = reinterpret_cast<const unsigned char*>(run.Bitmap + p);
            const auto* them = reinterpret_cast<const unsigned char*>(theirs.rgba.data() + p);
            const unsigned alpha = 255u - ours[0];
            std::vector<unsigned> a{ours[3], ours[2], ours[1], alpha}, b{them[0], them[1], them[2], them[3]};
            if (alpha == 0 && b[3] == 0) a = b;
            ASSERT_EQ(a, b) << v.name << " by " << theirs.reader << ", pixel " << p / 4;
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

// The picture as a 24-bit file: transparent pixels on their hidden colour.
std::string As24Bit(const Picture& p) { return EncodeBmpVariant(p, {"24-bit", BmpForm::Info40, 24}); }

}  // namespace

// The whole run over every form: the transcript (boxes, order and frame
// lines) is the 24-bit file's; so are the frames of an opaque sheet, byte
// for byte.
TEST(BmpVariants, EachCutsLikeTheTwentyFourBitFile) {
    for (const BmpVariant& v : ExactVariants()) {
        const Picture picture = PictureFor(v);
        const Cut ours = CutSheet(EncodeBmpVariant(picture, v));
        const Cut reference = CutSheet(As24Bit(picture));
        ASSERT_EQ(reference.result.status, 0) << reference.result.out;
        ASSERT_GE(reference.frames.size(), 5u) << reference.result.out;
        EXPECT_EQ(ours.result.status, 0) << v.name << "\n" << ours.result.out;
        EXPECT_EQ(ours.result.out, reference.result.out) << v.name;
        ASSERT_EQ(ours.frames.size(), reference.frames.size()) << v.name;
        if (CarriesAlpha(v) || v.code == BmpCode::Rle) continue;
        for (size_t i = 0; i < ours.frames.size(); ++i) EXPECT_EQ(ours.frames[i], reference.frames[i]) << v.name;
    }
}
