// The JSON-hash atlas, the form web and game frameworks load (PixiJS, Phaser):
// one entry per frame, keyed by its name, with its rectangle in the image,
// where the sprite sits in its frame, and its pivot; and the animations as
// lists of keys. The JSON array and the Aseprite forms
// (atlas_json_array.cpp) write the same entries as an array.
#include "output/atlas_json_frames.h"
#include "output/atlas_writer.h"

std::string WriteJsonHashAtlas(const AtlasModel& atlas, ByteSink& sink) {
    std::string out = "{\n  \"frames\": {";
    out.reserve(out.size() + size_t{260} * atlas.frames.size() + 256);
    for (size_t k = 0; k < atlas.frames.size(); ++k) {
        out += k == 0 ? "\n    " : ",\n    ";
        AppendJsonString(out, atlas.frames[k].key);
        out += ": {";
        AppendJsonFrame(out, atlas.frames[k]);
        out += '}';
    }
    out += atlas.frames.empty() ? "},\n" : "\n  },\n";
    if (!atlas.animations.empty()) {
        // PixiJS's animations: each a list of keys in playing order.
        out += "  \"animations\": {";
        for (size_t a = 0; a < atlas.animations.size(); ++a) {
            out += a == 0 ? "\n    " : ",\n    ";
            AppendJsonString(out, atlas.animations[a].name);
            out += ": [";
            for (size_t i = 0; i < atlas.animations[a].frames.size(); ++i) {
                if (i > 0) out += ',';
                AppendJsonString(out, atlas.frames[static_cast<size_t>(atlas.animations[a].frames[i])].key);
            }
            out += ']';
        }
        out += "\n  },\n";
    }
    out += "  \"meta\": ";
    out += JsonMeta(atlas).dump(-1, ' ', false, AtlasJson::error_handler_t::replace);
    out += "\n}\n";
    return sink.Write(out.data(), out.size()) ? "" : "the file could not be written";
}
