// Following the cursor of a terminal through the bytes written to it, so
// that a prompt can be erased by moving up the rows it took.
#pragma once

#include <cstddef>
#include <string>

// Follows the cursor of a terminal through the bytes written to it. Rows are
// counted from where the following began (they may go below zero), columns
// from the left edge; a column equal to the width means the last column was
// just written and the next character wraps.
class CursorModel {
public:
    CursorModel(int width, int column, bool newlineReturns);
    void SetWidth(int width);
    void Feed(const char* bytes, size_t count);
    void Feed(const std::string& bytes) { Feed(bytes.data(), bytes.size()); }
    int Row() const { return row_; }
    // The lowest row written on or moved to since the following began or
    // since ForgetBelow.
    int LowestRow() const { return lowest_; }
    void ForgetBelow() { lowest_ = row_; }
    int Column() const { return column_; }

private:
    enum class State { Text, Escape, EscapeMore, Control, String, StringEscape };
    void Glyph(int columns);
    void ControlSequence(char final);
    void Character(unsigned char byte);

    int width_;
    int row_ = 0;
    int lowest_ = 0;
    int column_;
    bool newlineReturns_;
    State state_ = State::Text;
    std::string params_;
    unsigned codePoint_ = 0;
    int utf8Left_ = 0;
};

// Takes the terminal's answer to a cursor position request ("ESC [ row ;
// column R") out of `input`, leaving what was typed around it. Returns the
// column counted from 0, or -1 when `input` holds no complete answer; the
// row, counted from 0 at the top of the screen, goes to `row` if given.
int TakeCursorReport(std::string& input, int* row = nullptr);
