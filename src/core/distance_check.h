// The check of a separation-distance entry: the OK of the distance dialog and
// the value of -d.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/run_state.h"

// The message an entry calls for.
enum class DistanceMessage {
    None,        // taken
    EmptyEntry,  // "Please type in a sprite seperation distance"
    NotHex,      // "The value you typed is not a hexadecimal value ..."
};

// Checks an entry as the dialog and -d take it: empty calls for EmptyEntry, a
// character that is no hexadecimal digit for NotHex (value then keeps what it
// held); otherwise value is the distance (see ParseHexDistance) and the
// result is None.
DistanceMessage CheckDistance(std::string_view text, int32_t& value);

// Takes the entry when it is a valid hexadecimal distance: SpriteDistance is
// set, SpriteDistText released, and the result is None. Otherwise the result
// names the message the dialog shows, and SpriteDistance keeps its value.
DistanceMessage SpriteDistOk(RunState& run, const std::string& fieldText);
