// The JSON-array atlas (Phaser's JSON array, melonJS, MonoGame.Extended): the
// JSON hash's entries as a "frames" array, each named by "filename".
// Phaser builds animations from numbered names ({anim}_{i}); the array holds
// no animation list of its own.
#include "output/atlas_json_frames.h"
#include "output/atlas_writer.h"

std::string WriteJsonArrayAtlas(const AtlasModel& atlas, ByteSink& sink) {
    std::string out;
    AppendJsonFrameArray(out, atlas);
    out += "  \"meta\": ";
    out += JsonMeta(atlas).dump(-1, ' ', false, AtlasJson::error_handler_t::replace);
    out += "\n}\n";
    return sink.Write(out.data(), out.size()) ? "" : "the file could not be written";
}
