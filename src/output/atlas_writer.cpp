#include "output/atlas_writer.h"

#include <nlohmann/json.hpp>

#include "list_layout.h"
#include "output/output.h"
#include "output/output_file.h"
#include "work_buffer.h"

namespace {

// Keys stay in the order they were set, as frameworks' own exporters write them.
using Json = nlohmann::ordered_json;

Json Rect(int64_t x, int64_t y, int64_t w, int64_t h) { return Json{{"x", x}, {"y", y}, {"w", w}, {"h", h}}; }

Json Size(int64_t w, int64_t h) { return Json{{"w", w}, {"h", h}}; }

}  // namespace

std::string AtlasText(const RunState& run, const std::string& image, const FrameRegion& region) {
    const LargestBox largest = FindLargestBox(run);
    Json frames = Json::object();
    int32_t frame = 0;
    for (int32_t at = 0; run.CoordinateSize - at >= kBoxRecordBytes; at += kBoxRecordBytes, ++frame) {
        const char* record = run.Coordinate + at;
        const int64_t x = GetWord(record + kXStartAt), y = GetWord(record + kYStartAt);
        const int64_t w = int64_t{GetWord(record + kXEndAt)} - x + 1, h = int64_t{GetWord(record + kYEndAt)} - y + 1;
        const FramePlacement place = PlaceBox(region, w, h, largest);
        const std::string path = FrameFileName(frame);
        frames[path.substr(path.rfind('/') + 1)] = Json{
            {"frame", Rect(x, y, w, h)},
            {"rotated", false},
            {"trimmed", place.width != w || place.height != h},
            {"spriteSourceSize", Rect(place.x, place.y, w, h)},
            {"sourceSize", Size(place.width, place.height)},
        };
    }
    const Json atlas{
        {"frames", frames},
        {"meta",
         {
             {"app", "Zuvavo Raw"},
             {"version", "1.5"},
             {"image", image},
             {"format", "RGBA8888"},
             {"size", Size(run.SheetWidth(), run.SheetHeight())},
             {"scale", "1"},
         }},
    };
    return atlas.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool WriteAtlas(RunState& run, const std::string& path, const std::string& image, const FrameRegion& region) {
    return WriteOutputFile(run, "atlas", path, [&](const PutBytes& put) -> std::string {
        const std::string text = AtlasText(run, image, region);
        return put(text.data(), text.size()) ? "" : "the file could not be written";
    });
}
