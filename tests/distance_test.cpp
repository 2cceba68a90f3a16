/*
 * Checks how the text of a sprite distance becomes a signed 32-bit number. One test feeds digits
 * straight to ParseHexDistance, one runs the same entries through CheckDistance and SpriteDistOk
 * and compares the results, and the last keeps a single RunState across several entries, because
 * what a rejected entry leaves behind matters to the next one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/distance_check.h"
#include "core/distance_parse.h"

TEST(ParseHexDistance, ValuesAndRejections) {
    struct Case {
        std::string text;
        int32_t value;
        bool invalid;
    };
    // Only the low 32 bits survive: the ninth digit of 123456789 pushes the leading 1 out, leaving
    // 0x23456789, and FFFFFFFF reads as -1. Rows marked invalid never have their value compared.
    const Case cases[] = {
        {"1", 1, false},         {"10", 16, false},
        {"ff", 255, false},      {"FF", 255, false},
        {"fF0", 0xFF0, false},   {"0", 0, false},
        {"0000000A", 10, false}, {"123456789", 0x23456789, false},
        {"FFFFFFFF", -1, false}, {"80000000", INT32_MIN, false},
        {" 1", 1, true},         {"1 ", 1, true},
        {"0x1", 1, true},        {"-1", 1, true},
        {"g", 0, true},          {"\xC3\xA9", 0, true},  // bytes above 0x7F are no digits
    };
    for (const Case& c : cases) {
        const HexValue got = ParseHexDistance(c.text.data(), c.text.size());
        EXPECT_EQ(got.invalid, c.invalid) << '"' << c.text << '"';
        if (!c.invalid) {
            EXPECT_EQ(got.value, c.value) << '"' << c.text << '"';
        }
    }
    // Exactly 22 characters are digits.
    int digits = 0;
    // The counter is an int because a char could not reach 256. The 22 are 10 decimal digits plus
    // 6 letters in each case.
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        digits += ParseHexDistance(&ch, 1).invalid ? 0 : 1;
    }
    EXPECT_EQ(digits, 22);
}

// -d takes the distance through CheckDistance and the dialog through
// SpriteDistOk: both give the same message and distance for every entry.
TEST(CheckDistance, GivesTheDialogsMessageAndDistance) {
    const struct {
        std::string text;
        DistanceMessage message;
        int32_t value;  // when taken
    } cases[] = {
        {"", DistanceMessage::EmptyEntry, 0},
        {"1a", DistanceMessage::None, 0x1A},
        {"123456789", DistanceMessage::None, 0x23456789},
        {"FFFFFFFF", DistanceMessage::None, -1},
        {"0", DistanceMessage::None, 0},
        {"1G", DistanceMessage::NotHex, 0},
        {" 1", DistanceMessage::NotHex, 0},
        {"0x1", DistanceMessage::NotHex, 0},
    };
    for (const auto& c : cases) {
        // No row expects 7, so a write on a rejected entry would show.
        int32_t value = 7;
        EXPECT_EQ(CheckDistance(c.text, value), c.message) << '"' << c.text << '"';
        EXPECT_EQ(value, c.message == DistanceMessage::None ? c.value : 7) << '"' << c.text << '"';
        // A new RunState for each entry keeps text held after a rejection out of the next row.
        RunState run;
        run.SpriteDistance = 7;
        EXPECT_EQ(SpriteDistOk(run, c.text), c.message) << '"' << c.text << '"';
        EXPECT_EQ(run.SpriteDistance, value) << '"' << c.text << '"';
    }
}

TEST(SpriteDistOk, TakesAValidEntryAndNamesTheMessageOtherwise) {
    RunState run;
    EXPECT_EQ(SpriteDistOk(run, ""), DistanceMessage::EmptyEntry);
    // Nothing has set the distance yet, so 1 is what a new RunState starts with.
    EXPECT_EQ(run.SpriteDistance, 1);
    EXPECT_EQ(SpriteDistOk(run, "1G"), DistanceMessage::NotHex);
    EXPECT_EQ(run.SpriteDistance, 1);
    EXPECT_NE(run.SpriteDistText, nullptr) << "the text stays allocated after an invalid entry";
    EXPECT_EQ(SpriteDistOk(run, "1a"), DistanceMessage::None);
    EXPECT_EQ(run.SpriteDistance, 0x1A);
    EXPECT_EQ(run.SpriteDistText, nullptr) << "released once a valid entry is taken";
}
