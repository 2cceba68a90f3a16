/*
 * Builds the value four bits at a time; unsigned arithmetic lets older digits drop off the top, so
 * "123456789" gives 0x23456789.
 */
#include "core/distance_parse.h"

HexValue ParseHexDistance(const char* text, size_t n) {
    HexValue result;
    uint32_t value = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<signed char>(text[i]);
        int digit;
        if (c >= 0x30 && c <= 0x39) {
            digit = c - 0x30;
        } else if (c >= 0x61 && c <= 0x66) {
            // 'a' is 0x61, and 0x61 - 0x57 is 10.
            digit = c - 0x57;
        } else if (c >= 0x41 && c <= 0x46) {
            digit = c - 0x37;
        } else {
            result.invalid = true;
            continue;
        }
        value = (value << 4) + static_cast<uint32_t>(digit);
    }
    result.value = static_cast<int32_t>(value);
    return result;
}
