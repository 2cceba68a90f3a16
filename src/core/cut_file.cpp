/*
 * Converts a saved cut between JSON text and a CutFile, and ties it to a sheet by size and pixel
 * hash. ParseCutFile checks a field's type before reading it and passes each edit to ReadEdit,
 * which reads its boxes through ReadBox; an error text travels back up the same way, and an empty
 * string means success. CutFileText writes the form that the parser takes, and SettingWords turns
 * the settings into command-line words. Parsing compares nothing with a loaded sheet:
 * CutSheetSizeError and PixelHash are separate calls.
 */
#include "core/cut_file.h"

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// The options that shape the cut, its frames and its packed sheet; where the
// frames and atlases go, how the run reports and the pixel budget stay the
// command line's own. The packed sheet's file is a name alone: its pages go
// into the folder the cut is run in.
constexpr std::array<std::string_view, 21> kCutSettings = {
    "distance",    "background",   "tolerance", "alpha-threshold", "min-size",  "grid",         "offset",
    "spacing",     "keep-empty",   "trim",      "margin",          "same-size", "anchor",       "isolate",
    "transparent", "frame-format", "pack",      "padding",         "extrude",   "power-of-two", "max-size",
};

std::string ReadBox(const Json& value, FrameBox& box) {
    if (!value.is_array() || value.size() != 4) return "a box is four numbers [left, top, right, bottom]";
    std::array<int32_t, 4> edges{};
    for (size_t i = 0; i < 4; ++i) {
        if (!value[i].is_number_integer()) return "a box is four numbers [left, top, right, bottom]";
        // Read as 64 bits so that the range check sees the number itself: 4294967296 is refused
        // here, where a 32-bit read would wrap it to 0.
        const auto edge = value[i].get<int64_t>();
        if (edge < 0 || edge > INT32_MAX) return "a box's edges are pixels from 0 on";
        edges[i] = static_cast<int32_t>(edge);
    }
    // The file's order is left, top, right, bottom, but the initializer takes both columns first:
    // [3, 5, 10, 7] becomes {3, 10, 5, 7}. BoxJson turns the order back.
    box = {edges[0], edges[2], edges[1], edges[3]};
    // Equal edges pass, since the edges are inclusive: [4, 4, 4, 4] is one pixel.
    if (box.xStart > box.xEnd || box.yStart > box.yEnd) return "a box's left and top come before its right and bottom";
    return "";
}

Json BoxJson(const FrameBox& box) { return Json::array({box.xStart, box.yStart, box.xEnd, box.yEnd}); }

// On an error, edit may already hold a kind and some boxes, so ParseCutFile reads into a fresh
// CutEdit and keeps it only on success.
std::string ReadEdit(const Json& value, CutEdit& edit) {
    if (!value.is_object()) return "an edit is an object";
    if (value.contains("merge")) {
        edit.kind = CutEdit::Kind::Merge;
        const Json& boxes = value["merge"];
        if (!boxes.is_array() || boxes.size() < 2) return "\"merge\" takes two boxes or more";
        for (const Json& each : boxes) {
            FrameBox box{};
            if (std::string error = ReadBox(each, box); !error.empty()) return error;
            edit.boxes.push_back(box);
        }
        return "";
    }
    const char* key = nullptr;
    // The loop does not stop at a match: with several of these keys the last in this order counts,
    // so "delete" beside "split" is a split. "merge" has returned before this.
    for (const auto& [name, kind] : {std::pair{"delete", CutEdit::Kind::Delete}, std::pair{"add", CutEdit::Kind::Add},
                                     std::pair{"split", CutEdit::Kind::Split}}) {
        if (value.contains(name)) {
            key = name;
            edit.kind = kind;
        }
    }
    if (key == nullptr) return R"(an edit is "delete", "merge", "add" or "split")";
    FrameBox box{};
    if (std::string error = ReadBox(value[key], box); !error.empty()) return error;
    edit.boxes.push_back(box);
    if (edit.kind == CutEdit::Kind::Split) {
        // A missing "distance" becomes a null value, which fails the integer test below, so a
        // split has no default here. The reference keeps the conditional's temporary alive.
        const Json& distance = value.contains("distance") ? value["distance"] : Json();
        // Any distance the command line takes, 0 included.
        if (!distance.is_number_integer() || distance.get<int64_t>() < 0 || distance.get<int64_t>() > 0x7FFFFFFF)
            return R"("split" takes a "distance" from 0 to 7FFFFFFF)";
        edit.distance = distance.get<int32_t>();
    }
    return "";
}

}  // namespace

// An exact, case-sensitive match without the "--". The array's count must follow its list: a
// larger count would leave empty entries at the end, and an empty name would then pass.
bool IsCutSetting(std::string_view name) {
    for (const std::string_view setting : kCutSettings)
        if (setting == name) return true;
    return false;
}

std::string ParseCutFile(std::string_view text, CutFile& cut) {
    // Clears what an earlier parse left. After an error, cut may hold the fields read up to that
    // point.
    cut = {};
    // The last argument turns exceptions off: malformed text gives a discarded value, tested on
    // the next line.
    const Json document = Json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded() || !document.is_object()) return "it is not a JSON object";
    if (!document.contains("version") || !document["version"].is_number_integer()) return "it has no \"version\"";
    if (const auto version = document["version"].get<int64_t>(); version != kCutFileVersion)
        return "it is of version " + std::to_string(version) + ", and this program reads version " +
               std::to_string(kCutFileVersion);
    const Json& sheet = document.contains("sheet") ? document["sheet"] : Json();
    if (!sheet.is_object() || !sheet.contains("width") || !sheet["width"].is_number_unsigned() ||
        !sheet.contains("height") || !sheet["height"].is_number_unsigned() || !sheet.contains("pixels") ||
        !sheet["pixels"].is_string())
        return R"(its "sheet" needs "width", "height" and "pixels")";
    // Checked as unsigned 64-bit numbers before the narrowing below; negative and fractional sizes
    // have already failed is_number_unsigned.
    if (sheet["width"].get<uint64_t>() > INT32_MAX || sheet["height"].get<uint64_t>() > INT32_MAX)
        return "its sheet is larger than any sheet";
    cut.width = sheet["width"].get<int32_t>();
    cut.height = sheet["height"].get<int32_t>();
    cut.pixels = sheet["pixels"].get<std::string>();
    if (document.contains("settings")) {
        const Json& settings = document["settings"];
        if (!settings.is_object()) return "its \"settings\" is not an object";
        for (const auto& [name, value] : settings.items()) {
            if (!IsCutSetting(name)) return "its settings name \"" + name + "\", which is no setting of a cut";
            // True is kept as an empty value, which CutFileText writes as true again and
            // SettingWords as a bare option. False is refused: an option that is off is left out.
            if (value.is_boolean() && value.get<bool>()) {
                cut.settings.emplace_back(name, "");
            } else if (value.is_string()) {
                // A cut file from elsewhere writes nowhere but here.
                if (name == "pack" && value.get<std::string>().find_first_of("/\\:") != std::string::npos)
                    return "its setting \"pack\" names a folder, and the pages of a cut go where it is run";
                cut.settings.emplace_back(name, value.get<std::string>());
            } else {
                return "its setting \"" + name + "\" is neither a text nor true";
            }
        }
    }
    if (document.contains("edits")) {
        const Json& edits = document["edits"];
        if (!edits.is_array()) return "its \"edits\" is not a list";
        for (size_t i = 0; i < edits.size(); ++i) {
            CutEdit edit;
            if (std::string error = ReadEdit(edits[i], edit); !error.empty())
                return "its edit " + std::to_string(i + 1) + " is wrong: " + error;
            cut.edits.push_back(std::move(edit));
        }
    }
    return "";
}

std::string CutFileText(const CutFile& cut) {
    // Starts as an object, not null, so that a cut without settings writes {} and ParseCutFile
    // takes it back.
    Json settings = Json::object();
    for (const auto& [name, value] : cut.settings) {
        if (value.empty()) {
            settings[name] = true;
        } else {
            settings[name] = value;
        }
    }
    Json edits = Json::array();
    for (const CutEdit& edit : cut.edits) {
        Json boxes = Json::array();
        for (const FrameBox& box : edit.boxes) boxes.push_back(BoxJson(box));
        switch (edit.kind) {
            case CutEdit::Kind::Delete: edits.push_back({{"delete", boxes[0]}}); break;
            case CutEdit::Kind::Add: edits.push_back({{"add", boxes[0]}}); break;
            case CutEdit::Kind::Merge: edits.push_back({{"merge", boxes}}); break;
            case CutEdit::Kind::Split: edits.push_back({{"split", boxes[0]}, {"distance", edit.distance}}); break;
        }
    }
    const Json document = {{"version", cut.version},
                           {"sheet", {{"width", cut.width}, {"height", cut.height}, {"pixels", cut.pixels}}},
                           {"settings", settings},
                           {"edits", edits}};
    // With its default error handler, dump throws on a string that is not valid UTF-8.
    return document.dump(2) + "\n";
}

// The size is not hashed: the same bytes as 64 x 32 or 32 x 64 give one hash, so the size needs
// its own check. Without a Bitmap the result is the start value, "fnv1a64:cbf29ce484222325".
std::string PixelHash(const RunState& run) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    const auto* pixel = reinterpret_cast<const unsigned char*>(run.Bitmap);
    const int64_t count = run.Bitmap == nullptr ? 0 : int64_t{run.SheetWidth()} * run.SheetHeight();
    for (int64_t i = 0; i < count; ++i, pixel += 4) {
        // Bitmap holds 255 - alpha, blue, green, red.
        const unsigned char rgba[4] = {pixel[3], pixel[2], pixel[1], static_cast<unsigned char>(255 - pixel[0])};
        // XOR comes before the multiplication, as FNV-1a has it, and the product wraps at 64 bits.
        // Changing this or the byte order would make the hashes in saved files stop matching. A
        // zero byte still multiplies, so transparent pixels count too.
        for (const unsigned char byte : rgba) hash = (hash ^ byte) * 0x100000001b3ULL;
    }
    char text[32];
    std::snprintf(text, sizeof text, "fnv1a64:%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string CutSheetSizeError(const CutFile& cut, const RunState& run, const std::string& shown) {
    if (cut.width == run.SheetWidth() && cut.height == run.SheetHeight()) return "";
    return "the cut file \"" + shown + "\" is of a " + std::to_string(cut.width) + " x " + std::to_string(cut.height) +
           " sheet, and this one is " + std::to_string(run.SheetWidth()) + " x " + std::to_string(run.SheetHeight()) +
           " pixels";
}

std::string CutPixelsNote(const std::string& shown) {
    return "the pixels are not those the cut file \"" + shown +
           "\" was made on: its settings apply, and its edits where their boxes still match";
}

std::vector<std::string> SettingWords(const CutFile& cut) {
    std::vector<std::string> words;
    // One word for each setting, in the order kept; the value stays joined by "=", so spaces in it
    // do not split the word.
    for (const auto& [name, value] : cut.settings) words.push_back("--" + name + (value.empty() ? "" : "=" + value));
    return words;
}
