// BMPs other than plain 24-bit ones that the reader must refuse, each with
// the general refusal line (a 24-bit one keeps its own) and a reason that carries its numbers: methods it does not
// read, depths of no BMP, masks that are not masks, palette indexes past the
// palette, and RLE codes that run past a row, the image or the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "sheet/sheet_loader.h"
#include "support/bmp_builder.h"
#include "support/bytes_file.h"

namespace {

struct Refused {
    std::string name;
    std::string bytes;
    std::string reason;  // inside "the sprite sheet is not a usable bitmap (...)"
    bool is24 = false;   // a 24-bit sheet keeps its own line
};

void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

void Put(std::string& bytes, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
}

// A BMP with an information header of `info` bytes (40 or 64), the palette
// entries given and the pixel data as it stands in the file.
std::string Bmp(uint32_t info, int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                const std::vector<uint32_t>& palette, const std::string& data, uint32_t coloursUsed = 0) {
    const uint32_t offset = 14 + info + 4 * static_cast<uint32_t>(palette.size());
    std::string b = "BM";
    Put(b, offset + static_cast<uint32_t>(data.size()), 4);
    Put(b, 0, 4);
    Put(b, offset, 4);
    Put(b, info, 4);
    Put(b, static_cast<uint32_t>(width), 4);
    Put(b, static_cast<uint32_t>(height), 4);
    Put(b, 1, 2);
    Put(b, bits, 2);
    Put(b, compression, 4);
    Put(b, static_cast<uint32_t>(data.size()), 4);
    Put(b, 2835, 4);
    Put(b, 2835, 4);
    Put(b, coloursUsed, 4);
    Put(b, 0, 4);
    b.resize(14 + info, '\0');
    for (const uint32_t entry : palette) Put(b, entry, 4);
    return b + data;
}

std::string Codes(std::initializer_list<int> bytes) {
    std::string s;
    for (const int v : bytes) s.push_back(static_cast<char>(v));
    return s;
}

const std::vector<uint32_t> kTwo = {0x00FFFFFF, 0x00000000};

std::string Rle8(const std::string& codes, int32_t width = 4, int32_t height = 3) {
    return Bmp(40, width, height, 8, 1, kTwo, codes, 2);
}
std::string Rle4(const std::string& codes) { return Bmp(40, 4, 3, 4, 2, kTwo, codes, 2); }

std::vector<Refused> Cases() {
    const std::string row8(4, '\0');  // one 4-pixel row of index 0 at 8 bits
    std::string masks;
    for (const uint32_t m : {0x7C00u, 0x03E0u, 0x001Fu}) Put(masks, m, 4);
    std::string gappy;
    for (const uint32_t m : {0x7C0Au, 0x03E0u, 0x001Fu}) Put(gappy, m, 4);
    std::string wide;
    for (const uint32_t m : {0x7C00u, 0x03E0u, 0x1001Fu}) Put(wide, m, 4);
    // Masks stand where a palette would: 12 bytes behind a 40-byte header.
    auto withMasks = [](const std::string& m) {
        std::string b = Bmp(40, 2, 1, 16, 3, {}, std::string(4, '\0'));
        b.insert(54, m);
        PutLe32(b, 10, 54 + 12);
        PutLe32(b, 2, static_cast<uint32_t>(b.size()));
        return b;
    };
    return {
        {"Huffman1D", Bmp(64, 8, 1, 1, 3, kTwo, std::string(4, '\0')), "it is compressed with Huffman 1D"},
        {"Rle24", Bmp(64, 1, 1, 24, 4, {}, std::string(4, '\0')), "it is compressed with RLE24", true},
        {"Jpeg", Bmp(40, 1, 1, 0, 4, {}, "\xFF\xD8\xFF\xD9"), "it is compressed with JPEG"},
        {"Png", Bmp(124, 1, 1, 0, 5, {}, "\x89PNG"), "it is compressed with PNG"},
        {"SixtyFourBits", Bmp(40, 1, 1, 64, 0, {}, std::string(8, '\0')), "64 bits per pixel"},
        {"Rle8At4Bits", Bmp(40, 4, 1, 4, 1, kTwo, Codes({0, 1})), "it is compressed with RLE8 at 4 bits per pixel"},
        {"BitFieldsAt8Bits", Bmp(40, 4, 1, 8, 3, kTwo, row8), "it is compressed with bit fields at 8 bits per pixel"},
        {"MaskNotOneRun", withMasks(gappy), "its red mask 0x00007C0A is not one run of bits"},
        {"MaskPastTheDepth", withMasks(wide), "its blue mask 0x0001001F has bits beyond its 16 bits per pixel"},
        {"MasksPastTheEnd", withMasks(masks).substr(0, 60), "the file ends at byte 60; its headers need 66"},
        {"PalettePastTheEnd", Bmp(40, 4, 1, 8, 0, kTwo, row8, 2).substr(0, 58),
         "the file ends at byte 58; its palette needs 62"},
        {"IndexPastThePalette", Bmp(40, 4, 2, 8, 0, kTwo, row8 + Codes({0, 1, 2, 0}), 2),
         "the pixel at x 2, y 0 has palette index 2, past its 2-colour palette"},
        {"Index4BitPastThePalette", Bmp(40, 3, 1, 4, 0, kTwo, Codes({0x01, 0x50, 0, 0}), 2),
         "the pixel at x 2, y 0 has palette index 5, past its 2-colour palette"},
        {"RowsPastTheEnd", Bmp(40, 4, 2, 8, 0, kTwo, row8, 2), "the file ends at byte 66; its pixel rows need 70"},
        {"RleRunPastTheRow", Rle8(Codes({3, 0, 2, 1, 0, 1})),
         "the RLE8 code at byte 64 sets 2 pixels from x 3 of row y 2, past the end of the row at x 3"},
        {"RleAbsolutePastTheRow", Rle8(Codes({0, 5, 0, 0, 0, 0, 0, 0, 0, 1})),
         "the RLE8 code at byte 62 sets 5 pixels from x 0 of row y 2, past the end of the row at x 3"},
        {"Rle4RunPastTheRow", Rle4(Codes({5, 0x11, 0, 1})),
         "the RLE4 code at byte 62 sets 5 pixels from x 0 of row y 2, past the end of the row at x 3"},
        {"RleIndexPastThePalette", Rle8(Codes({2, 0, 1, 7, 0, 1})),
         "the pixel at x 2, y 2 has palette index 7, past its 2-colour palette"},
        {"RleLinesPastTheImage", Rle8(Codes({0, 0, 0, 0, 0, 0, 0, 0})),
         "the RLE8 end-of-line code at byte 68 comes after the last of its 3 rows"},
        {"RleRunPastTheImage", Rle8(Codes({0, 0, 0, 0, 0, 0, 1, 1, 0, 1})),
         "the RLE8 code at byte 68 comes after the last of its 3 rows"},
        {"RleDeltaPastTheRow", Rle8(Codes({0, 2, 5, 0, 0, 1})),
         "the RLE8 delta code at byte 62 moves by 5, 0 from x 0 of stored row 0, out of its 4 x 3 pixels"},
        {"RleDeltaPastTheImage", Rle8(Codes({0, 2, 0, 3, 0, 1})),
         "the RLE8 delta code at byte 62 moves by 0, 3 from x 0 of stored row 0, out of its 4 x 3 pixels"},
        {"RleWithoutEndOfBitmap", Rle8(Codes({4, 1, 0, 0})),
         "the file ends at byte 66, before the RLE8 end-of-bitmap code"},
        {"RleCutInACode", Rle8(Codes({4, 1, 0})), "the file ends at byte 65 inside the RLE8 code at byte 64"},
        {"RleCutInADelta", Rle8(Codes({0, 2, 1})), "the file ends at byte 65 inside the RLE8 delta code at byte 62"},
        {"RleCutInAnAbsoluteRun", Rle8(Codes({0, 4, 1, 1, 1})),
         "the file ends at byte 67 inside the RLE8 absolute run at byte 62"},
    };
}

class RefusedBmp : public testing::TestWithParam<Refused> {};

TEST_P(RefusedBmp, IsRefusedWithTheGeneralLineAndItsReason) {
    const Refused& c = GetParam();
    const BytesFile sheet(c.bytes);
    RunState run;
    const std::string line =
        c.is24 ? "the sprite sheet is not a usable 24-bit bitmap (" : "the sprite sheet is not a usable bitmap (";
    EXPECT_EQ(ReadSheet(run, sheet.file()), line + c.reason + ")");
}

INSTANTIATE_TEST_SUITE_P(EveryReason, RefusedBmp, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Refused>& info) { return info.param.name; });

}  // namespace

namespace {

// A file that shrinks between its header and its pixels (it is being
// rewritten) is refused where it now ends, not read past it.
TEST(RefusedBmp, FileThatShrankAfterItsHeaderEndsWhereItStops) {
    const std::string row8(4, '\0');
    const std::string rle = Rle8(Codes({4, 1, 0, 0, 4, 1, 0, 0, 4, 1, 0, 1}));
    struct Case {
        std::string bytes;
        uintmax_t shrunk;
        std::string reason;
    };
    const Case cases[] = {
        {Bmp(40, 4, 2, 8, 0, kTwo, row8 + row8, 2), 66, "the file ends at byte 66; its pixel rows need 70"},
        {rle, 66, "the file ends at byte 66, before the RLE8 end-of-bitmap code"},
        {rle, 65, "the file ends at byte 65 inside the RLE8 code at byte 64"},
    };
    for (const Case& c : cases) {
        const BytesFile sheet(c.bytes);
        SheetHeader header;
        ASSERT_EQ(GetBitmapInfo(sheet.file(), header), "");
        std::filesystem::resize_file(sheet.path(), c.shrunk);
        RunState run;
        EXPECT_EQ(LoadSheet(run, sheet.file(), header), c.reason);
    }
}

}  // namespace
