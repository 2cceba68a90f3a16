#include "output/output.h"

uint32_t HexDec(unsigned int n) {
    // Powers of ten from the ten-millions down; the 0 ends the walk.
    static const unsigned int kPowers[] = {10000000, 1000000, 100000, 10000, 1000, 100, 10, 1, 0};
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
    if (digit > 9) digit += 7;
    return static_cast<char>(digit + '0');
}

std::string FrameFileName(int32_t frame) {
    // Five digits keep the names of frames 0 to 99999 in step with each
    // other; beyond that the name grows so that no frame replaces another.
    if (frame < 0 || frame > 99999) return "./Frames/" + std::to_string(frame) + ".bmp";
    std::string name = "./Frames/?????.bmp";
    const uint32_t packed = HexDec(static_cast<unsigned int>(frame));
    for (int position = 9, shift = 16; position <= 13; ++position, shift -= 4) {
        name[static_cast<size_t>(position)] = GetASCII(static_cast<int>(packed >> shift));
    }
    return name;
}

std::string FrameFileName(const std::string& folder, int32_t frame) {
    std::string name = FrameFileName(frame);
    return folder == "./Frames" ? name : folder + "/" + name.substr(sizeof "./Frames/" - 1);
}
