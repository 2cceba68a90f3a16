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
#include "output/atlas_pack.h"
#include "output/frame_region.h"

struct CommandLine {
    enum class Action { Cut, Help, Version };
    Action action = Action::Cut;
    int32_t distance = 1;
    std::string output;  // the frames folder as given; empty for the default
    FrameRegion region;
    bool anchorGiven = false;
    // The atlases, in the order given: each file (may hold {name}) and its
    // format by name: that of the --atlas-format before it, else (for those
    // that no --atlas-format precedes) that of an --atlas-format given after
    // the last --atlas, else the one its extension picks, else the default
    // (see atlas_writer.h).
    struct Atlas {
        std::string file;
        std::string format;
    };
    std::vector<Atlas> atlases;
    // --animations rows: each band of the reading order is an animation,
    // named by --animation-names in order (the others row0, row1, ...), at
    // --fps frames a second.
    std::vector<std::string> animationNames;
    // --frame-names: the template of the frames' keys (output/frame_keys.h);
    // empty for the default. --name-files: the frame files take the keys
    // as names too.
    std::string frameNames;
    // --pivot X,Y: fractions of the frame; not given: the anchor's point.
    double pivotX = 0.5, pivotY = 1.0;
    int32_t fps = 10;
    bool animationsByRows = false;
    bool pivotGiven = false;
    bool nameFiles = false;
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
    // --cut: the cut file whose settings and edits the run takes; empty for
    // none.
    std::string cutFile;
    // --pack: the first page of the packed sheet (may hold {name}); empty
    // for none. With it, --trim also takes the boxes of detection, packing
    // each box alone (without --margin or --same-size's padding).
    std::string pack;
    // --padding, --extrude, --power-of-two and --max-size.
    PackSettings packSettings;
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
