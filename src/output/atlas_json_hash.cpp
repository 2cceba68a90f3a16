// The JSON-hash atlas, the form web and game frameworks load: one entry per
// frame, keyed by the frame's file name, with its rectangle in the sheet and,
// when frames are padded, where the sprite sits in its frame.
#include <charconv>

#include <nlohmann/json.hpp>

#include "core/version.h"
#include "output/atlas_writer.h"

namespace {

// Keys stay in the order they were set, as frameworks' own exporters write them.
using Json = nlohmann::ordered_json;

Json Size(int64_t w, int64_t h) { return Json{{"w", w}, {"h", h}}; }

// Appends the decimal digits of value.
void AppendNumber(std::string& out, int64_t value) {
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end);
}

// Appends {"x":X,"y":Y,"w":W,"h":H}.
void AppendRect(std::string& out, int64_t x, int64_t y, int64_t w, int64_t h) {
    out += R"({"x":)";
    AppendNumber(out, x);
    out += R"(,"y":)";
    AppendNumber(out, y);
    out += R"(,"w":)";
    AppendNumber(out, w);
    out += R"(,"h":)";
    AppendNumber(out, h);
    out += '}';
}

}  // namespace

std::string WriteJsonHashAtlas(const AtlasModel& atlas, ByteSink& sink) {
    // One frame a line, in the order of the boxes. The frames hold only
    // their names (digits) and numbers, so they are written here directly:
    // a Json object would look every key up among the keys before it, and
    // a sheet may have 100000 frames. The sheet's name, which may hold
    // anything, goes through nlohmann-json.
    std::string out = "{\n  \"frames\": {";
    out.reserve(out.size() + size_t{200} * atlas.frames.size() + 256);
    int32_t frame = 0;
    for (const AtlasFrame& f : atlas.frames) {
        out += frame == 0 ? "\n    \"" : ",\n    \"";
        out += f.key;
        out += R"(": {"frame":)";
        AppendRect(out, f.x, f.y, f.w, f.h);
        out += f.trimmed ? R"(,"rotated":false,"trimmed":true,"spriteSourceSize":)"
                         : R"(,"rotated":false,"trimmed":false,"spriteSourceSize":)";
        AppendRect(out, f.spriteX, f.spriteY, f.w, f.h);
        out += R"(,"sourceSize":{"w":)";
        AppendNumber(out, f.sourceW);
        out += R"(,"h":)";
        AppendNumber(out, f.sourceH);
        out += "}}";
        ++frame;
    }
    out += frame == 0 ? "},\n" : "\n  },\n";
    Json meta{
        {"app", "Zuvavo Raw"},
        {"version", kVersion},
        {"image", atlas.pages.front().image},
        {"format", "RGBA8888"},
        {"size", Size(atlas.pages.front().width, atlas.pages.front().height)},
        {"scale", "1"},
    };
    // The atlases of the other pages, as PixiJS's loader follows them.
    if (!atlas.related.empty()) meta["related_multi_packs"] = atlas.related;
    out += "  \"meta\": ";
    out += meta.dump(-1, ' ', false, Json::error_handler_t::replace);
    out += "\n}\n";
    return sink.Write(out.data(), out.size()) ? "" : "the file could not be written";
}
