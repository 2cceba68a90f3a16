// Reads the program's output files with Python 3: its json module and PIL,
// readers independent of the program's own writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Runs the Python script with the arguments and returns what it printed.
// Throws when the script fails.
std::string RunPython(const std::string& script, const std::vector<std::string>& args);

// A picture as PIL reads it, every pixel as 0xRRGGBBAA, top row first.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
Picture ReadPicture(const std::string& path);
