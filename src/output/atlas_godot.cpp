// The atlas as a Godot SpriteFrames resource in Godot's text form (.tres):
// the image as an external resource, each frame an AtlasTexture of it with
// its region (and, for a trimmed frame, the margin that restores its
// source), and the animations. Godot 4 writes format 3; Godot 3 (godot3)
// format 2, whose references are spelt otherwise. SpriteFrames holds no
// pivot: AnimatedSprite2D's offset sets it. Without animations every frame
// is in the one animation "default".
#include <string>

#include "output/atlas_text.h"
#include "output/atlas_writer.h"

namespace {

// A Godot string: quotes, with a backslash before quotes and backslashes and
// a control character as an escape.
void AppendGodotString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c; break;
        }
    }
    out += '"';
}

// "Rect2(x, y, w, h)", or with the spaces of Godot 3 "Rect2( x, y, w, h )".
void AppendRect2(std::string& out, bool godot3, int64_t x, int64_t y, int64_t w, int64_t h) {
    out += godot3 ? "Rect2( " : "Rect2(";
    AppendNumber(out, x);
    out += ", ";
    AppendNumber(out, y);
    out += ", ";
    AppendNumber(out, w);
    out += ", ";
    AppendNumber(out, h);
    out += godot3 ? " )" : ")";
}

// The animations to write: the model's, or one of every frame.
std::vector<AtlasAnimation> GodotAnimations(const AtlasModel& atlas) {
    if (!atlas.animations.empty()) return atlas.animations;
    AtlasAnimation all{"default", {}, 10};
    for (size_t k = 0; k < atlas.frames.size(); ++k) all.frames.push_back(static_cast<int32_t>(k));
    return {all};
}

std::string WriteGodot(const AtlasModel& atlas, ByteSink& sink, bool godot3) {
    const size_t steps = 1 + atlas.pages.size() + atlas.frames.size();
    std::string out = "[gd_resource type=\"SpriteFrames\" load_steps=";
    AppendNumber(out, static_cast<int64_t>(steps));
    out += godot3 ? " format=2]\n" : " format=3]\n";
    out.reserve(out.size() + size_t{160} * atlas.frames.size() + 256);
    // Ids: page p is external resource p + 1; frame k is sub-resource k + 1
    // (Godot 3 numbers them; Godot 4 names them).
    for (size_t p = 0; p < atlas.pages.size(); ++p) {
        if (godot3) {
            out += "\n[ext_resource path=";
            AppendGodotString(out, atlas.pages[p].image);
            out += " type=\"Texture\" id=";
            AppendNumber(out, static_cast<int64_t>(p + 1));
            out += "]\n";
        } else {
            out += "\n[ext_resource type=\"Texture2D\" path=";
            AppendGodotString(out, atlas.pages[p].image);
            out += " id=\"";
            AppendNumber(out, static_cast<int64_t>(p + 1));
            out += "\"]\n";
        }
    }
    auto subId = [godot3](std::string& to, size_t k) {
        if (godot3) {
            AppendNumber(to, static_cast<int64_t>(k + 1));
        } else {
            to += "\"AtlasTexture_";
            AppendNumber(to, static_cast<int64_t>(k + 1));
            to += '"';
        }
    };
    for (size_t k = 0; k < atlas.frames.size(); ++k) {
        const AtlasFrame& f = atlas.frames[k];
        out += "\n[sub_resource type=\"AtlasTexture\" id=";
        subId(out, k);
        out += godot3 ? "]\natlas = ExtResource( " : "]\natlas = ExtResource(\"";
        AppendNumber(out, int64_t{f.page} + 1);
        out += godot3 ? " )\nregion = " : "\")\nregion = ";
        AppendRect2(out, godot3, f.x, f.y, f.w, f.h);
        out += '\n';
        if (f.trimmed) {
            out += "margin = ";
            AppendRect2(out, godot3, f.spriteX, f.spriteY, f.sourceW - f.w, f.sourceH - f.h);
            out += '\n';
        }
    }
    out += "\n[resource]\nanimations = [";
    const std::vector<AtlasAnimation> animations = GodotAnimations(atlas);
    for (size_t a = 0; a < animations.size(); ++a) {
        const AtlasAnimation& animation = animations[a];
        out += a == 0 ? (godot3 ? " {\n\"frames\": [ " : "{\n\"frames\": [")
                      : (godot3 ? ", {\n\"frames\": [ " : ", {\n\"frames\": [");
        for (size_t i = 0; i < animation.frames.size(); ++i) {
            const auto k = static_cast<size_t>(animation.frames[i]);
            if (godot3) {
                out += i == 0 ? "SubResource( " : ", SubResource( ";
                subId(out, k);
                out += " )";
            } else {
                out += i == 0 ? "{\n\"duration\": 1.0,\n\"texture\": SubResource("
                              : ", {\n\"duration\": 1.0,\n\"texture\": SubResource(";
                subId(out, k);
                out += ")\n}";
            }
        }
        out += godot3 && !animation.frames.empty() ? " ],\n\"loop\": true,\n\"name\": "
                                                   : "],\n\"loop\": true,\n\"name\": ";
        if (!godot3) out += '&';
        AppendGodotString(out, animation.name);
        out += ",\n\"speed\": ";
        AppendNumber(out, animation.fps);
        out += ".0\n}";
    }
    out += godot3 ? " ]\n" : "]\n";
    return sink.Write(out.data(), out.size()) ? "" : "the file could not be written";
}

}  // namespace

std::string WriteGodotAtlas(const AtlasModel& atlas, ByteSink& sink) { return WriteGodot(atlas, sink, false); }

std::string WriteGodot3Atlas(const AtlasModel& atlas, ByteSink& sink) { return WriteGodot(atlas, sink, true); }
