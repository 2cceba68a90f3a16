// Rows of the console that a prompt draws on and takes away again when it
// closes, the way a dialog opens over a window and leaves nothing behind.
#pragma once

#include <string>
#include <vector>

// Rows of the console that a prompt draws on, taken away again when it
// closes (or by Erase). Areas nest: an inner one opens where the outer one
// has got to and is erased first. The outermost one starts at the cursor,
// which may stand in the middle of a row, and leaves the cursor there again.
//
// The open areas are kept as the lines they hold, so that they can be drawn
// again: at a new width after a resize, and after the program was stopped
// (Ctrl-Z) and continued. Together they never take more rows than the
// screen has, since a row that has scrolled away cannot be taken back: an
// inner area that does not fit below the outer ones covers them, as a
// message box covers its dialog, until it closes.
class PromptArea {
public:
    PromptArea();
    ~PromptArea();
    PromptArea(const PromptArea&) = delete;
    PromptArea& operator=(const PromptArea&) = delete;

    // Writes one line of text on a row of its own; at a terminal narrower
    // than the line, on rows of its own broken between words, each indented
    // as the line is.
    void Line(const std::string& text);
    // The same for a line the prompt can do without: drawn only at a
    // terminal wide enough to hold it on one row.
    void Hint(const std::string& text);
    // Takes away everything drawn since the area opened.
    void Erase();

private:
    void Add(const std::string& text, bool hint);

    size_t depth_ = 0;
    bool open_ = false;
};

// The line being edited at the end of the innermost area: what it shows,
// whole or up to the cursor, how it is drawn again from the start of a row,
// and what it does before the program stops and after it goes on.
struct EditedLine {
    std::string (*shown)(bool toCursor) = nullptr;
    void (*draw)() = nullptr;
    void (*pause)(bool stopping) = nullptr;
};

// Begins (or, with nullptr, ends) the editing of a line in the innermost area.
void SetEditedLine(const EditedLine* line);

// Offers names between the innermost area's lines and the edited line, in
// columns, as many as fit on the screen, then "... and N more".
void ShowChoices(const std::vector<std::string>& names);

// Whether names are offered, and taking them away again (the rest is drawn
// again without them): they go once the line they were offered for changes.
bool ShowsChoices();
void HideChoices();

// The edited line has been entered: it stays, with the names offered, as
// lines of the innermost area.
void KeepEditedLine(const std::string& shown);

// Draws the open areas again, the edited line last.
void RedrawPromptAreas();

// The rows the screen has for the edited line below the innermost area's
// lines and the names offered.
int RoomForEditedLine();

// Waits for one byte typed at a prompt (keys typed ahead first); -1 at end
// of input. A resize that comes meanwhile draws the open areas again at the
// new width; a stop (Ctrl-Z) takes them away and gives the terminal back
// its settings until the program is continued, then draws them again;
// Ctrl-C is answered by AnswerInterrupt.
int ReadPromptByte();

// When Ctrl-C has been pressed at a prompt: takes every open area away,
// gives the terminal back its own settings and ends the program as Ctrl-C
// does (EndAsInterrupted). Otherwise it does nothing.
void AnswerInterrupt();
