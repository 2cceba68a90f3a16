// The command line of a run without prompts: `ZazoveVur [OPTIONS] SHEET...`,
// parsed before anything is read or written. Where each sheet's outputs go is
// output_plan.h.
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
    bool isolate = false;  // each frame holds its own sprite's pixels alone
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

inline constexpr char kUsageLine[] = "Usage: ZazoveVur [OPTIONS] SHEET...";

// What --help prints.
std::string HelpText();

// What --version prints.
std::string VersionText();
