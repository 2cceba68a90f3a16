/*
 * Turns frame numbers into file names and reads them back. FrameName packs the number's decimal
 * digits four bits apiece with HexDec and prints them through GetASCII. FrameNumberOf parses a
 * name and then builds it again to compare.
 */
#include <climits>

#include "output/output.h"

uint32_t HexDec(unsigned int n) {
    // Powers of ten from the ten-millions down; the 0 ends the walk.
    static const unsigned int kPowers[] = {10000000, 1000000, 100000, 10000, 1000, 100, 10, 1, 0};
    // The cap keeps every digit at 9 or below and the result within eight digits of four bits: 42
    // becomes 0x42.
    if (n > 99999999u) n = 99999999u;
    uint32_t result = 0;
    for (const unsigned int* power = kPowers; *power != 0; ++power) {
        result <<= 4;
        uint32_t digit = 0;
        while (n >= *power) {
            n -= *power;
            ++digit;
        }
        result += digit;
    }
    return result;
}

char GetASCII(int n) {
    int digit = n & 0xF;
    // Seven characters lie between '9' and 'A', so 10 becomes 'A'.
    if (digit > 9) digit += 7;
    return static_cast<char>(digit + '0');
}

std::string FrameName(int32_t frame, std::string_view extension) {
    // Five digits keep the names of frames 0 to 99999 in step with each
    // other; beyond that the name grows so that no frame replaces another.
    if (frame < 0 || frame > 99999) return std::to_string(frame) + std::string(extension);
    std::string name = "?????";
    const uint32_t packed = HexDec(static_cast<unsigned int>(frame));
    // Starts at the highest of five digits; GetASCII masks off whatever is above it.
    int shift = 16;
    for (char& digit : name) {
        digit = GetASCII(static_cast<int>(packed >> shift));
        shift -= 4;
    }
    return name + std::string(extension);
}

std::string FrameFileName(int32_t frame, std::string_view extension) {
    return "./Frames/" + FrameName(frame, extension);
}

bool FrameNumberOf(std::string_view name, std::string_view extension, int32_t& frame) {
    if (name.size() <= extension.size() || name.substr(name.size() - extension.size()) != extension) return false;
    const std::string_view digits = name.substr(0, name.size() - extension.size());
    // Ten digits are enough for INT32_MAX and cannot overflow the 64-bit sum.
    if (digits.size() > 10) return false;
    int64_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    if (number > INT32_MAX) return false;
    frame = static_cast<int32_t>(number);
    // Refuses other spellings: "42.bmp" parses as 42, whose name is "00042.bmp". By then frame has
    // been set, even if the result is false.
    return FrameName(frame, extension) == name;
}
