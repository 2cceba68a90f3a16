// What the JSON forms of the atlas (hash, array, Aseprite) write alike: a
// frame's fields and the meta object.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/version.h"
#include "output/atlas_text.h"
#include "output/atlas_writer.h"

// Appends a frame's fields, without braces: "frame", "rotated", "trimmed",
// "spriteSourceSize", "sourceSize", and the pivot as PixiJS ("anchor") and
// Phaser ("pivot") read it.
inline void AppendJsonFrame(std::string& out, const AtlasFrame& f) {
    out += R"("frame":)";
    AppendRect(out, f.x, f.y, f.w, f.h);
    out += f.trimmed ? R"(,"rotated":false,"trimmed":true,"spriteSourceSize":)"
                     : R"(,"rotated":false,"trimmed":false,"spriteSourceSize":)";
    AppendRect(out, f.spriteX, f.spriteY, f.w, f.h);
    out += R"(,"sourceSize":{"w":)";
    AppendNumber(out, f.sourceW);
    out += R"(,"h":)";
    AppendNumber(out, f.sourceH);
    std::string pivot = R"({"x":)";
    AppendFraction(pivot, f.pivotX);
    pivot += R"(,"y":)";
    AppendFraction(pivot, f.pivotY);
    pivot += '}';
    out += R"(},"anchor":)";
    out += pivot;
    out += R"(,"pivot":)";
    out += pivot;
}

// The meta object of the first page: the program, the image (relative to
// the atlas's folder), its pixel format, size and scale.
// With the atlases of a packed sheet's other pages, their paths in
// related_multi_packs, as PixiJS's loader follows them.
inline AtlasJson JsonMeta(const AtlasModel& atlas) {
    const AtlasPage& page = atlas.pages.front();
    AtlasJson meta{
        {"app", "Zuvavo Raw"},
        {"version", kVersion},
        {"image", page.image},
        {"format", "RGBA8888"},
        {"size", AtlasJson{{"w", page.width}, {"h", page.height}}},
        {"scale", "1"},
    };
    if (!atlas.related.empty()) meta["related_multi_packs"] = atlas.related;
    return meta;
}

// Appends the frames as entries of a JSON array, each on a line of its own
// that begins with `lineStart` ("\n    "), with "filename" first. With a
// duration (milliseconds, above 0), the form Aseprite exports with the file
// name "{frame}", which Phaser's Aseprite animations ask for: each frame's
// number as its name, and its duration.
inline void AppendJsonFrameEntries(std::string& out, const std::vector<AtlasFrame>& frames, std::string_view lineStart,
                                   int64_t duration = 0) {
    out.reserve(out.size() + size_t{280} * frames.size() + 256);
    for (size_t k = 0; k < frames.size(); ++k) {
        if (k > 0) out += ',';
        out += lineStart;
        out += "{\"filename\":";
        if (duration > 0) {
            out += '"';
            AppendNumber(out, static_cast<int64_t>(k));
            out += '"';
        } else {
            AppendJsonString(out, frames[k].key);
        }
        out += ',';
        AppendJsonFrame(out, frames[k]);
        if (duration > 0) {
            out += R"(,"duration":)";
            AppendNumber(out, duration);
        }
        out += '}';
    }
}

// Appends "{\n  \"frames\": [...],\n": the frames' entries (see
// AppendJsonFrameEntries).
inline void AppendJsonFrameArray(std::string& out, const AtlasModel& atlas, int64_t duration = 0) {
    out += "{\n  \"frames\": [";
    AppendJsonFrameEntries(out, atlas.frames, "\n    ", duration);
    out += atlas.frames.empty() ? "],\n" : "\n  ],\n";
}
