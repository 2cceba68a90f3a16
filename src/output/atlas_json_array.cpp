// The JSON-array atlas (Phaser's JSON array, melonJS, MonoGame.Extended): the
// JSON hash's entries as a "frames" array, each named by "filename".
// Phaser builds animations from numbered names ({anim}_{i}); the array holds
// no animation list of its own.
//
// A packed sheet of several pages is one atlas a page, as for the hash; the
// first also lists every page with its frames under "textures", the form of
// Phaser's multi-atlas (load.multiatlas), so that the frames of all pages
// are one texture there. Phaser's load.atlas of that file reads the first
// page's entry, the same frames as its "frames".
#include "output/atlas_json_frames.h"
#include "output/atlas_writer.h"

namespace {

void AppendTextures(std::string& out, const std::vector<AtlasModel>& parts) {
    out += "  \"textures\": [";
    for (size_t k = 0; k < parts.size(); ++k) {
        const AtlasModel& part = parts[k];
        const AtlasPage& page = part.pages.front();
        out += k == 0 ? "\n    {\"image\":" : ",\n    {\"image\":";
        AppendJsonString(out, page.image);
        out += R"(,"format":"RGBA8888","size":{"w":)";
        AppendNumber(out, page.width);
        out += R"(,"h":)";
        AppendNumber(out, page.height);
        out += R"(},"scale":1,"frames":[)";
        AppendJsonFrameEntries(out, part.frames, "\n      ");
        out += part.frames.empty() ? "]}" : "\n    ]}";
    }
    out += "\n  ],\n";
}

}  // namespace

std::string WriteJsonArrayAtlas(const AtlasModel& atlas, ByteSink& sink) {
    std::string out;
    AppendJsonFrameArray(out, atlas);
    if (!atlas.pageParts.empty()) AppendTextures(out, atlas.pageParts);
    out += "  \"meta\": ";
    out += JsonMeta(atlas).dump(-1, ' ', false, AtlasJson::error_handler_t::replace);
    out += "\n}\n";
    return sink.Write(out.data(), out.size()) ? "" : "the file could not be written";
}
