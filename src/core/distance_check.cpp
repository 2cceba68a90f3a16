/*
 * Checks a typed distance and stores it in the run. SpriteDistOk copies the entry into the run's
 * text buffer and has CheckDistance parse that copy; SpriteDistance changes only after the parse
 * succeeds.
 */
#include "core/distance_check.h"

#include <climits>
#include <cstring>

#include "core/distance_parse.h"
#include "core/work_buffer.h"

DistanceMessage CheckDistance(std::string_view text, int32_t& value) {
    if (text.empty()) return DistanceMessage::EmptyEntry;
    const HexValue parsed = ParseHexDistance(text.data(), text.size());
    if (parsed.invalid) return DistanceMessage::NotHex;
    value = parsed.value;
    return DistanceMessage::None;
}

DistanceMessage SpriteDistOk(RunState& run, const std::string& fieldText) {
    // An empty entry is refused before any text is kept.
    if (fieldText.empty()) return DistanceMessage::EmptyEntry;
    // Keeps the cast to int below from overflowing.
    if (fieldText.size() >= static_cast<size_t>(INT_MAX)) return DistanceMessage::NotHex;
    const int length = static_cast<int>(fieldText.size());
    AdjustRam(&run.SpriteDistText, length);
    std::memcpy(run.SpriteDistText, fieldText.data(), fieldText.size());
    run.SpriteDistTextLoc = 0;
    int32_t value = 0;
    const DistanceMessage message = CheckDistance(std::string_view(run.SpriteDistText, fieldText.size()), value);
    // A refused entry leaves its text in SpriteDistText; the next entry that gets as far as
    // AdjustRam resizes that block and overwrites it.
    if (message != DistanceMessage::None) return message;
    run.SpriteDistance = value;
    int32_t size = length;
    ReleaseBuffer(run.SpriteDistText, size, run.SpriteDistTextLoc);
    return DistanceMessage::None;
}
