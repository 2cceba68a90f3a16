// The whole program over PNG sheets: a sheet whose background is
// transparent is cut exactly as the same sheet flattened onto a key colour
// in a 24-bit BMP.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/hostile_files.h"
#include "support/png_builder.h"
#include "support/run_program.h"
#include "support/sheet_gen.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZUVAVO_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZUVAVO_UNDER_ASAN 1
#endif

namespace {

// The sheet as an RGBA PNG: every pixel of the background colour fully
// transparent, hiding a colour of its own (mostly one, sometimes others);
// some sprite pixels half transparent, the rest opaque.
std::string TransparentPng(const Sheet& sheet, Rgb background, uint64_t seed) {
    PngImage image;
    image.width = static_cast<uint32_t>(sheet.width);
    image.height = static_cast<uint32_t>(sheet.height);
    image.colourType = 6;
    image.bitDepth = 8;
    SheetRng rng(seed);
    for (const Rgb& p : sheet.pixels) {
        if (p == background) {
            const bool odd = rng.Chance(1, 20);
            image.samples.insert(image.samples.end(), {static_cast<uint16_t>(odd ? rng.Next() % 256 : 255),
                                                       static_cast<uint16_t>(odd ? rng.Next() % 256 : 0),
                                                       static_cast<uint16_t>(odd ? rng.Next() % 256 : 255), 0});
        } else {
            const auto alpha = static_cast<uint16_t>(rng.Chance(1, 10) ? 1 + rng.Next() % 254 : 255);
            image.samples.insert(image.samples.end(), {p.r, p.g, p.b, alpha});
        }
    }
    return EncodePng(image);
}

// The transcript with the sheet's name taken out of its " Bitmap:" line.
std::string WithoutSheetName(std::string transcript, const std::string& name) {
    const std::string quoted = "\"" + name + "\"";
    const size_t at = transcript.find(quoted);
    if (at != std::string::npos) transcript.erase(at, quoted.size());
    return transcript;
}

}  // namespace

TEST(PngSheetEndToEnd, TransparentSheetGivesTheBoxesOfItsFlattenedBmp) {
    const Rgb key{0x30, 0x60, 0x90};  // the pattern sheets' background
    for (uint64_t seed = 0; seed < 3; ++seed) {
        PatternLayout layout;
        layout.width = 180;
        layout.height = 120;
        layout.across = 3;
        layout.pattern = seed == 0 ? Pattern::Giants : seed == 1 ? Pattern::Speckle : Pattern::Solid;
        layout.noisePerMille = 4;
        const Sheet sheet = PatternSheet(seed, layout);
        ASSERT_EQ(sheet.at(0, 0), key);
        WorkDir dir;
        WriteFileBytes(dir.path + "/sheet.bmp", EncodeBmp(sheet));
        WriteFileBytes(dir.path + "/sheet.png", TransparentPng(sheet, key, seed));
        for (const char* distance : {"1", "3"}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", distance " << distance);
            const ProgramResult bmp = RunZazoveVur(std::string("sheet.bmp\n") + distance + "\n", {dir.path, ""});
            const ProgramResult png = RunZazoveVur(std::string("sheet.png\n") + distance + "\n", {dir.path, ""});
            ASSERT_EQ(bmp.status, 0) << bmp.err;
            ASSERT_EQ(png.status, 0) << png.err;
            ASSERT_NE(bmp.out.find("Sprite: 0002"), std::string::npos) << bmp.out;
            EXPECT_EQ(WithoutSheetName(png.out, "sheet.png"), WithoutSheetName(bmp.out, "sheet.bmp"));
        }
    }
}

// A colour profile that inflates to 1 GiB, and sixteen texts of 64 MiB each,
// in files of about 1 MB: the chunks are passed over unread, so that the
// sheet is cut as the same sheet without them, in 200 MB of address space.
// (AddressSanitizer reserves more than that: there the run has no limit.)
TEST(PngSheetEndToEnd, ProfilesAndTextsOfAnySizeArePassedOver) {
    Sheet sheet(12, 8, {255, 255, 255});
    sheet.Fill(1, 1, 3, 3, {0, 0, 200});
    sheet.Fill(7, 2, 10, 6, {0, 150, 0});
    PngImage image;
    image.width = 12;
    image.height = 8;
    image.colourType = 2;
    for (const Rgb& p : sheet.pixels) image.samples.insert(image.samples.end(), {p.r, p.g, p.b});
    const std::string plain = EncodePng(image);
    const std::vector<HostileFile> files = HostileFiles(plain);
    WorkDir dir;
    WriteFileBytes(dir.path + "/plain.png", plain);
    const ProgramResult expected = RunZazoveVur({"-o", "frames", "plain.png"}, "", {dir.path, ""});
    ASSERT_EQ(expected.status, 0) << expected.err;
    const std::string frames[] = {ReadFileBytes(dir.path + "/frames/00000.png"),
                                  ReadFileBytes(dir.path + "/frames/00001.png")};
#if defined(ZUVAVO_UNDER_ASAN)
    const std::string limit;
#else
    const std::string limit = "ulimit -v 200000";
#endif
    for (const HostileFile& file : {files[0], files[1]}) {
        WriteFileBytes(dir.path + "/" + file.name, file.bytes);
        EXPECT_LT(file.bytes.size(), size_t{2} << 20) << file.name;
        std::filesystem::remove_all(dir.path + "/frames");
        const ProgramResult r = RunZazoveVur({"-o", "frames", file.name}, "", {dir.path, limit});
        EXPECT_EQ(r.status, 0) << file.name << "\n" << r.err;
        EXPECT_EQ(WithoutSheetName(r.out, file.name), WithoutSheetName(expected.out, "plain.png")) << file.name;
        EXPECT_EQ(ReadFileBytes(dir.path + "/frames/00000.png"), frames[0]) << file.name;
        EXPECT_EQ(ReadFileBytes(dir.path + "/frames/00001.png"), frames[1]) << file.name;
    }
}
