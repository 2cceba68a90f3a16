// The command line of a run without prompts: `ZazoveVur [OPTIONS] SHEET...`.
// Parsing it and planning where each sheet's outputs go happen here, before
// anything is read or written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/frame_region.h"

struct CommandLine {
    enum class Action { Cut, Help, Version };
    Action action = Action::Cut;
    int32_t distance = 1;
    std::string output;  // the frames folder as given; empty for the default
    FrameRegion region;
    bool anchorGiven = false;
    std::string atlas;  // may hold {name}; empty for no atlas
    // The atlas's format by name: --atlas-format's, else the one the
    // extension of --atlas picks, else the default (see atlas_writer.h).
    std::string atlasFormat;
    std::string preview;  // may hold {name}; empty for no preview
    bool noFrames = false;
    bool quiet = false;
    std::vector<std::string> sheets;
};

struct ParsedCommandLine {
    CommandLine options;
    std::string error;  // not empty: a usage error, one line without its end
};

// Parses argv[1] to argv[argc - 1] with getopt_long (options and sheets may
// come in any order; "--" ends the options).
ParsedCommandLine ParseCommandLine(int argc, char* argv[]);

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

inline constexpr char kUsageLine[] = "Usage: ZazoveVur [OPTIONS] SHEET...";

// What --help prints.
std::string HelpText();

// What --version prints.
std::string VersionText();
