// The program's own texts as the tests expect them in a transcript.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The first lines of every run.
inline const std::string kBanner = "Zuvavo Raw V:1.5 - by Dorovuzav\n\n";

// The final prompt, and how it stands at the end of a transcript.
inline const std::string kFinalPromptText = "Press enter key to exit...";
inline const std::string kFinal = "\n" + kFinalPromptText + "\n";

// The file name of frame `index` in ./Frames: five digits or more.
std::string FrameName(size_t index);

// The heading of the frame section and one "Writing frame" line per frame,
// "Complete" where written[i] holds, the failure otherwise.
std::string FrameLines(const std::vector<bool>& written);
