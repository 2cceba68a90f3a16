// Rows of the console that a prompt draws on and takes away again when it
// closes, the way a dialog opens over a window and leaves nothing behind.
#pragma once

#include <string>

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
