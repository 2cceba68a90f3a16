/*
 * Tests a name's UTF-8 form by decoding it sequence by sequence, and makes a copy fit to show by
 * replacing control characters. An empty name passes the test.
 */
#include "core/printable_name.h"

#include <cstdint>

bool IsUtf8(std::string_view name) {
    for (size_t i = 0; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        size_t length = 1;
        uint32_t low = 0;  // the smallest code point of the form
        uint32_t point = lead;
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, low = 0x10000, point = lead & 0x07u;
        } else if (lead >= 0xE0) {
            length = 3, low = 0x800, point = lead & 0x0Fu;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, low = 0x80, point = lead & 0x1Fu;
        } else if (lead >= 0x80) {
            return false;  // a continuation byte, an overlong lead or past U+10FFFF
        }
        if (length > name.size() - i) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(name[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3Fu);
        }
        // Overlong forms and surrogates end here: E0 80 80 decodes to 0, below 0x800, and ED A0 80
        // to 0xD800.
        if (point < low || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::string PrintableName(std::string_view name) {
    std::string shown(name);
    // The cast keeps bytes from 0x80 on from comparing as negative, so multi-byte characters stay
    // whole.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return shown;
}
