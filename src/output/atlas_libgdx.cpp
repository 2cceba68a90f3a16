// The atlas in libGDX's and Spine's text form (.atlas): per page its image
// (relative to the atlas), size and settings, then one region per frame with
// its bounds in the page and, for a trimmed frame, its offsets in its source
// (from the source's bottom-left corner, as libGDX's y axis rises). A frame
// of an animation is named by the animation, with its place in it as index,
// so that findRegions(name) returns the animation in order. The pivot is a
// value of its own, in whole pixels of the source from its bottom-left.
#include <cmath>

#include "output/atlas_text.h"
#include "output/atlas_writer.h"

namespace {

// A name on a line of its own: the format has no escapes, so a line break
// or a colon, which would start another field, becomes a space.
void AppendName(std::string& out, std::string_view name) {
    for (const char c : name) out += c == '\n' || c == '\r' || c == ':' ? ' ' : c;
}

void AppendPair(std::string& out, std::string_view field, int64_t a, int64_t b) {
    out += field;
    AppendNumber(out, a);
    out += ',';
    AppendNumber(out, b);
    out += '\n';
}

void AppendFour(std::string& out, std::string_view field, int64_t a, int64_t b, int64_t c, int64_t d) {
    out += field;
    for (const int64_t value : {a, b, c, d}) {
        AppendNumber(out, value);
        out += ',';
    }
    out.back() = '\n';
}

}  // namespace

std::string WriteLibgdxAtlas(const AtlasModel& atlas, ByteSink& sink) {
    std::string out;
    out.reserve(size_t{120} * atlas.frames.size() + 256);
    for (size_t p = 0; p < atlas.pages.size(); ++p) {
        const AtlasPage& page = atlas.pages[p];
        out += '\n';
        AppendName(out, page.image);
        out += '\n';
        AppendPair(out, "size: ", page.width, page.height);
        out += "format: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n";
        for (const AtlasFrame& f : atlas.frames) {
            if (static_cast<size_t>(f.page) != p) continue;
            const bool animated = f.animation >= 0 && static_cast<size_t>(f.animation) < atlas.animations.size();
            AppendName(out, animated ? atlas.animations[static_cast<size_t>(f.animation)].name : f.key);
            out += '\n';
            AppendFour(out, "  bounds: ", f.x, f.y, f.w, f.h);
            if (f.trimmed) AppendFour(out, "  offsets: ", f.spriteX, f.sourceH - f.h - f.spriteY, f.sourceW, f.sourceH);
            AppendPair(out, "  pivot: ", std::llround(f.pivotX * static_cast<double>(f.sourceW)),
                       std::llround((1.0 - f.pivotY) * static_cast<double>(f.sourceH)));
            if (animated) {
                out += "  index: ";
                AppendNumber(out, f.index);
                out += '\n';
            }
        }
    }
    return sink.Write(out.data(), out.size()) ? "" : "the file could not be written";
}
