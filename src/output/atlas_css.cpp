// The atlas as a CSS style sheet: one class per frame, named by its key,
// that shows the frame's rectangle of the image as an element's background
// at the frame's size.
#include "output/atlas_text.h"
#include "output/atlas_writer.h"

namespace {

// The key as a class selector's identifier, escaped as CSS.escape does, so
// that any key selects exactly the class of that name.
void AppendIdentifier(std::string& out, std::string_view key) {
    static const char kHex[] = "0123456789abcdef";
    for (size_t k = 0; k < key.size(); ++k) {
        const auto c = static_cast<unsigned char>(key[k]);
        const bool digit = c >= '0' && c <= '9';
        if (c == 0) {
            out += "\\fffd ";
        } else if (c < 0x20 || c == 0x7F || (digit && (k == 0 || (k == 1 && key[0] == '-')))) {
            out += '\\';
            if (c >= 0x10) out += kHex[c >> 4];
            out += kHex[c & 15];
            out += ' ';
        } else if (k == 0 && c == '-' && key.size() == 1) {
            out += "\\-";
        } else if (c >= 0x80 || digit || c == '-' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            out += static_cast<char>(c);
        } else {
            out += '\\';
            out += static_cast<char>(c);
        }
    }
}

// A CSS string: quotes, with a backslash before quotes and backslashes, and
// a line break escaped.
void AppendCssString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\a ";
        } else {
            out += c;
        }
    }
    out += '"';
}

void AppendPixels(std::string& out, int64_t value) {
    AppendNumber(out, value);
    if (value != 0) out += "px";
}

}  // namespace

std::string WriteCssAtlas(const AtlasModel& atlas, ByteSink& sink) {
    std::string out = "/* Zuvavo Raw: one class per frame */\n";
    out.reserve(out.size() + size_t{160} * atlas.frames.size());
    for (const AtlasFrame& f : atlas.frames) {
        out += '.';
        AppendIdentifier(out, f.key);
        out += " { background: url(";
        AppendCssString(out, atlas.pages[static_cast<size_t>(f.page)].image);
        out += ") no-repeat ";
        AppendPixels(out, -f.x);
        out += ' ';
        AppendPixels(out, -f.y);
        out += "; width: ";
        AppendPixels(out, f.w);
        out += "; height: ";
        AppendPixels(out, f.h);
        out += "; }\n";
    }
    return sink.Write(out.data(), out.size()) ? "" : "the file could not be written";
}
