/*
 * Builds the expected frame section; FrameLines takes its numbers from FrameName, so both count
 * from 0 alike.
 */
#include "support/transcript.h"

#include <cstdio>

std::string FrameName(size_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "%05zu.bmp", index);
    return name;
}

std::string FrameLines(const std::vector<bool>& written) {
    std::string text = " -> Creating bitmap frames in the \"Frames\" folder:\n";
    for (size_t i = 0; i < written.size(); ++i) {
        const std::string name = FrameName(i);
        // Cuts the four characters of ".bmp": "00012.bmp" becomes "00012".
        text += "    Writing frame " + name.substr(0, name.size() - 4) + "...   ";
        text += written[i] ? "Complete\n" : "Failed (Could not write the file)\n";
    }
    return text;
}
