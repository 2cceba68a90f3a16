#include "core/distance_check.h"

#include <climits>
#include <cstring>

#include "core/distance_parse.h"
#include "core/work_buffer.h"

DistanceMessage SpriteDistOk(RunState& run, const std::string& fieldText) {
    if (fieldText.empty()) return DistanceMessage::EmptyEntry;
    if (fieldText.size() >= static_cast<size_t>(INT_MAX)) return DistanceMessage::NotHex;
    const int length = static_cast<int>(fieldText.size());
    AdjustRam(&run.SpriteDistText, length);
    std::memcpy(run.SpriteDistText, fieldText.data(), fieldText.size());
    run.SpriteDistTextLoc = 0;
    const HexValue parsed = ParseHexDistance(run.SpriteDistText, fieldText.size());
    if (parsed.invalid) return DistanceMessage::NotHex;
    run.SpriteDistance = parsed.value;
    int32_t size = length;
    ReleaseBuffer(run.SpriteDistText, size, run.SpriteDistTextLoc);
    return DistanceMessage::None;
}
