// Line input for the prompts at a terminal: GNU readline with file-name
// completion (when the program was built with it), a plain line otherwise.
//
// Prompts are drawn when standard input and standard error are both
// terminals (see prompt_area.h); when standard error is not a terminal the
// prompts write plain text there and nothing is erased.
#pragma once

#include <optional>
#include <string>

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
