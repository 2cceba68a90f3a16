/*
 * Turns the program's arguments into a ParsedCommandLine, which holds either the settings or one
 * line of error text, and builds the help and version texts. ParseCommandLine loops over
 * getopt_long and hands most values to a small checker that writes the setting through a reference
 * and returns its complaint, an empty text meaning the value was accepted. The loop stops at the
 * first complaint. The remaining words then become sheets, options that need or exclude one
 * another are compared, and atlas formats left open are settled last. That order matters, because
 * the comparisons rely on every option having been read.
 */
#include "cli/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "core/distance_check.h"
#include "core/version.h"
#include "output/atlas_writer.h"
#include "output/frame_encoder.h"
#include "output/frame_keys.h"
#include "output/preview_writer.h"
#include "res/dialog64.h"
#include "system/command_shell.h"

namespace {

// Option codes of the long options that have no short form.
enum : int {
    // The codes start at 256 so that they can't meet a short option's character or the ':' and '?'
    // that getopt_long returns. OptionName relies on the same border to tell whether an option has
    // a short form. A new code also needs a row in kLongOptions and a case in ParseCommandLine;
    // without the case it ends in the default branch as an error.
    kMargin = 256,
    kSameSize,
    kAnchor,
    kAtlas,
    kAtlasFormat,
    kNoFrames,
    kIsolate,
    kPreview,
    kBackground,
    kTolerance,
    kAlphaThreshold,
    kMinSize,
    kGrid,
    kOffset,
    kSpacing,
    kKeepEmpty,
    kTrim,
    kTransparent,
    kFrameFormat,
    kPreviewMask,
    kMaxPixels,
    kSync,
    kClean,
    kPack,
    kPadding,
    kExtrude,
    kPowerOfTwo,
    kMaxSize,
    kAnimations,
    kAnimationNames,
    kFps,
    kPivot,
    kFrameNames,
    kNameFiles,
    kCut,
    kJobs,
};

// The row of zeros at the end is how getopt_long finds the end of the table. The loops in
// OptionName and TakesNoValue run over that row as well, which is why they test the name for null
// before comparing codes.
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
    {"background", required_argument, nullptr, kBackground},
    {"tolerance", required_argument, nullptr, kTolerance},
    {"alpha-threshold", required_argument, nullptr, kAlphaThreshold},
    {"min-size", required_argument, nullptr, kMinSize},
    {"grid", required_argument, nullptr, kGrid},
    {"offset", required_argument, nullptr, kOffset},
    {"spacing", required_argument, nullptr, kSpacing},
    {"keep-empty", no_argument, nullptr, kKeepEmpty},
    {"trim", no_argument, nullptr, kTrim},
    {"transparent", no_argument, nullptr, kTransparent},
    {"frame-format", required_argument, nullptr, kFrameFormat},
    {"preview-mask", no_argument, nullptr, kPreviewMask},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"max-pixels", required_argument, nullptr, kMaxPixels},
    {"sync", no_argument, nullptr, kSync},
    {"clean", no_argument, nullptr, kClean},
    {"pack", required_argument, nullptr, kPack},
    {"padding", required_argument, nullptr, kPadding},
    {"extrude", required_argument, nullptr, kExtrude},
    {"power-of-two", no_argument, nullptr, kPowerOfTwo},
    {"max-size", required_argument, nullptr, kMaxSize},
    {"animations", required_argument, nullptr, kAnimations},
    {"animation-names", required_argument, nullptr, kAnimationNames},
    {"fps", required_argument, nullptr, kFps},
    {"pivot", required_argument, nullptr, kPivot},
    {"frame-names", required_argument, nullptr, kFrameNames},
    {"name-files", no_argument, nullptr, kNameFiles},
    {"cut", required_argument, nullptr, kCut},
    {"jobs", required_argument, nullptr, kJobs},
    {nullptr, 0, nullptr, 0},
};

// A leading ':' makes getopt_long report a missing value as ':' and print
// nothing itself.
constexpr char kShortOptions[] = ":d:o:qhV";

// The widest margin taken: far beyond any use, and small enough that a frame's
// size stays a plain number.
constexpr int32_t kMarginLimit = 65535;

// How the option at the failing index was written, for the error line.
std::string OptionName(int code, const char* written) {
    // The zero row must be passed over here: its null name would otherwise be appended to a string
    // when the code is 0.
    for (const option& o : kLongOptions) {
        if (o.name != nullptr && o.val == code) {
            // A code below 256 is itself the short letter, so 'd' gives "-d/--distance", while
            // kMargin gives "--margin" alone.
            return code < 256 ? std::string("-") + static_cast<char>(code) + "/--" + o.name
                              : std::string("--") + o.name;
        }
    }
    // A code that has no row in the table is reported by the word the user typed.
    return written;
}

// Whether the option of that code takes no value.
bool TakesNoValue(int code) {
    // no_argument is 0, the same as has_arg in the closing zero row. Without the null test a code
    // of 0 would match that row and be taken for a known option without a value.
    for (const option& o : kLongOptions) {
        if (o.name != nullptr && o.val == code) return o.has_arg == no_argument;
    }
    // An unknown code answers false, so the caller goes on to report an unknown option and not an
    // unwanted value.
    return false;
}

// The largest count of pixels taken: any that a sheet's side can hold.
constexpr int32_t kPixelLimit = std::numeric_limits<int32_t>::max();

// Reads text, all of it, as a decimal number from lowest to highest.
bool ReadNumber(std::string_view text, int64_t lowest, int64_t highest, int32_t& number) {
    // from_chars skips no blanks and takes no leading '+', and it reports an error for empty text
    // and for a number too large for int64_t. Comparing stop with end refuses anything left over,
    // so "12px" fails although 12 was read.
    const char* end = text.data() + text.size();
    int64_t value = -1;
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < lowest || value > highest) return false;
    // The value is narrowed without a further test, so the bounds a caller passes must themselves
    // fit in int32_t. On failure this line isn't reached and number keeps what it held, which is
    // how a setting's default survives.
    number = static_cast<int32_t>(value);
    return true;
}

// --tolerance and --alpha-threshold: a channel's value.
std::string ChannelError(const char* name, const std::string& text, int32_t& value) {
    // The limits are those of one byte, and the words of the message repeat them, so both must
    // change together. The option's name comes in as a parameter because two options share this
    // check.
    if (ReadNumber(text, 0, 255, value)) return "";
    return std::string(name) + " takes a number from 0 to 255, not \"" + text + "\"";
}

// Gives 0 to 15 for a hexadecimal digit in either case, so 'b' and 'B' are both 11. Any other
// character gives -1, which BackgroundError tests for before it trusts the byte built from two
// digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// corner, auto, transparent, or RRGGBB or RRGGBBAA with or without '#'.
std::string BackgroundError(const std::string& text, BackgroundRule& rule) {
    // Only pick and value of the rule are written in this function. The tolerance and the alpha
    // threshold live in the same rule but have their own options, so --background may come before
    // or after them without undoing them.
    if (text == "corner") {
        rule.pick = BackgroundPick::Corner;
        return "";
    }
    if (text == "auto") {
        rule.pick = BackgroundPick::Auto;
        return "";
    }
    // As Bitmap holds every fully transparent pixel.
    const unsigned char clear[4] = {0xFF, 0, 0, 0};
    if (text == "transparent") {
        rule.pick = BackgroundPick::Transparent;
        std::memcpy(rule.value, clear, 4);
        return "";
    }
    // One leading '#' is dropped and no more, so "##FF0000" keeps seven characters and fails the
    // length test below. An empty text also fails there, having no digits.
    const std::string_view digits = std::string_view(text).substr(!text.empty() && text[0] == '#' ? 1 : 0);
    // The alpha starts at 255, so a colour of six digits, which never writes the fourth byte, is
    // opaque.
    unsigned char rgba[4] = {0, 0, 0, 255};
    // Both accepted lengths are even, which keeps digits[i + 1] inside the text, and eight digits
    // fill exactly the four bytes of rgba.
    bool hex = digits.size() == 6 || digits.size() == 8;
    for (size_t i = 0; hex && i < digits.size(); i += 2) {
        const int high = HexDigit(digits[i]), low = HexDigit(digits[i + 1]);
        // A wrong digit clears hex, which ends the loop after this round. The byte computed from
        // the -1 on the next line is never used, because the error is returned first.
        hex = high >= 0 && low >= 0;
        rgba[i / 2] = static_cast<unsigned char>(16 * high + low);
    }
    if (!hex) {
        return "--background takes corner, auto, transparent or a colour RRGGBB or RRGGBBAA (hexadecimal), not \"" +
               text + "\"";
    }
    rule.pick = BackgroundPick::Colour;
    // The stored order is inverted alpha, blue, green, red. "FF8000" is read as 255, 128, 0 with
    // alpha 255 and becomes {0, 0, 128, 255}; "FF800040" has alpha 64, so its first byte is 191
    // instead.
    const unsigned char value[4] = {static_cast<unsigned char>(255 - rgba[3]), rgba[2], rgba[1], rgba[0]};
    // With alpha 0 the colour digits are thrown away: "12345600" is stored as the same four bytes
    // as the word transparent, though pick stays Colour.
    std::memcpy(rule.value, rgba[3] == 0 ? clear : value, 4);
    return "";
}

// Two numbers of pixels with one separator between them: "32x32", "4,4".
bool ReadPair(const std::string& text, const char* separators, int64_t lowest, int32_t& first, int32_t& second) {
    // Each character in separators counts as a separator by itself, so "xX" accepts both 32x32 and
    // 32X32. The text is split at the first one found. A second separator stays in the right half,
    // where ReadNumber refuses it, so "32x32x32" fails, as does "32x" with its empty right half.
    const size_t at = text.find_first_of(separators);
    if (at == std::string::npos) return false;
    const std::string_view whole(text);
    // The left number is stored before the right one is read, so a failing pair can leave first
    // changed and second untouched. Callers must treat both as unusable after false, which they do
    // by returning an error.
    return ReadNumber(whole.substr(0, at), lowest, kPixelLimit, first) &&
           ReadNumber(whole.substr(at + 1), lowest, kPixelLimit, second);
}

// The lowest size is 1, so a cell without width or height is refused here and later code never
// receives one from this option.
std::string GridError(const std::string& text, GridLayout& grid) {
    if (ReadPair(text, "xX", 1, grid.cellWidth, grid.cellHeight)) return "";
    return "--grid takes the size of a cell as WIDTHxHEIGHT in pixels, such as 32x32, not \"" + text + "\"";
}

// Unlike a cell's size, an offset or a spacing may be 0, while negative numbers are refused. Since
// 0,0 is a valid answer, the parser notes separately that the option was given.
std::string PairError(const char* name, const char* example, const std::string& text, int32_t& x, int32_t& y) {
    if (ReadPair(text, ",", 0, x, y)) return "";
    return std::string(name) + " takes X,Y in pixels, such as " + example + ", not \"" + text + "\"";
}

// The names of the frame formats, each once, in alphabetical order.
std::vector<std::string_view> FrameFormatNames() {
    std::vector<std::string_view> names;
    for (const FrameFormat& format : FrameFormats()) names.push_back(format.name);
    // The sort does two jobs: it gives the alphabetical order of the message, and it brings equal
    // names together, which std::unique needs because it drops only neighbours that are equal. The
    // list holds views and not copies, so the texts behind format.name must outlive it.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// The distance dialog's check and its messages. The command line also takes
// the value with a leading 0x, as hexadecimal numbers are written in a
// script; the dialog's field shows its own 0x in front.
std::string DistanceError(const std::string& text, int32_t& distance) {
    // One prefix is removed at most, so "0x1F" is checked as "1F" and "0x0x1" as "0x1". A bare
    // "0x" passes on an empty text and leaves the verdict to CheckDistance. The length is tested
    // first so that both characters exist.
    const bool prefixed = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // The caller takes an empty message as acceptance, so MessageText has to return one for a good
    // distance.
    return dialog64::MessageText(CheckDistance(std::string_view(text).substr(prefixed ? 2 : 0), distance));
}

// The number is read into 64 bits and compared with the limit before it is narrowed, so a huge
// value is refused and not wrapped into range. The margin is left as it was on failure, and 0 is
// accepted.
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

// ReadNumber can't serve here because it delivers an int32_t, while this budget is held in 64
// bits. The smallest budget is 1, so 0 isn't a way to ask for no limit.
std::string MaxPixelsError(const std::string& text, int64_t& pixels) {
    const char* end = text.data() + text.size();
    int64_t value = -1;
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < 1 || value > kMostPixels) {
        return "--max-pixels takes a number of pixels from 1 to " + std::to_string(kMostPixels) + ", not \"" + text +
               "\"";
    }
    pixels = value;
    return "";
}

// The words must match exactly, in lower case. The anchor changes only on a match, so its default
// stays in place when an error is returned.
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
        // The separator is put before each word but the first, and the last one gets " or ". Three
        // words therefore take ", " at i = 1 and " or " at i = 2, two words take just " or ", and
        // a single word takes none.
        if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
        text += words[i];
    }
    return text;
}

// The list that decides is also the list that the message prints, so a format added to the
// FrameFormats table is accepted and advertised without a change here. The comparison is exact,
// capitals included.
std::string FrameFormatError(const std::string& text, std::string& format) {
    const std::vector<std::string_view> names = FrameFormatNames();
    if (std::find(names.begin(), names.end(), text) != names.end()) {
        format = text;
        return "";
    }
    return "--frame-format takes " + Alternatives(names) + ", not \"" + text + "\"";
}

// FindAtlasWriter decides whether the name is known. The names for the message come from
// AtlasWriters in the table's own order, unsorted, unlike those of the frame formats.
std::string AtlasFormatError(const std::string& text, std::string& format) {
    if (FindAtlasWriter(text) != nullptr) {
        format = text;
        return "";
    }
    std::vector<std::string_view> names;
    for (const AtlasWriter& writer : AtlasWriters()) names.push_back(writer.name);
    return "--atlas-format takes " + Alternatives(names) + ", not \"" + text + "\"";
}

// A number of pixels of a packing option, from lowest to highest.
std::string PackNumberError(const char* name, const std::string& text, int32_t lowest, int32_t highest,
                            int32_t& value) {
    // The same two bounds drive the test and the message, so they can't drift apart. The value is
    // written only when it lies within them, both ends included.
    if (ReadNumber(text, lowest, highest, value)) return "";
    return std::string(name) + " takes a number of pixels from " + std::to_string(lowest) + " to " +
           std::to_string(highest) + ", not \"" + text + "\"";
}

// The packed sheet's pages are PNGs: FILE must say so.
std::string PackFileError(const std::string& text, std::string& pack) {
    // The extension is whatever follows the last dot of the whole path. When that dot belongs to a
    // folder, as in "v1.2/page", the result is ".2/page", which can't equal ".png" and is refused
    // like a missing extension.
    const size_t dot = text.rfind('.');
    std::string extension = dot == std::string::npos ? "" : text.substr(dot);
    // Only the letters A to Z are folded, by plain arithmetic, so ".PNG" is accepted and the
    // outcome doesn't depend on the locale. The copy is folded and the user's spelling is what
    // gets stored.
    for (char& c : extension) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    // The second test refuses a name with nothing before its extension. In "out/.png" the
    // separator is at 3 and the dot at 4, so 3 + 1 equals the dot. Without a separator, npos + 1
    // wraps round to 0, which catches a plain ".png" in the same way.
    if (extension != ".png" || text.find_last_of(kPathSeparators) + 1 == dot) {
        return "--pack writes its pages as PNG files: FILE is a name ending in .png, not \"" + text + "\"";
    }
    pack = text;
    return "";
}

// --animation-names: names split at commas, none empty, none twice.
std::string AnimationNamesError(const std::string& text, std::vector<std::string>& names) {
    // A repeated --animation-names replaces the earlier list instead of adding to it. On an error
    // the list is left partly filled, which does no harm as the parser stops there.
    names.clear();
    size_t at = 0;
    for (;;) {
        const size_t comma = text.find(',', at);
        // For "walk,run" the first round finds the comma at 4 and cuts "walk", then at becomes 5
        // and "run" is taken to the end of the text. A trailing or doubled comma yields an empty
        // name, and so does an empty text, and all of them are refused below.
        std::string name = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (name.empty())
            return "--animation-names takes names split by commas, such as walk,run, not \"" + text + "\"";
        if (std::find(names.begin(), names.end(), name) != names.end())
            return "--animation-names names \"" + name + "\" twice; each animation needs its own name";
        // "row7" is also the name of an unnamed eighth band.
        if (name.size() > 3 && name.compare(0, 3, "row") == 0 &&
            name.find_first_not_of("0123456789", 3) == std::string::npos && (name[3] != '0' || name.size() == 4)) {
            const std::string digits = name.substr(3);
            // names.size() is the position this name is about to take, counted from 0, because it
            // is added only further down. So "walk,row1" passes, since row1 is in its own place,
            // and "walk,row0" is refused. The length test must come first: nine digits fit in any
            // unsigned long, while stoul would throw on a number too long for it. Forms with a
            // leading zero such as "row07" never get here, as unnamed bands aren't written that
            // way.
            if (digits.size() > 9 || std::stoul(digits) != names.size())
                return "--animation-names \"" + name + "\" is the name of another band; name each band by its own";
        }
        names.push_back(std::move(name));
        if (comma == std::string::npos) return "";
        at = comma + 1;
    }
}

// --pivot: two fractions from 0 to 1.
std::string PivotError(const std::string& text, double& x, double& y) {
    // Only the first comma splits the text. Another one falls into the second part, where it isn't
    // an allowed character, so "0.5,1,1" is refused.
    const size_t comma = text.find(',');
    // Digits with at most one point ("0.5", "1", ".25"), read by strtod,
    // which every C library has for doubles.
    auto fraction = [](std::string_view part, double& value) {
        // The character test keeps out what strtod would otherwise accept: signs, exponents,
        // leading blanks, "inf" and "nan". A lone point has to be named separately, since it
        // passes the other tests without holding a digit.
        if (part.empty() || part.size() > 32 || part.find_first_not_of("0123456789.") != std::string_view::npos ||
            part.find('.') != part.rfind('.') || part == ".")
            return false;
        // strtod needs a terminating zero, which a view into the middle of the text doesn't have,
        // so the part is copied first.
        const std::string digits(part);
        value = std::strtod(digits.c_str(), nullptr);
        // The value has already been written when its range is tested, so after a failure x or y
        // may hold a number above 1. The caller must not use them once an error is returned.
        return value >= 0 && value <= 1;
    };
    if (comma != std::string::npos && fraction(std::string_view(text).substr(0, comma), x) &&
        fraction(std::string_view(text).substr(comma + 1), y))
        return "";
    return "--pivot takes X,Y as fractions of the frame from 0 to 1, such as 0.5,1, not \"" + text + "\"";
}

// The options of animations, names and pivots given without the one they go
// with, or with one they contradict.
std::string NamingError(const CommandLine& options, bool fpsGiven) {
    // The checks run from top to bottom and the first that applies is the one reported. fpsGiven
    // comes in separately because the number in options.fps can't show whether it was typed or is
    // the default.
    if (!options.animationsByRows && !options.animationNames.empty())
        return "--animation-names names the animations of --animations rows; give both";
    if (!options.animationsByRows && fpsGiven) return "--fps sets the speed of --animations rows; give both";
    if (options.nameFiles && options.frameNames.empty())
        return "--name-files names the frame files by --frame-names; give both";
    if (options.nameFiles && options.noFrames)
        return "--name-files names the frame files, which --no-frames leaves out; give one or the other";
    if (options.nameFiles && options.clean)
        return "--clean removes numbered frames, and --name-files names them otherwise; give one or the other";
    // What follows concerns the template alone. An empty --frame-names counts as not given, here
    // and in the check of --name-files above.
    if (options.frameNames.empty()) return "";
    const std::string quoted = "--frame-names \"" + options.frameNames + "\" ";
    // The template's form is checked before TemplateUses looks for its fields, so the questions
    // below are put to a well-formed template. The helper returns just the end of the sentence,
    // and quoted supplies its beginning.
    if (const std::string error = FrameTemplateError(options.frameNames); !error.empty()) return quoted + error;
    if (!options.animationsByRows &&
        (TemplateUses(options.frameNames, "anim") || TemplateUses(options.frameNames, "i")))
        return quoted + "names the animations of --animations rows by {anim} and {i}; give both";
    // One template serves all sheets, so without {sheet} the first frame of two sheets could
    // receive the same key.
    if (options.sheets.size() > 1 && !TemplateUses(options.frameNames, "sheet"))
        return quoted + "needs {sheet} with several sheets, so that no two sheets' frames share a name";
    return "";
}

// Options given without the one they go with, or with one they contradict.
std::string ConflictError(const CommandLine& options, bool distanceGiven, bool offsetGiven, bool spacingGiven,
                          const std::string& packOption) {
    // Whether --distance, --offset and --spacing were typed is passed in as flags, because a typed
    // value can equal the default: "--offset 0,0" without --grid is still a mistake worth
    // reporting.
    const bool grid = options.grid.Given();
    if (!packOption.empty() && options.pack.empty())
        return packOption + " sets how --pack lays out its pages; give both";
    if (offsetGiven && !grid) return "--offset places the cells of --grid; give both";
    if (spacingGiven && !grid) return "--spacing sets the gaps between the cells of --grid; give both";
    if (options.grid.keepEmpty && !grid) return "--keep-empty keeps the empty cells of --grid; give both";
    // --trim has two meanings, one with --grid and one with --pack, so it is refused only when
    // both are absent. The later check against --same-size applies to the grid meaning alone.
    if (options.grid.trim && !grid && options.pack.empty()) {
        return "--trim trims the cells of --grid or the frames of --pack; give one of them with it";
    }
    if (grid && distanceGiven) {
        return "-d/--distance joins the pieces of sprites, which --grid does not look for; give one or the other";
    }
    // A negative minSize stands for an option not given. The parser accepts 0 and above, so even
    // "--min-size 0" conflicts with --grid.
    if (grid && options.minSize >= 0) {
        return "--min-size drops small sprites, which --grid does not look for; give one or the other";
    }
    if (grid && options.isolate) {
        return "--isolate parts the sprites that detection finds, which --grid does not look for; give one or the "
               "other";
    }
    if (options.grid.trim && grid && options.region.sameSize) {
        return "--trim keeps each cell's own size, --same-size pads to the largest frame; give one or the other";
    }
    if (options.previewMask && options.preview.empty()) {
        return "--preview-mask tints the background in the picture of --preview; give both";
    }
    if (!options.frameFormat.empty() && options.noFrames) {
        return "--frame-format names the format of the frame files, which --no-frames leaves out; give one or the "
               "other";
    }
    // --pack lifts this refusal, since the frames then still reach the packed pages.
    // --frame-format above has no such exception, as it concerns the separate frame files.
    if (options.transparent && options.noFrames && options.pack.empty()) {
        return "--transparent clears the background of the frame files, which --no-frames leaves out; give one or "
               "the other";
    }
    return "";
}

}  // namespace

// An empty error in the result means the options may be used. With an error the settings are only
// partly filled and must be ignored. Help and Version return as soon as they are met, with an
// action set and possibly no sheet, so the caller has to look at the action before it expects
// sheets.
ParsedCommandLine ParseCommandLine(int argc, char* argv[]) {
    ParsedCommandLine parsed;
    CommandLine& options = parsed.options;
    optind = 0;  // start afresh, also when parsing a second command line
    // getopt_long would otherwise write its own line to standard error for an unknown option,
    // beside the one composed here.
    opterr = 0;
    // This is a reference into the result, so whatever the cases assign is returned with parsed
    // and needs no copying.
    std::string& error = parsed.error;
    bool distanceGiven = false, offsetGiven = false, spacingGiven = false, fpsGiven = false;
    // The format of the --atlas options that follow; whether one followed.
    std::string pendingFormat;
    // True means that no --atlas-format is waiting for a file. It turns false at --atlas-format
    // and true again at the next --atlas, so after the loop false shows that the last format came
    // after the last atlas.
    bool pendingUsed = true;
    std::string packOption;  // the first packing option given, for --pack's absence
    for (;;) {
        int index = -1;
        const int code = getopt_long(argc, argv, kShortOptions, kLongOptions, &index);
        if (code == -1) break;
        // optarg is null for an option without a value, and building a string from a null pointer
        // is undefined, hence the test. A value given as an empty word arrives as the same empty
        // text, so options that need a name check for it themselves.
        const std::string value = optarg != nullptr ? optarg : "";
        switch (code) {
            case 'd':
                error = DistanceError(value, options.distance);
                // The message comes from the dialog's checks and doesn't mention an option, so the
                // option and the text as typed are put in front.
                if (!error.empty()) error = "-d/--distance \"" + value + "\": " + error;
                distanceGiven = true;
                break;
            case 'o':
                if (value.empty()) error = "-o/--output needs a folder";
                // The setting is stored even when the value was just refused. This is harmless
                // here and in the cases below, because the test after the switch leaves before
                // anything reads it.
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
                // The pending format isn't cleared after use, so one --atlas-format covers each
                // --atlas after it until another replaces it. If none came before, an empty format
                // is stored and settled at the end of parsing.
                options.atlases.push_back({value, pendingFormat});
                pendingUsed = true;
                break;
            case kAtlasFormat:
                error = AtlasFormatError(value, pendingFormat);
                pendingUsed = false;
                break;
            case kAnimations:
                if (value != "rows") error = "--animations takes rows, not \"" + value + "\"";
                options.animationsByRows = true;
                break;
            case kAnimationNames: error = AnimationNamesError(value, options.animationNames); break;
            case kFps:
                if (!ReadNumber(value, 1, 1000, options.fps))
                    error = "--fps takes a number of frames a second from 1 to 1000, not \"" + value + "\"";
                fpsGiven = true;
                break;
            case kPivot:
                error = PivotError(value, options.pivotX, options.pivotY);
                options.pivotGiven = true;
                break;
            case kFrameNames: options.frameNames = value; break;
            case kNameFiles: options.nameFiles = true; break;
            case kNoFrames: options.noFrames = true; break;
            case kIsolate: options.isolate = true; break;
            case kPreview:
                if (value.empty()) {
                    error = "--preview needs a file name";
                } else if (PreviewFormat format; !PreviewFormatForFile(value, format)) {
                    // The check yields a format too, but that variable ends with the statement,
                    // and what is kept is the file name alone.
                    error = "--preview takes a file name ending in .png or .bmp, not \"" + value + "\"";
                }
                options.preview = value;
                break;
            case kBackground: error = BackgroundError(value, options.background); break;
            case kTolerance: error = ChannelError("--tolerance", value, options.background.tolerance); break;
            case kAlphaThreshold:
                error = ChannelError("--alpha-threshold", value, options.background.alphaThreshold);
                break;
            case kMinSize:
                if (!ReadNumber(value, 0, kPixelLimit, options.minSize)) {
                    error = "--min-size takes a number of pixels from 0 to " + std::to_string(kPixelLimit) +
                            ", not \"" + value + "\"";
                }
                break;
            case kGrid:
                error = GridError(value, options.grid);
                options.gridText = value;
                break;
            case kOffset:
                error = PairError("--offset", "4,4", value, options.grid.offsetX, options.grid.offsetY);
                options.offsetText = value;
                offsetGiven = true;
                break;
            case kSpacing:
                error = PairError("--spacing", "2,2", value, options.grid.spacingX, options.grid.spacingY);
                spacingGiven = true;
                break;
            case kKeepEmpty: options.grid.keepEmpty = true; break;
            case kTrim: options.grid.trim = true; break;
            case kTransparent: options.transparent = true; break;
            case kFrameFormat: error = FrameFormatError(value, options.frameFormat); break;
            case kPreviewMask: options.previewMask = true; break;
            case 'q': options.quiet = true; break;
            case kMaxPixels: error = MaxPixelsError(value, options.maxPixels); break;
            case kJobs:
                if (!ReadNumber(value, 1, kMostJobs, options.jobs)) {
                    error = "--jobs takes a number of threads from 1 to " + std::to_string(kMostJobs) + ", not \"" +
                            value + "\"";
                }
                break;
            case kSync: options.sync = true; break;
            // Leaving at once means that nothing after -h is looked at. "-h --nonsense" shows the
            // help, whereas "--nonsense -h" reports the unknown option, because the loop stops at
            // the first error.
            case 'h': options.action = CommandLine::Action::Help; return parsed;
            case 'V': options.action = CommandLine::Action::Version; return parsed;
            case kClean: options.clean = true; break;
            case kCut:
                if (value.empty()) error = "--cut needs a cut file";
                options.cutFile = value;
                break;
            case kPack: error = PackFileError(value, options.pack); break;
            case kPadding:
                error = PackNumberError("--padding", value, 0, kPackSpacingLimit, options.packSettings.padding);
                // Only the first packing option is remembered, so "--padding 2 --extrude 1"
                // without --pack is reported under --padding. ConflictError can't use the values
                // for this, since a typed one may equal the default.
                if (packOption.empty()) packOption = "--padding";
                break;
            case kExtrude:
                error = PackNumberError("--extrude", value, 0, kPackSpacingLimit, options.packSettings.extrude);
                if (packOption.empty()) packOption = "--extrude";
                break;
            case kPowerOfTwo:
                options.packSettings.powerOfTwo = true;
                if (packOption.empty()) packOption = "--power-of-two";
                break;
            case kMaxSize:
                error = PackNumberError("--max-size", value, 1, kPackSideLimit, options.packSettings.maxSize);
                if (packOption.empty()) packOption = "--max-size";
                break;
            case ':': {
                // BSD's getopt_long, MinGW's among them, also answers ':' for a
                // long option given a value it does not take ("--quiet=1").
                const std::string word = argv[optind - 1];
                // A '=' in a long word shows that a value was present, so ':' must mean it wasn't
                // wanted. "--quiet=1" therefore says "takes no value", while "--margin" as the
                // last word says "needs a value".
                const bool unwanted = word.compare(0, 2, "--") == 0 && word.find('=') != std::string::npos;
                error = OptionName(optopt, word.c_str()) + (unwanted ? " takes no value" : " needs a value");
                break;
            }
            default: {
                // A long option is the last word read. A short one may stand
                // inside a word of several ("-qx", "-x.bmp"), and then the
                // last word read is the one before it: a long option only
                // gets here with a value ("--quiet=1"), or unknown (optopt 0).
                const std::string word = argv[optind - 1];
                const bool longWord = word.compare(0, 2, "--") == 0;
                if (longWord && optopt == 0) {
                    // The part from '=' on is cut off, so "--foo=1" is reported as "--foo".
                    // Without a '=' find returns npos and substr keeps the whole word.
                    error = "unknown or ambiguous option " + word.substr(0, word.find('='));
                } else if (longWord && word.find('=') != std::string::npos && TakesNoValue(optopt)) {
                    error = OptionName(optopt, word.c_str()) + " takes no value";
                } else {
                    // optopt holds the letter that wasn't known, so "-qx" is reported as "unknown
                    // option -x" although -q before it was accepted.
                    error = std::string("unknown option -") + static_cast<char>(optopt);
                }
                break;
            }
        }
        // This test has to follow every option. Most cases assign error whether or not there is
        // one, so if the loop went on, the next good option would wipe out the complaint about a
        // bad one.
        if (!error.empty()) return parsed;
    }
    // By default getopt_long moves the words that aren't options behind those that are, so sheets
    // may stand anywhere on the command line and are found from optind on. One word can add
    // several sheets when it is a pattern, and one that matches nothing ends the parsing.
    for (int i = optind; i < argc; ++i) {
        if (!AddSheetsNamedBy(argv[i], options.sheets)) {
            error = std::string("no file matches the pattern \"") + argv[i] + "\"";
            return parsed;
        }
    }
    // At most one branch runs, so a single problem is reported even when there are several. The
    // comparisons wait until here because options may come in any order and the number of sheets
    // matters to NamingError. The last branch is reached only when all checks have passed.
    if (options.sheets.empty()) {
        error = "no sheet given";
    } else if (options.anchorGiven && !options.region.sameSize) {
        error = "--anchor places the sprite in a frame padded by --same-size; give both";
    } else if (options.isolate && options.noFrames && options.pack.empty()) {
        error = "--isolate clears other sprites' pixels from the frames, and --no-frames writes none; give one";
    } else if (options.clean && options.noFrames) {
        error = "--clean removes the frames of an earlier run beside those written; not with --no-frames";
    } else if (!pendingFormat.empty() && options.atlases.empty()) {
        error = "--atlas-format names the format of --atlas; give both";
    } else if (const std::string conflict =
                   ConflictError(options, distanceGiven, offsetGiven, spacingGiven, packOption);
               !conflict.empty()) {
        error = conflict;
    } else if (const std::string naming = NamingError(options, fpsGiven); !naming.empty()) {
        error = naming;
    } else {
        // The format is settled in four steps: one given before the file, then one left waiting
        // after the last --atlas, then the file's extension, then the first entry of AtlasWriters.
        // With "--atlas-format A --atlas x --atlas-format B", x already has A, so B changes
        // nothing.
        for (CommandLine::Atlas& atlas : options.atlases) {
            // An --atlas-format after the last --atlas names the format of
            // those that none precedes, as it did when one atlas was taken.
            if (atlas.format.empty() && !pendingUsed) atlas.format = pendingFormat;
            if (!atlas.format.empty()) continue;
            // An extension that no format claims ("atlas.txt") keeps the default.
            const AtlasWriter* writer = AtlasWriterForFile(atlas.file);
            // front() needs a table with at least one entry. HelpText names the same first entry
            // as the default, so putting another writer at the head of the table changes the
            // behaviour and the help together.
            atlas.format = (writer != nullptr ? *writer : AtlasWriters().front()).name;
        }
    }
    return parsed;
}

// The format list, the pixel budgets and the page sides are filled in from the tables and
// constants the program uses. Other figures, such as the default distance, the default speed and
// the range of --tolerance, are typed into the text and must be edited by hand when the code
// changes.
std::string HelpText() {
    // The formats in columns: name, extension, what it is.
    std::string formats;
    auto column = [&formats](std::string_view text, size_t width) {
        formats += text;
        // A text that fills its column or overruns it still gets one space, so two columns never
        // run together. In a column of 7, a text of 5 characters gets 2 spaces, and one of 7 or
        // more gets 1.
        formats.append(text.size() < width ? width - text.size() : 1, ' ');
    };
    for (const AtlasWriter& writer : AtlasWriters()) {
        formats += "    ";
        column(writer.name, 11);
        column(writer.extension, 7);
        formats += writer.description;
        formats += '\n';
    }
    // Starting from a std::string makes every + below join strings; two plain character arrays
    // can't be added. Neighbouring literals without a + are merged by the compiler, so a + is
    // needed just where a computed value is inserted.
    return std::string(kUsageLine) +
           "\n"
           "Cuts each sprite sheet into one image per sprite, without prompts.\n"
           "By default the top-left pixel is the background; every sprite is the bounding\n"
           "box of its pixels, pieces closer than the distance counting as one sprite.\n"
           "Run without any argument, ZazoveVur asks for the sheet and the distance.\n"
           "A SHEET is a BMP or a PNG file, told by its first bytes rather than its name.\n"
           "A SHEET of - is read from standard input (cat walk.png | ZazoveVur -); its\n"
           "NAME is stdin. Put -- before a SHEET whose name starts with - (-- -a.png).\n"
           "\n"
           "Cutting:\n"
           "  -d, --distance HEX     separation distance in hexadecimal, with or without 0x\n"
           "                         (default 1)\n"
           "      --background WHICH which pixels are background: corner (the top-left\n"
           "                         pixel, the default), auto (the commonest pixel on the\n"
           "                         sheet's edges), transparent (every pixel of alpha 0),\n"
           "                         or a colour RRGGBB or RRGGBBAA in hexadecimal, with or\n"
           "                         without #\n"
           "      --tolerance N      also every pixel whose red, green, blue and alpha are\n"
           "                         each within N (0 to 255) of the background's\n"
           "      --alpha-threshold N\n"
           "                         also every pixel whose alpha is below N (0 to 255)\n"
           "      --min-size N       drop the sprites narrower and shorter than N pixels\n"
           "      --isolate          each frame holds its own sprite alone: the pixels of\n"
           "                         other sprites inside its box become background\n"
           "                         (transparent where the sheet has alpha)\n"
           "      --cut FILE         the settings and the edits of boxes of a cut file\n"
           "                         (NAME.zrcut, saved by the page); the options of the\n"
           "                         command line win over its settings\n"
           "\n"
           "Cutting by a grid instead of detection (not with -d or --min-size):\n"
           "      --grid WxH         the frames are the cells of W x H pixels, row by row;\n"
           "                         cells of background alone are skipped, and so are\n"
           "                         cells that the sheet's right or bottom edge cuts off\n"
           "      --offset X,Y       where the first cell starts (default 0,0)\n"
           "      --spacing X,Y      the pixels between two cells (default 0,0)\n"
           "      --keep-empty       keep the cells of background alone\n"
           "      --trim             trim each frame to its sprite pixels; the atlas keeps\n"
           "                         its cell as the frame's source size\n"
           "\n"
           "Output:\n"
           "  -o, --output DIR       folder for the frames (default ./Frames); with several\n"
           "                         sheets, each sheet's frames go into DIR/NAME/, NAME\n"
           "                         being the sheet's file name without its extension\n"
           "      --frame-format F   the frames' format, bmp or png (default: the sheet's)\n"
           "      --transparent      make the background fully transparent in the frames\n"
           "                         (from a BMP sheet, 32-bit BMP frames with alpha)\n"
           "      --margin N         N pixels of background around every frame\n"
           "      --same-size        pad every frame of a sheet to the largest frame's size\n"
           "      --anchor WHERE     where the sprite sits in a padded frame: bottom\n"
           "                         (default: centred across, on the bottom edge), center\n"
           "                         or top-left\n"
           "      --no-frames        write no frame files (with --atlas: the sheet itself\n"
           "                         is the atlas image)\n"
           "      --clean            after a run that wrote every frame, remove the frames\n"
           "                         of an earlier run numbered above its last one\n"
           "      --sync             make every file written durable before it takes its\n"
           "                         name (slower)\n"
           "      --jobs N           write frames and cut sheets on N threads at once\n"
           "                         (default: the cores the program may use; 1 writes\n"
           "                         one frame after another); the files and the\n"
           "                         transcript are the same whatever N is\n"
           "      --max-pixels N     refuse a sheet of more than N pixels\n"
           "                         (default " +
           std::to_string(kDefaultPixelBudget) + ", at most " + std::to_string(kMostPixels) +
           ")\n"
           "\n"
           "Atlas:\n"
           "      --atlas FILE       write the boxes as an atlas, in the format that FILE's\n"
           "                         extension picks (see below); with several sheets\n"
           "                         FILE must hold {name}; give it again for more atlases.\n"
           "                         The image it names is the sheet, as a path from\n"
           "                         FILE's folder\n"
           "      --atlas-format NAME\n"
           "                         write the --atlas files after it in the format NAME,\n"
           "                         whatever their extension; after the last --atlas, it\n"
           "                         names the format of those that none precedes\n"
           "      --animations rows  each band of the sheet's order (each row of --grid)\n"
           "                         is an animation\n"
           "      --animation-names A,B,...\n"
           "                         name the animations in order (others: row0, row1, ...)\n"
           "      --fps N            the animations' speed, frames a second (default 10)\n"
           "      --pivot X,Y        the pivot, as fractions of the frame from 0 to 1\n"
           "                         (default from --anchor: bottom 0.5,1, center\n"
           "                         0.5,0.5, top-left 0,0); with --same-size on a whole\n"
           "                         pixel of the shared size\n"
           "      --frame-names TEMPLATE\n"
           "                         the frames' keys: {sheet} (the sheet's name without\n"
           "                         extension), {n} (5 digits), {anim}, {i} (place in the\n"
           "                         animation), {row}, {col} (band and place in it).\n"
           "                         Default: the frame file's name; in a batch its path\n"
           "                         below -o (walk/00000.png); with --animations\n"
           "                         {anim}_{i}. Two frames of one name: a usage error\n"
           "      --name-files       the frame files take the --frame-names keys as names,\n"
           "                         with the frames' extension\n"
           "      --pack FILE.png    lay every frame out anew on PNG pages, FILE.png, then\n"
           "                         FILE-1.png ... when one page does not hold them; the\n"
           "                         atlas then describes the pages; with several sheets\n"
           "                         FILE must hold {name}\n"
           "      --padding N        with --pack: N pixels free between two frames\n"
           "      --extrude N        with --pack: repeat each frame's edge N pixels outward\n"
           "      --power-of-two     with --pack: every page side a power of two\n"
           "      --max-size N       with --pack: the longest side of a page (default " +
           std::to_string(kPackDefaultSide) + ",\n                         at most " + std::to_string(kPackSideLimit) +
           ")\n"
           "      --trim             with --pack: each frame packed as its sprite's pixels\n"
           "                         alone (without --margin or --same-size's padding)\n"
           "  The formats, by NAME and the extension that picks each; any other extension\n"
           "  picks " +
           std::string(AtlasWriters().front().name) + ":\n" + formats +
           "\n"
           "Preview:\n"
           "      --preview FILE     write the sheet with every box outlined and numbered,\n"
           "                         the numbers too big for their place listed below the\n"
           "                         sheet, as a PNG for FILE.png or a 24-bit BMP for\n"
           "                         FILE.bmp; with several sheets FILE must hold {name}\n"
           "      --preview-mask     in the preview, tint every pixel taken as background\n"
           "\n"
           "Terminal:\n"
           "  -q, --quiet            print no transcript; errors still go to standard error\n"
           "  -h, --help             print this help and exit\n"
           "  -V, --version          print the version and exit\n"
           "\n"
           "What the words mean:\n"
           "  Distance: two pieces are one sprite when their pixels come within the\n"
           "  distance of each other, counted in columns across and rows down: 1 joins\n"
           "  pixels that touch, diagonals included, 2 bridges a gap of one pixel, and 0\n"
           "  joins only pixels side by side in one row.\n"
           "  Numbers: -d is hexadecimal (-d 10 is sixteen pixels); --margin, --min-size\n"
           "  and every other number are decimal.\n"
           "  Frames: numbered in the sheet's order, 00000.bmp, 00001.bmp and on, five\n"
           "  digits up to 99999 and more from 100000.bmp. They are in the sheet's format\n"
           "  unless --frame-format says: from a BMP sheet 24-bit BMPs, or 32-bit with\n"
           "  alpha when the sheet has alpha or with --transparent; from a PNG sheet PNGs.\n"
           "  A frame, an atlas or a preview that is already there is replaced.\n"
           "  Transparency: every fully transparent pixel counts as one colour, whatever\n"
           "  colour it hides; the frames keep every pixel's alpha.\n"
           "\n"
           "Exit status: 0 when every sheet was cut and everything written, 1 when a sheet\n"
           "was refused or a file could not be written, 2 for a usage error (a grid larger\n"
           "than a sheet among them: that sheet is left alone, the others are cut).\n"
           "\n"
           "Examples:\n"
           "  ZazoveVur -d 3 --same-size --atlas " +
           kShellQuote + "{name}.json" + kShellQuote +
           " -o frames walk.bmp run.bmp\n"
           "  ZazoveVur --alpha-threshold 32 --min-size 4 --transparent hero.png\n"
           "  ZazoveVur --grid 32x32 --offset 4,4 --spacing 2,2 --atlas tiles.json tiles.png\n"
           "  ZazoveVur --same-size --animations rows --animation-names idle,run \\\n"
           "    --atlas hero.tres --atlas hero.atlas hero.png\n";
}

// The text ends with its own newline, as the help does, so the caller has no need to add one.
std::string VersionText() { return std::string("ZazoveVur (Zuvavo Raw) ") + kVersion + "\n"; }
