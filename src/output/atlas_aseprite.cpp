// The atlas as Aseprite exports a sheet (array form, frames named by their
// number), which Phaser's Aseprite loader and other Aseprite consumers read:
// each frame with its duration, and the animations as meta.frameTags, each a
// run of frames from..to played forward.
#include <algorithm>

#include "output/atlas_json_frames.h"
#include "output/atlas_writer.h"

std::string WriteAsepriteAtlas(const AtlasModel& atlas, ByteSink& sink) {
    // One speed for the sheet: the first animation's (every one has the
    // run's --fps), 10 frames a second without animations.
    const int32_t fps = atlas.animations.empty() ? 10 : std::max(1, atlas.animations.front().fps);
    std::string out;
    AppendJsonFrameArray(out, atlas, (1000 + fps / 2) / fps);
    AtlasJson meta = JsonMeta(atlas);
    AtlasJson tags = AtlasJson::array();
    for (const AtlasAnimation& animation : atlas.animations) {
        if (animation.frames.empty()) continue;
        const auto [from, to] = std::minmax_element(animation.frames.begin(), animation.frames.end());
        tags.push_back(AtlasJson{{"name", animation.name}, {"from", *from}, {"to", *to}, {"direction", "forward"}});
    }
    meta["frameTags"] = tags;
    meta["layers"] = AtlasJson::array();
    meta["slices"] = AtlasJson::array();
    out += "  \"meta\": ";
    out += meta.dump(-1, ' ', false, AtlasJson::error_handler_t::replace);
    out += "\n}\n";
    return sink.Write(out.data(), out.size()) ? "" : "the file could not be written";
}
