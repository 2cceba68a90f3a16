// A line typed at the terminal without line editing.
#pragma once

#include <optional>
#include <string>

// Writes the prompt (and "[initial] " when there is an initial text) on a
// row of its own and reads one line, which the terminal echoes and edits by
// its own means. An empty line gives back `initial`; nullopt at end of input.
std::optional<std::string> PlainLine(const std::string& prompt, const std::string& initial);
