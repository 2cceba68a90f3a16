// Line input for the prompts at a terminal: GNU readline with file-name
// completion (when the program was built with it), a plain line otherwise.
//
// Prompts are drawn when standard input and standard error are both
// terminals (see prompt_area.h); when standard error is not a terminal the
// prompts write plain text there and nothing is erased.
#pragma once

#include <optional>
#include <string>
#include <vector>

// What a line starts from and what Tab completes in it.
struct LineOptions {
    std::string initial;  // the text the line starts with
    // The initial text shows selected (reverse video), as in a dialog's
    // field that has just got the focus: the first printable key or a paste
    // replaces it, Backspace and Delete clear it, and any other key (a
    // cursor key, Home, End, Enter) keeps it and ends the selection.
    bool selected = false;
    // Tab completes file names. Folders and the files whose name matches one
    // of the patterns ("*.bmp", case ignored) are offered; other files only
    // when nothing else matches. Without patterns every file is offered.
    bool fileNames = false;
    std::vector<std::string> patterns;
};

// The typed text can be edited in place (readline), so a prompt can offer
// text to edit.
bool LineEditing();

// Lets the user edit one line at the terminal, starting from the initial text.
// The prompt goes to standard error, on a row of its own. nullopt at end of
// input (Ctrl-D on an empty line). Without line editing an empty line gives
// back the initial text.
std::optional<std::string> EditLine(const std::string& prompt, const LineOptions& options);
