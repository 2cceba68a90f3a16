// The separation-distance dialog, as a prompt at the terminal or lines of a
// script.
#pragma once

#include "core/run_state.h"

// Asks for the distance until a valid hexadecimal entry is made and stores
// it in SpriteDistance. At a terminal there is no way to cancel: end of input
// counts as an empty entry. From a script each line is one press of OK; at
// end of input SpriteDistance keeps the value it had.
void ShowSpriteDistDialog(RunState& run);
