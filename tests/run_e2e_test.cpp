// The whole program run as a script runs it: the sheet's path on the first
// line of standard input, the distance after it.
#include <gtest/gtest.h>

#include <string>

#include "support/bmp_builder.h"
#include "support/run_program.h"
#include "support/transcript.h"

namespace {

// A small sheet with two sprites, one of them touching the right edge.
Sheet TwoSprites() {
    // Corners are inclusive: the sprites cover columns 1 to 3 of rows 1 and 2, and columns 6 to 8
    // of rows 3 to 5. Column 8 is the last of nine, and columns 4 and 5 stay background, which
    // leaves a gap of two between them.
    Sheet sheet(9, 6, {255, 255, 255});
    sheet.Fill(1, 1, 3, 2, {0, 0, 255});
    sheet.Fill(6, 3, 8, 5, {0, 255, 0});
    return sheet;
}

}  // namespace

TEST(RunEndToEnd, EarlyExitsPrintTheirLineAndEndWithStatusOne) {
    const std::string dir = MakeTempDir();
    WriteFileBytes(dir + "/not-a-sheet.bmp", "hello");
    const std::string kLongName = std::string(300, 'n') + ".bmp";  // longer than a file name may be
    struct Case {
        std::string input;
        std::string transcript;
        std::string messages = "";  // how standard error ends, where it says why
    };
    // The cases go from no name at all, through names that cannot be opened, to a file that opens
    // but has the wrong contents. The path below not-a-sheet.bmp uses a regular file as a
    // directory, which gives an error other than that of a missing file.
    const Case cases[] = {
        {"", " Bitmap:  \"<NULL>\"\n Error: No bitmap file was selected\n"},
        {"\n1\n", " Bitmap:  \"<NULL>\"\n Error: No bitmap file was selected\n"},
        {"missing.bmp\n", " Bitmap:  \"missing.bmp\"\n Error: the sprite sheet file could not be opened\n",
         "ZazoveVur: missing.bmp: the sprite sheet file could not be opened (No such file or directory)\n"},
        {"not-a-sheet.bmp/sheet.bmp\n",
         " Bitmap:  \"not-a-sheet.bmp/sheet.bmp\"\n Error: the sprite sheet file could not be opened\n",
         "ZazoveVur: not-a-sheet.bmp/sheet.bmp: the sprite sheet file could not be opened (Not a directory)\n"},
        {kLongName + "\n", " Bitmap:  \"" + kLongName + "\"\n Error: the sprite sheet file could not be opened\n",
         "ZazoveVur: " + kLongName + ": the sprite sheet file could not be opened (File name too long)\n"},
        {"not-a-sheet.bmp\n",
         " Bitmap:  \"not-a-sheet.bmp\"\n Error: the sprite sheet is neither a BMP nor a PNG image\n"},
    };
    for (const Case& c : cases) {
        const ProgramResult r = RunZazoveVur(c.input, {dir, ""});
        EXPECT_EQ(r.out, kBanner + c.transcript + kFinal) << c.input;
        EXPECT_EQ(r.status, 1) << c.input;
        // Only the end of standard error is compared, so text before it does not matter and an
        // empty message matches anything. The size test must come first: with a shorter err the
        // subtraction would wrap round and compare would throw.
        EXPECT_TRUE(r.err.size() >= c.messages.size() &&
                    r.err.compare(r.err.size() - c.messages.size(), c.messages.size(), c.messages) == 0)
            << c.input << "\n"
            << r.err;
    }
    // The cases share one directory, so a single look after the loop covers them together.
    EXPECT_FALSE(Exists(dir + "/Frames")) << "nothing is written for a run that ends early";
}

TEST(RunEndToEnd, SheetVariantsGiveTheSameTranscript) {
    const std::string dir = MakeTempDir();
    WriteFileBytes(dir + "/plain.bmp", EncodeBmp(TwoSprites()));
    // The two variants change one thing each: here the row order with the same 40-byte header,
    // below it the header size with the rows still bottom-up.
    WriteFileBytes(dir + "/topdown.bmp", EncodeBmp(TwoSprites(), {40, true, 0}));
    WriteFileBytes(dir + "/v5.bmp", EncodeBmp(TwoSprites(), {124, false, 0}));
    const ProgramResult plain = RunZazoveVur("plain.bmp\n1\n", {dir, ""});
    ASSERT_EQ(plain.status, 0) << plain.err;
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // transcript begins.
    EXPECT_EQ(plain.out.rfind(kBanner + " Bitmap:  \"plain.bmp\"\n -> Sprite Distance is set to 1\n", 0), 0u);
    EXPECT_NE(plain.out.find(" -> Complete\n" + kFinal), std::string::npos);
    for (const char* name : {"topdown.bmp", "v5.bmp"}) {
        const ProgramResult r = RunZazoveVur(std::string(name) + "\n1\n", {dir, ""});
        // The transcript names its sheet, so the expected text is the plain one with the first
        // "plain.bmp", nine characters, swapped for the other name. Everything else must be equal
        // byte for byte.
        std::string expected = plain.out;
        expected.replace(expected.find("plain.bmp"), 9, name);
        EXPECT_EQ(r.out, expected) << name;
        EXPECT_EQ(r.status, 0) << name;
    }
}

TEST(RunEndToEnd, DistanceEntryRefusesEmptyAndInvalidLines) {
    const std::string dir = MakeTempDir();
    WriteFileBytes(dir + "/sheet.bmp", EncodeBmp(TwoSprites()));
    // After the sheet's name come an empty line, a value with a prefix and a plain hexadecimal
    // one. The first two are refused and asked for again, so 1A is the entry that counts; the x of
    // 0x1 is not a hexadecimal digit.
    const ProgramResult r = RunZazoveVur("sheet.bmp\n\n0x1\n1A\n", {dir, ""});
    EXPECT_NE(r.out.find(" -> Sprite Distance is set to 1A\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("at a seperation distance of 1A (Hex) pixels"), std::string::npos);
    EXPECT_NE(r.err.find("Please type in a sprite seperation distance"), std::string::npos);
    EXPECT_NE(r.err.find("The value you typed is not a hexadecimal value (use only digits from 0 to F)"),
              std::string::npos);
    EXPECT_EQ(r.out.find("Please type"), std::string::npos) << "messages never go into the transcript";

    // At end of input before any valid entry the distance stays 1.
    const ProgramResult none = RunZazoveVur("sheet.bmp\nzz\n", {dir, ""});
    EXPECT_NE(none.out.find(" -> Sprite Distance is set to 1\n"), std::string::npos) << none.out;
    // Running out of input at the distance still ends with status 0, unlike running out of it at
    // the sheet's name, which ends with 1.
    EXPECT_EQ(none.status, 0);
}
