// Line input for the prompts: GNU readline at a terminal (when the program
// was built with it), plain lines from a script.
#pragma once

#include <optional>
#include <string>

// Standard input is a terminal: the prompts are interactive.
bool InputIsTerminal();

// Standard error is a terminal: prompts may be drawn and erased there.
bool PromptsAreDrawn();

// The next line of standard input without its line end; nullopt at end of
// input. Used for the script protocol.
std::optional<std::string> ReadScriptLine();

enum class Completion { None, FileNames };

// Lets the user edit one line at the terminal, starting from `initial`.
// The prompt goes to standard error. nullopt at end of input (Ctrl-D).
std::optional<std::string> EditLine(const std::string& prompt, const std::string& initial, Completion completion);
