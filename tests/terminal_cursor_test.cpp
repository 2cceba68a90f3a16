// Following the terminal's cursor through what the prompts write, and taking
// the terminal's cursor report out of the keys typed around it. The erase of
// a prompt moves up exactly the rows counted here.
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/cursor_model.h"

namespace {

TEST(CursorModel, CountsRowsAsATerminalTenColumnsWideMovesTheCursor) {
    struct Case {
        int startColumn;
        bool newlineReturns;
        std::string written;
        int row, column;
    };
    const Case cases[] = {
        {0, true, "abc", 0, 3},
        // The last column written leaves the cursor waiting to wrap: a line end
        // then takes one row, not two; the next character wraps.
        {0, true, "0123456789", 0, 10},
        {0, true, "0123456789\n", 1, 0},
        {0, true, "0123456789x", 1, 1},
        {0, true, std::string(25, 'x') + "\n", 3, 0},
        {7, true, "abcd", 1, 1},  // a prompt that starts in the middle of a row
        {3, false, "\n", 1, 3},   // without the output's CR-LF mapping
        {0, true, "\n\n\n\n\x1b[3Aab", 1, 2},
        {0, true, "\x1bMx", -1, 1},  // reverse index, the "up" of screen-like terminals
        {0, true, "ab\r\x1b[5G", 0, 4},
        {0, true, "abcdef\x1b[2D\x1b[C", 0, 5},
        {0, true, "0123456789\b", 0, 9},
        {0, true, "abc\b\b", 0, 1},
        {0, true, "ab\t", 0, 8},
        {0, true, "\x1b[1;31mab\x1b[0m\x1b[?2004h\x1b[K\x1b[J\a", 0, 2},
        {0, true,
         "\x1b]0;a title\x07"
         "ab",
         0, 2},
        {0, true, "\x1b(Bab", 0, 2},
        {0, true, "caf\xc3\xa9!", 0, 5},  // one column for a two-byte character
    };
    for (const Case& c : cases) {
        CursorModel cursor(10, c.startColumn, c.newlineReturns);
        cursor.Feed(c.written);
        EXPECT_EQ(cursor.Row(), c.row) << testing::PrintToString(c.written);
        EXPECT_EQ(cursor.Column(), c.column) << testing::PrintToString(c.written);
    }
}

TEST(CursorModel, SequencesSplitAcrossWritesReadAsOne) {
    CursorModel whole(10, 0, true), split(10, 0, true);
    const std::string text = "\n\n\x1b[2Aab\xc3\xa9\x1b[12Gx";
    whole.Feed(text);
    for (char c : text) split.Feed(&c, 1);
    EXPECT_EQ(split.Row(), whole.Row());
    EXPECT_EQ(split.Column(), whole.Column());
    EXPECT_EQ(whole.Row(), 0);
    EXPECT_EQ(whole.Column(), 10);
}

TEST(CursorReport, IsTakenOutOfTheKeysTypedAroundIt) {
    struct Case {
        std::string input;
        int column;
        std::string left;
    };
    const Case cases[] = {
        {"\x1b[5;11R", 10, ""},
        {"ab\x1b[5;11Rcd", 10, "abcd"},
        {"\x1b[A\x1b[12;1R", 0, "\x1b[A"},  // an arrow key pressed before the answer came
        {"\x1b[5;11", -1, "\x1b[5;11"},     // not complete yet
        {"\x1b[;3R", -1, "\x1b[;3R"},
        {"x", -1, "x"},
    };
    for (const Case& c : cases) {
        std::string input = c.input;
        EXPECT_EQ(TakeCursorReport(input), c.column) << testing::PrintToString(c.input);
        EXPECT_EQ(input, c.left) << testing::PrintToString(c.input);
    }
}

}  // namespace
