// The PNG reader against an independent decoder (PIL), in every colour type,
// bit depth and interlace, and its refusals of broken files.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/hidden_colours.h"
#include "core/run_state.h"
#include "sheet/png_reader.h"
#include "support/bmp_builder.h"
#include "support/pil_decode.h"
#include "support/png_builder.h"
#include "support/run_program.h"

namespace {

// The bytes go into an anonymous in-memory file, so the test leaves no sheet on disk. A failed
// memfd_create or a short write is reported by the EXPECT_EQ, yet the descriptor is still
// returned. Its offset then stands at the end of the data, and it passes to the caller.
int OpenBytes(const std::string& bytes) {
    const int fd = memfd_create("sheet", MFD_CLOEXEC);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    return fd;
}

// Returns an empty string when the sheet was read into run, otherwise the reason for the refusal;
// the tests tell success from failure by that text alone.
std::string Read(RunState& run, const std::string& bytes) {
    const ReadOnlyFile file(OpenBytes(bytes));
    return ReadPngSheet(run, file);
}

// The file as PIL reads it.
DecodedPng DecodeBytesWithPil(const std::string& bytes) {
    WorkDir dir;
    WriteFileBytes(dir.path + "/sheet.png", bytes);
    return DecodeWithPil(dir.path + "/sheet.png");
}

// Every pixel as the reader gives it back: its colour and alpha, the colour
// under a transparent pixel included.
std::string SheetRgba(const RunState& run) {
    std::string out;
    for (int32_t y = 0; y < run.SheetHeight(); ++y)
        for (int32_t x = 0; x < run.SheetWidth(); ++x) {
            // A pixel is four bytes: 255 - alpha, blue, green, red. Opaque red is stored as 00 00
            // 00 FF and comes out below as FF 00 00 FF.
            const auto* p = reinterpret_cast<const unsigned char*>(run.Bitmap) + y * run.BitmapLine + 4 * x;
            unsigned char rgb[3] = {p[3], p[2], p[1]};
            // A fully transparent pixel is stored as FF 00 00 00 whatever its colour was in the
            // file, so the three bytes just read say nothing and HiddenColourAt has to supply the
            // colour.
            if (IsTransparentPixel(p)) HiddenColourAt(run, x, y, rgb);
            out += {static_cast<char>(rgb[0]), static_cast<char>(rgb[1]), static_cast<char>(rgb[2]),
                    static_cast<char>(255 - p[0])};
        }
    return out;
}

struct Form {
    int colourType, bitDepth;
    bool interlaced, transparency;
};

// The text also becomes the test's name, such as type3_depth4_interlaced_transparent, so it may
// hold only letters, digits and underscores and must differ for every form.
std::ostream& operator<<(std::ostream& os, const Form& f) {
    return os << "type" << f.colourType << "_depth" << f.bitDepth << (f.interlaced ? "_interlaced" : "")
              << (f.transparency ? "_transparent" : "");
}

// PNG allows only certain bit depths for each colour type, and the table lists exactly those: 5 +
// 2 + 4 + 2 + 2 = 15 pairs. With and without interlace and transparency, that gives 60 forms.
std::vector<Form> EveryForm() {
    const std::vector<std::pair<int, std::vector<int>>> depths = {
        {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    std::vector<Form> forms;
    for (const auto& [type, list] : depths)
        for (int depth : list)
            for (bool interlaced : {false, true})
                for (bool transparency : {false, true}) forms.push_back({type, depth, interlaced, transparency});
    return forms;
}

class PngForms : public testing::TestWithParam<Form> {};

}  // namespace

TEST_P(PngForms, DecodeMatchesPilPixelForPixel) {
    const Form f = GetParam();
    // The seed depends on colour type and depth only, 616 for RGBA at 16 bits, so the four
    // variants of a pair share it and a failing form gives the same picture on each run.
    const std::string file =
        EncodePng(RandomPng(f.colourType * 100 + f.bitDepth, f.colourType, f.bitDepth, f.interlaced, f.transparency));
    RunState run;
    ASSERT_EQ(Read(run, file), "");
    const DecodedPng pil = DecodeBytesWithPil(file);
    ASSERT_EQ(run.SheetWidth(), static_cast<int32_t>(pil.width));
    ASSERT_EQ(run.SheetHeight(), static_cast<int32_t>(pil.height));
    const std::string ours = SheetRgba(run);
    // The loop below indexes both strings with one offset, so their lengths must agree first.
    ASSERT_EQ(ours.size(), pil.rgba.size());
    bool anyAlpha = false;
    for (size_t i = 0; i < ours.size(); i += 4) {
        anyAlpha |= pil.rgba[i + 3] != '\xFF';
        ASSERT_EQ(ours.substr(i, 4), pil.rgba.substr(i, 4)) << "pixel " << i / 4;
        // Every fully transparent pixel is one and the same value.
        if (pil.rgba[i + 3] == 0) {
            // The same offset serves Bitmap, which holds as long as its rows follow one another
            // without padding. The explicit length 4 is needed because the expected value contains
            // zero bytes.
            ASSERT_EQ(std::string(run.Bitmap + i, 4), std::string("\xFF\0\0\0", 4));
        }
    }
    // The flag follows the pixels, not the colour type: an RGBA file whose alpha is 255 throughout
    // must leave it false.
    EXPECT_EQ(run.SheetAlpha, anyAlpha);
    EXPECT_EQ(run.SheetKind, "png");
    // The palette, grey and RGB keys always hide one colour: no plane.
    if (f.colourType != 4 && f.colourType != 6) {
        EXPECT_EQ(run.HiddenColours, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryColourTypeDepthAndInterlace, PngForms, testing::ValuesIn(EveryForm()),
                         [](const auto& info) {
                             std::ostringstream name;
                             name << info.param;
                             return name.str();
                         });

namespace {

struct Broken {
    std::string name;
    std::string bytes;
    std::string reason;  // the whole REASON
};

std::ostream& operator<<(std::ostream& os, const Broken& b) { return os << b.name; }

// An 8 x 4 RGBA image of 175 bytes: signature and IHDR end at 33, IDAT with its 118 data bytes at
// 163, and IEND takes the last 12. The byte counts in the expected reasons rest on this layout, so
// other arguments here, or an encoder that compresses differently, change them.
std::string GoodFile() { return EncodePng(RandomPng(7, 6, 8, false, true, 8, 4)); }

// The list of broken files is built while tests are being registered and its function returns a
// value, so gtest's own ASSERT macros, which need a void function, do not fit. Throwing stops the
// run instead.
#define ASSERT_TRUE_OR_THROW(c) \
    if (!(c)) throw std::logic_error(#c)

std::vector<Broken> BrokenFiles() {
    std::vector<Broken> cases;
    const std::string good = GoodFile();
    const size_t idat = FindChunk(good, "IDAT");
    const size_t iend = FindChunk(good, "IEND");
    {
        std::string b = good;
        // FindChunk gives the offset of a chunk's length field, so the byte before IEND is the
        // last one of IDAT's CRC.
        b[iend - 1] ^= 1;  // the last byte of the image data's CRC
        cases.push_back({"BadCrcOfImageData", b, "invalid chunk checksum; read to byte 163 of 175"});
        b = good;
        // Length and type take 8 bytes, so the stream starts at byte 41. The CRC no longer matches
        // either, but the stream error comes first: reading stops at 41 + 118 = 159, before the
        // CRC.
        b[idat + 8] ^= 0x40;  // the zlib header
        cases.push_back({"BadZlibStream", b, "IDAT stream error; read to byte 159 of 175"});
    }
    cases.push_back({"CutInsideImageData", good.substr(0, idat + 10), "end of stream: the file ends at byte 43"});
    cases.push_back({"CutBeforeIend", good.substr(0, iend), "end of stream: the file ends at byte 163"});
    cases.push_back({"SignatureOnly", good.substr(0, 8), "end of stream: the file ends at byte 8"});
    {
        // SplitPng and JoinPng take the file apart and write it again with matching lengths and
        // CRCs, so only the edited field is at fault. In IHDR the width is at offset 0, the height
        // at 4 and the bit depth at 8.
        auto chunks = SplitPng(good);
        PutBe32(chunks[0].data, 0, 0);
        cases.push_back({"WidthZero", JoinPng(chunks), "invalid image width: 0 x 4"});
        chunks = SplitPng(good);
        chunks[0].data[8] = 3;
        cases.push_back({"BitDepthThree", JoinPng(chunks), "invalid bit depth: bit depth 3 with colour type 6"});
        chunks = SplitPng(good);
        chunks[0].data.pop_back();
        cases.push_back({"HeaderTwelveBytes", JoinPng(chunks),
                         "invalid IHDR chunk size: the first chunk, IHDR, has 12 bytes, not 13"});
        chunks = SplitPng(good);
        std::swap(chunks[0], chunks[1]);
        cases.push_back({"ImageDataBeforeHeader", JoinPng(chunks),
                         "invalid IHDR chunk size: the first chunk, IDAT, has 118 bytes, not 13"});
        chunks = SplitPng(good);
        // 4 x 65536 x 65536 is 2 to the power 34, which would wrap to 0 in 32 bits, so the check
        // must be made in wider arithmetic.
        PutBe32(chunks[0].data, 0, 65536);
        PutBe32(chunks[0].data, 4, 65536);
        cases.push_back({"PixelsPastTheLimit", JoinPng(chunks),
                         "its 65536 x 65536 pixels are too many: 4 x width x height must stay below 2147483647"});
        chunks = SplitPng(good);
        // 4 x 23170 x 23170 = 2147395600 just stays below 2147483647, while one more in each
        // direction would pass it. So only the budget can refuse this size.
        PutBe32(chunks[0].data, 0, 23170);
        PutBe32(chunks[0].data, 4, 23170);
        cases.push_back({"BombJustInsideTheLimit", JoinPng(chunks),
                         "its 23170 x 23170 pixels pass the budget of 268435456 pixels; --max-pixels raises it"});
        // Few enough pixels, but too many rows for the list of sprite runs.
        chunks = SplitPng(good);
        // 4 x 536870911 = 2147483644 passes the pixel limit, but the 4 bytes added for the run
        // list reach 2147483648. The pixels exceed the default budget too, so the expected reason
        // also pins down that rows are checked before the budget.
        PutBe32(chunks[0].data, 0, 1);
        PutBe32(chunks[0].data, 4, 536870911);
        cases.push_back({"RowsPastTheRunList", JoinPng(chunks),
                         "its 536870911 rows are too many: the list of sprite runs takes 4 bytes a row, and 4 x "
                         "height + 4 must stay below 2147483647"});
    }
    {
        auto chunks = SplitPng(good);
        chunks.insert(chunks.begin() + 1, {"tEXt", "Title\0sheet"});
        std::string b = JoinPng(chunks);
        // This damages the last CRC byte of the text chunk, which stands right before IDAT. A
        // chunk that carries no pixels is still checked: reading stops at its end, 33 + 17 = 50.
        b[FindChunk(b, "IDAT") - 1] ^= 1;
        cases.push_back({"BadCrcOfTextChunk", b, "invalid chunk checksum; read to byte 50 of 192"});
        chunks.insert(chunks.begin() + 1, {"tEXt", std::string("Title\0", 6)});
        b = JoinPng(chunks);
        // The length stays within the 2147483647 that PNG permits, so the file is refused for
        // ending too soon and not for an invalid length.
        PutBe32(b, FindChunk(b, "tEXt"), 0x7FFFFFF0);
        cases.push_back({"TextChunkLengthPastTheEnd", b, "end of stream: the file ends at byte 210"});
        chunks = SplitPng(good);
        // An upper-case first letter marks a chunk as critical, so a reader that does not know it
        // must not skip it. Reading stops after its length and type, 33 + 8 = 41.
        chunks.insert(chunks.begin() + 1, {"ZZZZ", "x"});
        cases.push_back({"UnknownCriticalChunk", JoinPng(chunks), "unknown critical chunk; read to byte 41 of 188"});
    }
    {
        const std::string paletted = EncodePng(RandomPng(3, 3, 8, false, true, 8, 4));
        auto chunks = SplitPng(paletted);
        ASSERT_TRUE_OR_THROW(chunks[1].type == "PLTE");
        auto moved = chunks;
        // The rotation turns PLTE, tRNS, IDAT into tRNS, IDAT, PLTE. Reading stops at byte 56,
        // well before the palette, hence the same reason and position as when PLTE is absent.
        std::rotate(moved.begin() + 1, moved.begin() + 2, moved.begin() + 4);  // PLTE after tRNS, IDAT
        cases.push_back(
            {"PaletteAfterImageData", JoinPng(moved), "missing PLTE for indexed image; read to byte 56 of 890"});
        chunks.erase(chunks.begin() + 1);
        cases.push_back({"PaletteMissing", JoinPng(chunks), "missing PLTE for indexed image; read to byte 56 of 110"});
    }
    {
        std::string b = good;
        PutBe32(b, idat, 0x7FFFFFF0);
        cases.push_back({"ChunkLengthPastTheEnd", b, "end of stream: the file ends at byte 175"});
    }
    return cases;
}

class BrokenPng : public testing::TestWithParam<Broken> {};

}  // namespace

TEST_P(BrokenPng, IsRefusedWithTheLibrarysReason) {
    RunState run;
    EXPECT_EQ(Read(run, GetParam().bytes), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(EveryFault, BrokenPng, testing::ValuesIn(BrokenFiles()),
                         [](const auto& info) { return info.param.name; });

namespace {

std::string Be32Bytes(uint32_t value) {
    std::string out(4, '\0');
    PutBe32(out, 0, value);
    return out;
}

// compress takes the buffer's capacity in size and puts the length actually used there, so the
// string is cut to it afterwards.
std::string Deflated(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
             static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

// A refusal comes back as text in place of pixels, so a failed comparison shows why the file was
// not read.
std::string ReadRgba(const std::string& file) {
    RunState run;
    const std::string reason = Read(run, file);
    return reason.empty() ? SheetRgba(run) : "refused: " + reason;
}

}  // namespace

// Colour-space chunks change nothing: the colours are taken as stored.
TEST(PngReader, GammaChromaticitiesSrgbAndProfileAreIgnored) {
    const std::string plain = EncodePng(RandomPng(11, 2, 8, false, false, 9, 5));
    const std::string chrm = Be32Bytes(31270) + Be32Bytes(32900) + Be32Bytes(64000) + Be32Bytes(33000) +
                             Be32Bytes(30000) + Be32Bytes(60000) + Be32Bytes(15000) + Be32Bytes(6000);
    // An iCCP chunk is a name, a zero byte, a compression method byte and a zlib stream, hence the
    // explicit 9 bytes. The profile itself is just 200 letters, and the sheet must be read all the
    // same.
    const std::vector<std::vector<PngChunk>> extras = {
        {{"gAMA", Be32Bytes(25000)}, {"cHRM", chrm}, {"sRGB", std::string(1, '\0')}},
        {{"gAMA", Be32Bytes(100000)}, {"iCCP", std::string("profile\0\0", 9) + Deflated(std::string(200, 'p'))}},
    };
    for (const auto& extra : extras) {
        auto chunks = SplitPng(plain);
        // The extra chunks go right after IHDR, since colour-space chunks must come before the
        // image data.
        chunks.insert(chunks.begin() + 1, extra.begin(), extra.end());
        EXPECT_EQ(ReadRgba(JoinPng(chunks)), ReadRgba(plain)) << extra[1].type;
    }
}

// Of an animated PNG the default image (IDAT) is read, not the frames
// carried in fdAT chunks.
TEST(PngReader, AnimatedPngGivesItsDefaultImage) {
    const std::string first = EncodePng(RandomPng(21, 6, 8, false, true, 6, 4));
    const std::string second = EncodePng(RandomPng(22, 6, 8, false, true, 6, 4));
    // An fcTL chunk: sequence number, the frame's size of 6 x 4, its offset of 0, 0, and six bytes
    // for delay, disposal and blending. The size must match both images.
    auto frameControl = [](uint32_t sequence) {
        return Be32Bytes(sequence) + Be32Bytes(6) + Be32Bytes(4) + Be32Bytes(0) + Be32Bytes(0) +
               std::string("\0\1\0\x64\0\0", 6);
    };
    std::string secondData;
    for (const auto& c : SplitPng(second))
        if (c.type == "IDAT") secondData += c.data;
    auto chunks = SplitPng(first);
    chunks.insert(chunks.begin() + 1, {{"acTL", Be32Bytes(2) + Be32Bytes(0)}, {"fcTL", frameControl(0)}});
    // An fdAT chunk is a sequence number followed by what an IDAT would hold. fcTL and fdAT share
    // one count, hence 0, 1 and 2 in file order, and IEND must stay last.
    chunks.insert(chunks.end() - 1, {{"fcTL", frameControl(1)}, {"fdAT", Be32Bytes(2) + secondData}});
    const std::string animated = JoinPng(chunks);
    EXPECT_EQ(ReadRgba(animated), ReadRgba(first));
    // The two images must differ, otherwise the comparison above could not tell which one was
    // read.
    EXPECT_NE(ReadRgba(second), ReadRgba(first));
}
