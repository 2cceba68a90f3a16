// The command line of a run without prompts: `ZazoveVur [OPTIONS] SHEET...`,
// parsed before anything is read or written. Where each sheet's outputs go is
// output_plan.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/background_rule.h"
#include "core/grid_layout.h"
#include "core/list_layout.h"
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
    int64_t maxPixels = kDefaultPixelBudget;  // the pixel budget (core/list_layout.h)
    bool sync = false;                        // every file made durable before its rename
    // After a run that wrote every frame, the frames of an earlier run
    // numbered above its last one are removed.
    bool clean = false;
    // --jobs: the threads that write frames and cut sheets at once; 0 for
    // the cores the process may use.
    int32_t jobs = 0;
    // The sheet arguments, with the patterns that the system leaves to the
    // program expanded (see system/command_shell.h).
    std::vector<std::string> sheets;  // "-" is standard input

    // Which pixels are background: --background, --tolerance and
    // --alpha-threshold.
    BackgroundRule background;
    // --min-size: boxes narrower and shorter than this are dropped; -1 when
    // not given.
    int32_t minSize = -1;
    // --grid and its options: the cells instead of detection. gridText and
    // offsetText are as the user wrote them, for the error of a grid larger
    // than a sheet.
    GridLayout grid;
    std::string gridText, offsetText;
    // --transparent: the background cleared in the frames.
    bool transparent = false;
    // --frame-format: the name of a frame format (output/frame_encoders.cpp);
    // empty for the sheet's own.
    std::string frameFormat;
    // --preview-mask: the preview tints the background.
    bool previewMask = false;
};

struct ParsedCommandLine {
    CommandLine options;
    std::string error;  // not empty: a usage error, one line without its end
};

// Parses argv[1] to argv[argc - 1] with getopt_long (options and sheets may
// come in any order; "--" ends the options).
ParsedCommandLine ParseCommandLine(int argc, char* argv[]);

// The most threads --jobs takes.
inline constexpr int32_t kMostJobs = 256;

inline constexpr char kUsageLine[] = "Usage: ZazoveVur [OPTIONS] SHEET...";

// What --help prints.
std::string HelpText();

// What --version prints.
std::string VersionText();
