// Writing one output file of a sheet (the atlas, the preview) whole or not at
// all, with its line in the transcript.
#pragma once

#include <functional>
#include <string>

#include "core/run_state.h"
#include "system/file_access.h"

// Makes the file's bytes and writes them to sink; returns "" or why it failed.
using Encoder = std::function<std::string(ByteSink& sink)>;

// Makes the folders above path, then prints
// ` -> Writing the <what> "<path>"...   ` and then "Complete" or
// "Failed (<reason>)". On failure nothing is left at path (a file there
// before stays as it was), the reason also goes to run.Errors when set, and
// the result is false.
bool WriteOutputFile(RunState& run, const char* what, const std::string& path, const Encoder& encode);
