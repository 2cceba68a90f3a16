// The atlas formats, one line each. The first is the default: the format of
// an atlas whose file extension no format claims.
#include "output/atlas_writer.h"

namespace {

constexpr AtlasWriter kAtlasWriters[] = {
    {"json-hash", ".json", "JSON hash (PixiJS, Phaser): one entry per frame by key", WriteJsonHashAtlas, true},
    {"json-array", "", "JSON array (Phaser, melonJS): the entries in an array", WriteJsonArrayAtlas, true},
    {"aseprite", "", "Aseprite's JSON: the array with durations and frameTags", WriteAsepriteAtlas, true},
    {"godot", ".tres", "Godot 4 SpriteFrames of AtlasTextures, with animations", WriteGodotAtlas},
    {"godot3", "", "the same resource in Godot 3's form", WriteGodot3Atlas},
    {"libgdx", ".atlas", "libGDX and Spine texture atlas: bounds, offsets, index", WriteLibgdxAtlas},
    {"css", ".css", "CSS: one class per frame, the frame as its background", WriteCssAtlas},
};

}  // namespace

std::span<const AtlasWriter> AtlasWriters() { return kAtlasWriters; }
