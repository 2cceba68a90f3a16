#include "cli/command_line.h"

#include <getopt.h>

#include <charconv>
#include <string_view>

#include "core/distance_check.h"
#include "core/version.h"
#include "output/atlas_writer.h"
#include "res/dialog64.h"

namespace {

// Option codes of the long options that have no short form.
enum : int {
    kMargin = 256,
    kSameSize,
    kAnchor,
    kAtlas,
    kAtlasFormat,
    kNoFrames,
    kIsolate,
    kPreview,
    kHelp,
    kVersionOption,
};

constexpr option kLongOptions[] = {
    {"distance", required_argument, nullptr, 'd'},
    {"output", required_argument, nullptr, 'o'},
    {"margin", required_argument, nullptr, kMargin},
    {"same-size", no_argument, nullptr, kSameSize},
    {"anchor", required_argument, nullptr, kAnchor},
    {"atlas", required_argument, nullptr, kAtlas},
    {"atlas-format", required_argument, nullptr, kAtlasFormat},
    {"no-frames", no_argument, nullptr, kNoFrames},
    {"isolate", no_argument, nullptr, kIsolate},
    {"preview", required_argument, nullptr, kPreview},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr, 0, nullptr, 0},
};

// A leading ':' makes getopt_long report a missing value as ':' and print
// nothing itself.
constexpr char kShortOptions[] = ":d:o:q";

// The widest margin taken: far beyond any use, and small enough that a frame's
// size stays a plain number.
constexpr int32_t kMarginLimit = 65535;

// How the option at the failing index was written, for the error line.
std::string OptionName(int code, const char* written) {
    for (const option& o : kLongOptions) {
        if (o.name != nullptr && o.val == code) {
            return code < 256 ? std::string("-") + static_cast<char>(code) + "/--" + o.name
                              : std::string("--") + o.name;
        }
    }
    return written;
}

// The distance dialog's check and its messages.
std::string DistanceError(const std::string& text, int32_t& distance) {
    return dialog64::MessageText(CheckDistance(text, distance));
}

std::string MarginError(const std::string& text, int32_t& margin) {
    const char* end = text.data() + text.size();
    int64_t value = -1;
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < 0 || value > kMarginLimit) {
        return "--margin takes a number of pixels from 0 to " + std::to_string(kMarginLimit) + ", not \"" + text + "\"";
    }
    margin = static_cast<int32_t>(value);
    return "";
}

std::string AnchorError(const std::string& text, Anchor& anchor) {
    if (text == "bottom") {
        anchor = Anchor::Bottom;
    } else if (text == "center") {
        anchor = Anchor::Center;
    } else if (text == "top-left") {
        anchor = Anchor::TopLeft;
    } else {
        return "--anchor takes center, bottom or top-left, not \"" + text + "\"";
    }
    return "";
}

// "a", "a or b", "a, b or c".
std::string Alternatives(const std::vector<std::string_view>& words) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
        text += words[i];
    }
    return text;
}

std::string AtlasFormatError(const std::string& text, std::string& format) {
    if (FindAtlasWriter(text) != nullptr) {
        format = text;
        return "";
    }
    std::vector<std::string_view> names;
    for (const AtlasWriter& writer : AtlasWriters()) names.push_back(writer.name);
    return "--atlas-format takes " + Alternatives(names) + ", not \"" + text + "\"";
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, char* argv[]) {
    ParsedCommandLine parsed;
    CommandLine& options = parsed.options;
    optind = 0;  // start afresh, also when parsing a second command line
    opterr = 0;
    std::string& error = parsed.error;
    for (;;) {
        int index = -1;
        const int code = getopt_long(argc, argv, kShortOptions, kLongOptions, &index);
        if (code == -1) break;
        const std::string value = optarg != nullptr ? optarg : "";
        switch (code) {
            case 'd':
                error = DistanceError(value, options.distance);
                if (!error.empty()) error = "-d/--distance \"" + value + "\": " + error;
                break;
            case 'o':
                if (value.empty()) error = "-o/--output needs a folder";
                options.output = value;
                break;
            case kMargin: error = MarginError(value, options.region.margin); break;
            case kSameSize: options.region.sameSize = true; break;
            case kAnchor:
                error = AnchorError(value, options.region.anchor);
                options.anchorGiven = true;
                break;
            case kAtlas:
                if (value.empty()) error = "--atlas needs a file name";
                options.atlas = value;
                break;
            case kAtlasFormat: error = AtlasFormatError(value, options.atlasFormat); break;
            case kNoFrames: options.noFrames = true; break;
            case kIsolate: options.isolate = true; break;
            case kPreview:
                if (value.empty()) error = "--preview needs a file name";
                options.preview = value;
                break;
            case 'q': options.quiet = true; break;
            case kHelp: options.action = CommandLine::Action::Help; return parsed;
            case kVersionOption: options.action = CommandLine::Action::Version; return parsed;
            case ':': {
                // BSD's getopt_long, MinGW's among them, also answers ':' for a
                // long option given a value it does not take ("--quiet=1").
                const std::string word = argv[optind - 1];
                const bool unwanted = word.compare(0, 2, "--") == 0 && word.find('=') != std::string::npos;
                error = OptionName(optopt, word.c_str()) + (unwanted ? " takes no value" : " needs a value");
                break;
            }
            default: {
                // A long option is the last word read; a short one may stand
                // inside a word of several ("-qx").
                const std::string word = argv[optind - 1];
                if (word.compare(0, 2, "--") != 0) {
                    error = std::string("unknown option -") + static_cast<char>(optopt);
                } else if (optopt != 0) {
                    error = OptionName(optopt, word.c_str()) + " takes no value";
                } else {
                    error = "unknown or ambiguous option " + word.substr(0, word.find('='));
                }
                break;
            }
        }
        if (!error.empty()) return parsed;
    }
    for (int i = optind; i < argc; ++i) options.sheets.emplace_back(argv[i]);
    if (options.sheets.empty()) {
        error = "no sheet given";
    } else if (options.anchorGiven && !options.region.sameSize) {
        error = "--anchor places the sprite in a frame padded by --same-size; give both";
    } else if (options.isolate && options.noFrames) {
        error = "--isolate clears other sprites' pixels from the frames, and --no-frames writes none; give one";
    } else if (!options.atlasFormat.empty() && options.atlas.empty()) {
        error = "--atlas-format names the format of --atlas; give both";
    } else if (!options.atlas.empty() && options.atlasFormat.empty()) {
        // An extension that no format claims ("atlas.txt") keeps the default.
        const AtlasWriter* writer = AtlasWriterForFile(options.atlas);
        options.atlasFormat = (writer != nullptr ? *writer : AtlasWriters().front()).name;
    }
    return parsed;
}

std::string HelpText() {
    // The formats in columns: name, extension, what it is.
    std::string formats;
    auto column = [&formats](std::string_view text, size_t width) {
        formats += text;
        formats.append(text.size() < width ? width - text.size() : 1, ' ');
    };
    for (const AtlasWriter& writer : AtlasWriters()) {
        formats += "  ";
        column(writer.name, 11);
        column(writer.extension, 7);
        formats += writer.description;
        formats += '\n';
    }
    return std::string(kUsageLine) +
           "\n"
           "Cuts each sprite sheet into one image per sprite, without prompts.\n"
           "The top-left pixel is the background; every sprite is the bounding box of\n"
           "its pixels, pieces closer than the distance counting as one sprite.\n"
           "Run without any argument, ZazoveVur asks for the sheet and the distance.\n"
           "\n"
           "Options:\n"
           "  -d, --distance HEX     separation distance in hexadecimal (default 1)\n"
           "  -o, --output DIR       folder for the frames (default ./Frames); with several\n"
           "                         sheets, each sheet's frames go into DIR/NAME/, NAME\n"
           "                         being the sheet's file name without its extension\n"
           "      --margin N         N pixels of background around every frame\n"
           "      --same-size        pad every frame of a sheet to the largest frame's size\n"
           "      --anchor WHERE     where the sprite sits in a padded frame: bottom\n"
           "                         (default: centred across, on the bottom edge), center\n"
           "                         or top-left\n"
           "      --isolate          each frame holds its own sprite alone: the pixels of\n"
           "                         other sprites inside its box become background\n"
           "                         (transparent where the sheet has alpha)\n"
           "      --atlas FILE       write the boxes as an atlas, in the format that FILE's\n"
           "                         extension picks (see below); with several sheets\n"
           "                         FILE must hold {name}\n"
           "      --atlas-format NAME\n"
           "                         write the atlas in the format NAME, whatever FILE's\n"
           "                         extension\n"
           "      --no-frames        write no frame files (with --atlas: the sheet itself\n"
           "                         is the atlas image)\n"
           "      --preview FILE.png write the sheet with every box outlined and numbered;\n"
           "                         with several sheets FILE must hold {name}\n"
           "  -q, --quiet            print no transcript; errors still go to standard error\n"
           "      --help             print this help and exit\n"
           "      --version          print the version and exit\n"
           "\n"
           "Atlas formats, by NAME and the extension that picks each; any other extension\n"
           "picks " +
           std::string(AtlasWriters().front().name) + ":\n" + formats +
           "\n"
           "Exit status: 0 when every sheet was cut and everything written, 1 when a sheet\n"
           "was refused or a file could not be written, 2 for a usage error.\n"
           "\n"
           "Example:\n"
           "  ZazoveVur -d 3 --same-size --atlas '{name}.json' -o frames walk.bmp run.bmp\n";
}

std::string VersionText() { return std::string("ZazoveVur (Zuvavo Raw) ") + kVersion + "\n"; }
