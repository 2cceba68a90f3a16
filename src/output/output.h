// Frame output: the sprite report, the frame names and the frame files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run_state.h"

// Prints the numbered list of the boxes in Coordinate and the count line.
void ReportSprites(RunState& run);

// The packed decimal digits of n (above 99999999 counts as 99999999).
uint32_t HexDec(unsigned int n);

// The hexadecimal digit character of the low 4 bits of n.
char GetASCII(int n);

// "./Frames/00042.bmp"; from 100000 on the name carries every digit.
std::string FrameFileName(int32_t frame);

// Whether name (without folder) is the name FrameFileName gives some frame,
// and which.
bool FrameNumberOf(std::string_view name, int32_t& frame);
bool IsFrameName(std::string_view name);

// Makes ./Frames and writes one 24-bit BMP per box of Coordinate, each whole
// or not at all. Sets run.FrameFailed when a frame could not be written, and
// says why on run.Messages.
void WriteFrames(RunState& run);
