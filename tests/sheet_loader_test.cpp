#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/run_state.h"
#include "dialog/sheet_request.h"
#include "sheet/sheet_loader.h"
#include "support/bmp_builder.h"
#include "support/bytes_file.h"

namespace {

// Loads the bytes; returns the REASON ("" when loaded).
std::string Load(RunState& run, const std::string& bytes) {
    const BytesFile sheet(bytes);
    SheetHeader header;
    std::string reason = GetBitmapInfo(sheet.file(), header);
    if (reason.empty()) reason = LoadSheet(run, sheet.file(), header);
    return reason;
}

std::string BitmapBytes(const RunState& run) { return std::string(run.Bitmap, static_cast<size_t>(run.BitmapSize)); }

// A 3 x 2 sheet whose file rows are, bottom row first, 01..09 and 11..19.
std::string ThreeByTwo() {
    std::string bytes = EncodeBmp(Sheet(3, 2));
    const std::string rows(
        "\x01\x02\x03\x04\x05\x06\x07\x08\x09\0\0\0"
        "\x11\x12\x13\x14\x15\x16\x17\x18\x19\0\0\0",
        24);
    bytes.replace(54, 24, rows);
    return bytes;
}

}  // namespace

TEST(SheetLoader, ThreeByTwoSheetLoadsTopRowFirstByteForByte) {
    RunState run;
    ASSERT_EQ(Load(run, ThreeByTwo()), "");
    EXPECT_EQ(run.BitmapLine, 12);
    EXPECT_EQ(run.BitmapSize, 24);
    EXPECT_EQ(run.BitmapLoc, 24);
    EXPECT_EQ(BitmapBytes(run), std::string("\0\x11\x12\x13\0\x14\x15\x16\0\x17\x18\x19"
                                            "\0\x01\x02\x03\0\x04\x05\x06\0\x07\x08\x09",
                                            24));
    EXPECT_EQ(run.Bitmap[24], 0);
}

TEST(SheetLoader, RowPaddingForEveryWidthModFour) {
    for (int32_t w = 1; w <= 5; ++w) {
        Sheet sheet(w, 3);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < w; ++x) sheet.at(x, y) = {uint8_t(x), uint8_t(y), uint8_t(w)};
        RunState run;
        const BytesFile bytes(EncodeBmp(sheet));
        SheetHeader header;
        ASSERT_EQ(GetBitmapInfo(bytes.file(), header), "");
        EXPECT_EQ(header.padding, w % 4);
        EXPECT_EQ(header.rowSize, 3 * w + w % 4);
        ASSERT_EQ(LoadSheet(run, bytes.file(), header), "");
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const char* p = run.Bitmap + y * run.BitmapLine + 4 * x;
                EXPECT_EQ(std::string(p, 4), std::string({0, char(x), char(y), char(w)})) << w << " " << x << "," << y;
            }
    }
}

// Top-down sheets, larger information headers and a gap before the pixels
// all load to the same Bitmap as the plain bottom-up sheet. An information
// header of any size from 40 bytes on, known (108, 124) or not (44, 100,
// 200), is the 40-byte header and fields after it that are not read.
TEST(SheetLoader, HeaderVariantsLoadTheSamePixels) {
    Sheet sheet(7, 5, {1, 2, 3});
    sheet.Fill(2, 1, 4, 3, {200, 100, 50});
    sheet.at(6, 4) = {9, 8, 7};
    RunState plain;
    ASSERT_EQ(Load(plain, EncodeBmp(sheet)), "");
    const BmpOptions variants[] = {{40, true, 0},   {108, false, 0}, {124, false, 0}, {124, true, 0},
                                   {40, false, 10}, {44, false, 0},  {100, true, 0},  {200, false, 0}};
    for (const BmpOptions& options : variants) {
        RunState run;
        ASSERT_EQ(Load(run, EncodeBmp(sheet, options)), "") << options.infoHeaderSize;
        EXPECT_EQ(BitmapBytes(run), BitmapBytes(plain)) << options.infoHeaderSize << " top-down " << options.topDown;
    }
}

TEST(SheetLoader, LargeSheetIsReadInChunksAcrossRows) {
    // Taller than one read chunk, so the rows are put in place across reads.
    Sheet sheet(1500, 1200);
    for (int32_t y = 0; y < sheet.height; ++y) sheet.at(y % sheet.width, y) = {uint8_t(y), uint8_t(y >> 8), 0xAB};
    RunState run;
    ASSERT_EQ(Load(run, EncodeBmp(sheet)), "");
    for (int32_t y = 0; y < sheet.height; y += 97) {
        const char* p = run.Bitmap + y * run.BitmapLine + 4 * (y % sheet.width);
        EXPECT_EQ(std::string(p, 4), std::string({0, char(uint8_t(y)), char(y >> 8), char(0xAB)})) << y;
    }
}

// A sheet that shrinks between its header check and its pixels, as a file
// being rewritten does, gets the line of a file that was that short from
// the start, whether its rows come whole or in pieces.
TEST(SheetLoader, FileShrinkingWhileReadIsRefusedWhereItEnds) {
    const std::string bytes = EncodeBmp(Sheet(3, 2));  // 54 + 2 x 12 bytes
    struct Case {
        size_t cut;         // the size it shrinks to
        size_t chunkBytes;  // 1: every row read in pieces
    };
    for (const Case& c : {Case{60, kFileChunkBytes}, Case{70, 1}}) {
        const BytesFile sheet(bytes);
        SheetHeader header;
        ASSERT_EQ(GetBitmapInfo(sheet.file(), header), "");
        std::filesystem::resize_file(sheet.path(), c.cut);
        RunState run;
        EXPECT_EQ(LoadSheet(run, sheet.file(), header, c.chunkBytes),
                  "the file ends at byte " + std::to_string(c.cut) + "; its pixel rows need 78")
            << c.chunkBytes;
    }
}

TEST(SetOFN, FillsTheRequestAndEmptiesTheName) {
    std::string name = "left over";
    OpenFileRequest ofn;
    SetOFN(ofn, name, "Please select a sprite sheet (bitmap)", kSheetFilter, "bmp");
    EXPECT_TRUE(name.empty());
    EXPECT_EQ(ofn.File, &name);
    EXPECT_EQ(ofn.Flags, 0x18100Eu);
    EXPECT_STREQ(ofn.DefExt, "bmp");
    EXPECT_EQ(std::string(kSheetFilter, sizeof kSheetFilter),
              std::string("Sprite sheets (*.bmp, *.png)\0*.bmp;*.png\0All Files (*.*)\0*.*\0\0", 62));
}
