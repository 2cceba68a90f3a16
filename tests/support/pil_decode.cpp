/*
 * Turns the size line and raw pixel bytes that a script prints, read through a pipe, into a
 * DecodedPng.
 */
#include "support/pil_decode.h"

#include <cstdio>

#include "support/run_program.h"

DecodedPng DecodeWithPil(const std::string& path) {
    const std::string command =
        std::string(ZUVAVO_PYTHON) + " " + SourcePath("tests/support/pil_rgba.py") + " '" + path + "' 2>/dev/null";
    DecodedPng out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    // One fgetc takes just the newline; whitespace in the format would also swallow leading pixel
    // bytes such as 0x20.
    if (std::fscanf(pipe, "%u %u", &out.width, &out.height) == 2 && std::fgetc(pipe) == '\n') {
        out.rgba.resize(size_t{4} * out.width * out.height);
        out.rgba.resize(std::fread(out.rgba.data(), 1, out.rgba.size(), pipe));
    }
    pclose(pipe);
    return out;
}
