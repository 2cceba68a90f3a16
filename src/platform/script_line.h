// The lines of a script on standard input.
#pragma once

#include <optional>
#include <string>

// The next line of standard input without its line end (a "\r" before the
// "\n" is dropped too); nullopt at end of input.
std::optional<std::string> ReadScriptLine();
