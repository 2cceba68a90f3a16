#include "output/atlas_writer.h"

#include <cstdio>

#include "output/output.h"
#include "output/output_file.h"
#include "list_layout.h"
#include "work_buffer.h"

namespace {

// The length of the UTF-8 sequence at text[at], or 0 when the bytes there
// are not one (overlong forms, surrogates and values past U+10FFFF are not).
size_t Utf8Length(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length;
    uint32_t value;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return length;
}

void AppendNumber(std::string& out, int64_t value) { out += std::to_string(value); }

// {"x": 1, "y": 2, "w": 3, "h": 4}, or {"w": 3, "h": 4} without a position.
void AppendRect(std::string& out, const int64_t* x, const int64_t* y, int64_t w, int64_t h) {
    out += '{';
    if (x != nullptr) {
        out += "\"x\": ";
        AppendNumber(out, *x);
        out += ", \"y\": ";
        AppendNumber(out, *y);
        out += ", ";
    }
    out += "\"w\": ";
    AppendNumber(out, w);
    out += ", \"h\": ";
    AppendNumber(out, h);
    out += '}';
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        const size_t length = Utf8Length(text, at);
        if (length == 0) {
            out += "\\ufffd";
            ++at;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    out += '"';
}

std::string AtlasText(const RunState& run, const std::string& image, const FrameRegion& region) {
    const LargestBox largest = FindLargestBox(run);
    std::string out = "{\n  \"frames\": {";
    int32_t frame = 0;
    for (int32_t at = 0; run.CoordinateSize - at >= kBoxRecordBytes; at += kBoxRecordBytes, ++frame) {
        const char* record = run.Coordinate + at;
        const int64_t x = GetWord(record + kXStartAt), y = GetWord(record + kYStartAt);
        const int64_t w = int64_t{GetWord(record + kXEndAt)} - x + 1, h = int64_t{GetWord(record + kYEndAt)} - y + 1;
        const FramePlacement place = PlaceBox(region, w, h, largest);
        const std::string name = FrameFileName(frame);
        out += frame == 0 ? "\n    " : ",\n    ";
        AppendJsonString(out, std::string_view(name).substr(name.rfind('/') + 1));
        out += ": {\"frame\": ";
        AppendRect(out, &x, &y, w, h);
        out += ", \"rotated\": false, \"trimmed\": ";
        out += place.width != w || place.height != h ? "true" : "false";
        out += ", \"spriteSourceSize\": ";
        AppendRect(out, &place.x, &place.y, w, h);
        out += ", \"sourceSize\": ";
        AppendRect(out, nullptr, nullptr, place.width, place.height);
        out += '}';
    }
    out += frame == 0 ? "},\n" : "\n  },\n";
    out += "  \"meta\": {\n    \"app\": \"Zuvavo Raw\",\n    \"version\": \"1.5\",\n    \"image\": ";
    AppendJsonString(out, image);
    out += ",\n    \"format\": \"RGBA8888\",\n    \"size\": ";
    AppendRect(out, nullptr, nullptr, run.SheetWidth(), run.SheetHeight());
    out += ",\n    \"scale\": \"1\"\n  }\n}\n";
    return out;
}

bool WriteAtlas(RunState& run, const std::string& path, const std::string& image, const FrameRegion& region) {
    return WriteOutputFile(run, "atlas", path, [&](const PutBytes& put) -> std::string {
        const std::string text = AtlasText(run, image, region);
        return put(text.data(), text.size()) ? "" : "the file could not be written";
    });
}
