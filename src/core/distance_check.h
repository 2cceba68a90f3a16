// What the OK action of the distance dialog does with the field's text.
#pragma once

#include <string>

#include "core/run_state.h"

// The message an entry calls for.
enum class DistanceMessage {
    None,        // taken
    EmptyEntry,  // "Please type in a sprite seperation distance"
    NotHex,      // "The value you typed is not a hexadecimal value ..."
};

// Takes the entry when it is a valid hexadecimal distance: SpriteDistance is
// set, SpriteDistText released, and the result is None. Otherwise the result
// names the message the dialog shows, and SpriteDistance keeps its value.
DistanceMessage SpriteDistOk(RunState& run, const std::string& fieldText);
