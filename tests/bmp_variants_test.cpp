// Every BMP form the reader takes, made by our own encoder from one picture:
// each must load to the Bitmap that the picture stands for, agree with PIL,
// and cut into the same boxes and frames as the picture's 24-bit file.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_state.h"
#include "sheet_loader.h"
#include "support/bmp_builder.h"
#include "support/bmp_variants.h"
#include "support/pil_reader.h"
#include "support/run_program.h"
#include "support/transcript.h"

namespace {

// Loads the bytes as the run does; returns the refusal ("" when loaded).
std::string Read(RunState& run, const std::string& bytes) {
    const int fd = memfd_create("sheet", MFD_CLOEXEC);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    std::string refusal = ReadSheet(run, fd);
    close(fd);
    return refusal;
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

// The forms through PIL: every pixel PIL gives must be ours. The RLE
// pictures are opaque here: the PIL of Debian 12 reads a delta code wrongly
// and gives unset pixels palette colour 0; the picture test above covers
// both.
TEST(BmpVariants, DecodeAgreesWithPil) {
    const std::string dir = MakeTempDir();
    std::vector<std::string> paths;
    std::vector<BmpVariant> variants = ExactVariants();
    for (const BmpVariant& v : variants) {
        paths.push_back(dir + "/" + v.name + ".bmp");
        WriteFileBytes(paths.back(), EncodeBmpVariant(Sprites(ColoursFor(v), CarriesAlpha(v)), v));
    }
    const std::vector<PilImage> pil = PilDecode(paths);
    size_t compared = 0;
    for (size_t i = 0; i < variants.size(); ++i) {
        const BmpVariant& v = variants[i];
        if (!pil[i].refusal.empty()) continue;  // a form PIL does not read
        RunState run;
        ASSERT_EQ(Read(run, ReadFileBytes(paths[i])), "") << v.name;
        ASSERT_EQ(pil[i].width * 4, run.BitmapLine) << v.name;
        ASSERT_EQ(pil[i].rgba.size(), static_cast<size_t>(run.BitmapSize)) << v.name;
        for (size_t p = 0; p < pil[i].rgba.size(); p += 4) {
            const auto* ours = reinterpret_cast<const unsigned char*>(run.Bitmap + p);
            const auto* theirs = reinterpret_cast<const unsigned char*>(pil[i].rgba.data() + p);
            const unsigned alpha = 255u - ours[0];
            ASSERT_EQ((std::vector<unsigned>{ours[3], ours[2], ours[1], alpha}),
                      (std::vector<unsigned>{theirs[0], theirs[1], theirs[2], theirs[3]}))
                << v.name << " pixel " << p / 4;
        }
        ++compared;
    }
    // PIL reads most forms; a PIL that reads none would check nothing.
    EXPECT_GE(compared, variants.size() * 2 / 3);
}
