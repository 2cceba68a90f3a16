// The hexadecimal parse of the separation distance.
#pragma once

#include <cstddef>
#include <cstdint>

struct HexValue {
    int32_t value = 0;     // the 32-bit pattern of the digits; more than eight keep the last eight
    bool invalid = false;  // some character was not a hexadecimal digit
};

// Parses n characters: 0-9, a-f and A-F are digits; anything else sets the
// invalid flag and is passed over.
HexValue ParseHexDistance(const char* text, size_t n);
