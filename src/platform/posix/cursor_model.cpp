/*
 * Works out where a terminal's cursor stands by parsing the bytes sent to it as text, UTF-8 and
 * escape sequences. Feed hands them one at a time to Character, a state machine whose state,
 * parameters and partial code point outlive the call, so a sequence may be split between writes.
 * Printable characters end in Glyph and finished control sequences in ControlSequence, which move
 * the row and column. TakeCursorReport stands apart: it searches input from the terminal and
 * shares no state with the model.
 */
#include "platform/posix/cursor_model.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

CursorModel::CursorModel(int width, int column, bool newlineReturns)
    : width_(std::max(1, width)), column_(std::max(0, column)), newlineReturns_(newlineReturns) {}

// The column is left alone and may lie beyond a narrower width until the next movement clamps it.
void CursorModel::SetWidth(int width) { width_ = std::max(1, width); }

void CursorModel::Feed(const char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        Character(static_cast<unsigned char>(bytes[i]));
        // Checked after every byte, so a row visited and left again within one write still counts.
        lowest_ = std::max(lowest_, row_);
    }
}

void CursorModel::Glyph(int columns) {
    if (columns <= 0) return;
    // At width 80, a one-column glyph at column 79 gives 80 and stays on the row; the next one
    // makes 81 and wraps. A two-column glyph at 79 wraps at once.
    if (column_ + columns > width_) {  // the terminal wraps before it writes
        ++row_;
        column_ = 0;
    }
    column_ += columns;
}

void CursorModel::ControlSequence(char final) {
    if (!params_.empty() && (params_[0] < '0' || params_[0] > ';')) return;  // private modes move nothing
    std::vector<int> numbers{0};
    for (char c : params_) {
        // An empty parameter stays 0, so "5;" gives 5 and 0.
        if (c == ';') {
            numbers.push_back(0);
        } else if (c >= '0' && c <= '9' && numbers.back() < 100000) {
            // The limit is tested before multiplying, so a number never passes 999999 and cannot
            // overflow.
            numbers.back() = numbers.back() * 10 + (c - '0');
        }
    }
    // A missing or zero count means 1: both ESC[A and ESC[0A go up one row.
    const int n = std::max(1, numbers[0]);
    // A cursor waiting to wrap counts as standing in the last column.
    const int here = std::min(column_, width_ - 1);
    switch (final) {
        case 'A':
            row_ -= n;
            column_ = here;
            break;
        case 'B':
            row_ += n;
            column_ = here;
            break;
        case 'C': column_ = std::min(here + n, width_ - 1); break;
        case 'D': column_ = std::max(0, here - n); break;
        case 'E':
            row_ += n;
            column_ = 0;
            break;
        case 'F':
            row_ -= n;
            column_ = 0;
            break;
        case 'G':
        case '`': column_ = std::min(n, width_) - 1; break;
        case 'H':
        // Just the column is followed, since rows here count from the start of following and not
        // from the top of the screen: ESC[5;10H gives column 9.
        case 'f': column_ = std::min(numbers.size() > 1 ? std::max(1, numbers[1]) : 1, width_) - 1; break;
        default: break;  // erasing, colours, modes: the cursor stays
    }
}

void CursorModel::Character(unsigned char byte) {
    switch (state_) {
        case State::Escape:
            state_ = State::Text;
            if (byte == '[') {
                state_ = State::Control;
                params_.clear();
            } else if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
                state_ = State::String;
            } else if (byte >= 0x20 && byte <= 0x2f) {
                state_ = State::EscapeMore;
            } else if (byte == 'M') {  // reverse index: up one row
                --row_;
                column_ = std::min(column_, width_ - 1);
            } else if (byte == 'D') {  // index: down one row
                ++row_;
                column_ = std::min(column_, width_ - 1);
            } else if (byte == 'E') {
                ++row_;
                column_ = 0;
            }
            return;
        case State::EscapeMore:
            if (byte >= 0x30 && byte <= 0x7e) state_ = State::Text;
            return;
        case State::Control:
            if (byte >= 0x40 && byte <= 0x7e) {
                state_ = State::Text;
                ControlSequence(static_cast<char>(byte));
            } else {
                params_.push_back(static_cast<char>(byte));
            }
            return;
        case State::String:
            if (byte == 0x07) state_ = State::Text;
            if (byte == 0x1b) state_ = State::StringEscape;
            return;
        case State::StringEscape: state_ = byte == '\\' ? State::Text : State::String; return;
        case State::Text: break;
    }
    if (utf8Left_ > 0) {
        if ((byte & 0xC0) == 0x80) {
            codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
            if (--utf8Left_ == 0) {
                const int columns = wcwidth(static_cast<wchar_t>(codePoint_));
                Glyph(columns < 0 ? 1 : columns);
            }
            return;
        }
        // The byte that broke the sequence is still handled below, as it may be an ESC or begin a
        // new character.
        utf8Left_ = 0;
        Glyph(1);  // a broken sequence shows as one mark
    }
    if (byte == 0x1b) {
        state_ = State::Escape;
    } else if (byte == '\r') {
        column_ = 0;
    } else if (byte == '\n') {
        ++row_;
        column_ = newlineReturns_ ? 0 : std::min(column_, width_ - 1);
    } else if (byte == '\b') {
        if (column_ > 0) column_ = std::min(column_, width_) - 1;
    } else if (byte == '\t') {
        // Stops are 8 columns apart: column 3 goes to 8, and 78 at width 80 is held at 79.
        column_ = std::min(width_ - 1, (std::min(column_, width_ - 1) / 8 + 1) * 8);
    } else if (byte < 0x20 || byte == 0x7f) {
        // the bell and the other controls leave the cursor where it is
    } else if (byte < 0x80) {
        Glyph(1);
    } else if (byte >= 0xC2 && byte <= 0xF4) {
        utf8Left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
        // The mask keeps the lead byte's payload bits: 0xE2 has two bytes to follow, so 0x3F >> 2
        // is 0x0F and leaves 2.
        codePoint_ = byte & (0x3Fu >> utf8Left_);
    } else {
        Glyph(1);
    }
}

int TakeCursorReport(std::string& input, int* row) {
    const auto digitsFrom = [&input](size_t at) {
        size_t end = at;
        while (end < input.size() && std::isdigit(static_cast<unsigned char>(input[end]))) ++end;
        return end;
    };
    // Tries each ESC [ in turn, so an arrow key typed before the answer is passed over and stays
    // in the input.
    for (size_t at = input.find("\x1b["); at != std::string::npos; at = input.find("\x1b[", at + 1)) {
        const size_t rowEnd = digitsFrom(at + 2);
        if (rowEnd == at + 2 || rowEnd >= input.size() || input[rowEnd] != ';') continue;
        const size_t columnEnd = digitsFrom(rowEnd + 1);
        if (columnEnd == rowEnd + 1 || columnEnd >= input.size() || input[columnEnd] != 'R') continue;
        // Six digits at most keep atoi within the range of int.
        const std::string digits = input.substr(rowEnd + 1, std::min<size_t>(columnEnd - rowEnd - 1, 6));
        if (row != nullptr)
            *row = std::max(0, std::atoi(input.substr(at + 2, std::min<size_t>(rowEnd - at - 2, 6)).c_str()) - 1);
        input.erase(at, columnEnd + 1 - at);
        return std::max(0, std::atoi(digits.c_str()) - 1);
    }
    return -1;
}
