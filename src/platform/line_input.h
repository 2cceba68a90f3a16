// The prompts at the terminal: line input (GNU readline when the program was
// built with it, plain lines otherwise) and the areas that the prompts draw
// over the console and take away again when they close.
//
// Prompts are drawn when standard input and standard error are both
// terminals. Everything a prompt writes then goes through one stream that
// follows the cursor as the terminal moves it: it wraps at the terminal's
// width and scrolls at the bottom of the screen, so an area is erased by
// moving up the rows it took, never by remembering a screen position. When
// standard error is not a terminal the prompts write plain text there and
// nothing is erased.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

// Standard input is a terminal: the prompts are interactive.
bool InputIsTerminal();

// Standard input and standard error are terminals: prompts are drawn on the
// console and erased when they close.
bool PromptsAreDrawn();

// The next line of standard input without its line end; nullopt at end of
// input. Used for the script protocol.
std::optional<std::string> ReadScriptLine();

enum class Completion {
    None,
    // Folders and *.bmp files; any other file only when no folder or sheet
    // matches what was typed.
    SheetNames,
};

// The typed text can be edited in place (readline), so a prompt can offer
// text to edit.
bool LineEditing();

// Lets the user edit one line at the terminal, starting from `initial`.
// The prompt goes to standard error, on a row of its own. nullopt at end of
// input (Ctrl-D on an empty line). Without line editing an empty line gives
// back `initial`.
std::optional<std::string> EditLine(const std::string& prompt, const std::string& initial, Completion completion);

// Waits until the user presses a key; returns at once at end of input.
void WaitForKey();

// Rows of the console that a prompt draws on, taken away again when it
// closes (or by Erase). Areas nest: an inner one opens where the outer one
// has got to and is erased first. The outermost one starts at the cursor,
// which may stand in the middle of a row, and leaves the cursor there again.
class PromptArea {
public:
    PromptArea();
    ~PromptArea();
    PromptArea(const PromptArea&) = delete;
    PromptArea& operator=(const PromptArea&) = delete;

    // Writes one line of text on a row of its own.
    void Line(const std::string& text);
    // The same for a line the prompt can do without: drawn only at a
    // terminal wide enough to hold it on one row.
    void Hint(const std::string& text);
    // Takes away everything drawn since the area opened.
    void Erase();

private:
    int startRow_ = 0;
    int startColumn_ = 0;
    bool open_ = false;
};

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
    int Column() const { return column_; }

private:
    enum class State { Text, Escape, EscapeMore, Control, String, StringEscape };
    void Glyph(int columns);
    void ControlSequence(char final);
    void Character(unsigned char byte);

    int width_;
    int row_ = 0;
    int column_;
    bool newlineReturns_;
    State state_ = State::Text;
    std::string params_;
    unsigned codePoint_ = 0;
    int utf8Left_ = 0;
};

// Takes the terminal's answer to a cursor position request ("ESC [ row ;
// column R") out of `input`, leaving what was typed around it. Returns the
// column counted from 0, or -1 when `input` holds no complete answer.
int TakeCursorReport(std::string& input);
