// Where each sheet of a command-line run writes its outputs, planned from the
// options before anything is read or written.
#pragma once

#include <string>
#include <vector>

#include "cli/command_line.h"

// Where one sheet's outputs go.
struct SheetJob {
    std::string sheet;
    std::string frameFolder;  // empty with --no-frames
    std::string atlas;        // empty: none
    std::string preview;      // empty: none
};

// The outputs of every sheet: with one sheet, the frames go into the output
// folder itself; with several, each into a folder of its own below it, named
// by the sheet's file name without its extension. Returns "" or the usage
// error of two sheets whose outputs would land on the same path.
std::string PlanSheets(const CommandLine& options, std::vector<SheetJob>& jobs);

// The sheet's file name without its folders.
std::string SheetFileName(const std::string& path);

// The sheet's file name without its folders and its extension.
std::string SheetStem(const std::string& path);
