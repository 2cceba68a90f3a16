// The cut file (NAME.zrcut): a cut saved as a small JSON document, so that
// the page and the command line repeat the same cut on the same sheet, or
// on the artist's next version of it.
//
//   {"version": 1,
//    "sheet": {"width": 64, "height": 32, "pixels": "fnv1a64:0123456789abcdef"},
//    "settings": {"distance": "4", "tolerance": "8", "same-size": true},
//    "edits": [{"delete": [x0, y0, x1, y1]},
//              {"merge": [[x0, y0, x1, y1], [x0, y0, x1, y1]]},
//              {"add": [x0, y0, x1, y1]},
//              {"split": [x0, y0, x1, y1], "distance": 1}]}
//
// "settings" holds command-line options by their long names, each with its
// value as typed, or true for an option that takes none; only the options
// that shape the cut, its frames and its packed sheet are taken ("pack"
// holds a file name without folders). A box is its four inclusive
// edges: left, top, right, bottom.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/box_list.h"
#include "core/run_state.h"

// The version this program writes and reads.
inline constexpr int kCutFileVersion = 1;

// One edit of the boxes that the cut found.
struct CutEdit {
    enum class Kind { Delete, Merge, Add, Split };
    Kind kind = Kind::Delete;
    // The boxes it names: one for Delete, Add and Split, two or more for Merge.
    std::vector<FrameBox> boxes;
    // Split: the distance the pixels inside the box are cut at again.
    int32_t distance = 1;  // 0 to 0x7FFFFFFF
};

struct CutFile {
    int version = kCutFileVersion;
    int32_t width = 0, height = 0;
    std::string pixels;  // PixelHash of the sheet
    // Option name (without "--") and value; an empty value for an option
    // that takes none.
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<CutEdit> edits;
};

// The options a cut file may set, by their long names.
bool IsCutSetting(std::string_view name);

// Reads a cut file's text into cut. Returns "" or why it is no cut file this
// program takes (not JSON, another version, a field missing or wrong).
std::string ParseCutFile(std::string_view text, CutFile& cut);

// The text of the cut file, keys in a fixed order, ending in a newline.
std::string CutFileText(const CutFile& cut);

// The hash of the loaded sheet's pixels: FNV-1a 64 over every pixel's red,
// green, blue and alpha bytes, top row first, a fully transparent pixel
// counting as four 0 bytes, written "fnv1a64:" and 16 hexadecimal digits.
// It hashes the pixels, not the file: the same picture saved again hashes
// the same.
std::string PixelHash(const RunState& run);

// For a cut file shown as `shown` (its name, quoted by the caller's rules):
// "" when it is of a sheet of the run's size, else the refusal, "the cut
// file \"a.zrcut\" is of a 64 x 41 sheet, and this one is 64 x 40 pixels".
std::string CutSheetSizeError(const CutFile& cut, const RunState& run, const std::string& shown);

// What is told when the run's pixels are not those the cut file was made on.
std::string CutPixelsNote(const std::string& shown);

// The words of the command line that the settings stand for:
// "--distance=4", "--same-size".
std::vector<std::string> SettingWords(const CutFile& cut);
