/*
 * Checks the field's text by length, copies it into SpriteDistText and parses it there; the result
 * is a message to show, or nullptr once the distance is stored.
 */
#include "distance_check.h"

#include <climits>
#include <cstring>

#include "distance_parse.h"
#include "res/dialog64.h"
#include "work_buffer.h"

const char* SpriteDistOk(RunState& run, const std::string& fieldText) {
    if (fieldText.empty()) return dialog64::kEmptyEntry;
    // The length is cast to int below, so it must stay under INT_MAX.
    if (fieldText.size() >= static_cast<size_t>(INT_MAX)) return dialog64::kNotHex;
    const int length = static_cast<int>(fieldText.size());
    AdjustRam(&run.SpriteDistText, length);
    std::memcpy(run.SpriteDistText, fieldText.data(), fieldText.size());
    run.SpriteDistTextLoc = 0;
    const HexValue parsed = ParseHexDistance(run.SpriteDistText, fieldText.size());
    if (parsed.invalid) return dialog64::kNotHex;
    run.SpriteDistance = parsed.value;
    int32_t size = length;
    ReleaseBuffer(run.SpriteDistText, size, run.SpriteDistTextLoc);
    return nullptr;
}
