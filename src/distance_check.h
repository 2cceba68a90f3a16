// What the OK action of the distance dialog does with the field's text.
#pragma once

#include <string>

#include "run_state.h"

// Takes the entry when it is a valid hexadecimal distance: SpriteDistance is
// set, SpriteDistText released, and the result is nullptr. Otherwise the
// result is the message the dialog shows (dialog64::kEmptyEntry or
// dialog64::kNotHex) and SpriteDistance keeps its value.
const char* SpriteDistOk(RunState& run, const std::string& fieldText);
