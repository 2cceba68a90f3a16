// Line input for the prompts: GNU readline at a terminal (when the program
// was built with it), a plain line otherwise, and the lines of a script.
//
// Prompts are drawn when standard input and standard error are both
// terminals (see prompt_area.h); when standard error is not a terminal the
// prompts write plain text there and nothing is erased.
#pragma once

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
