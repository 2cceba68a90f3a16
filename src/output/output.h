// Frame output: the sprite report, the frame names and the frame files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run_state.h"

class FrameEncoder;

// Prints the numbered list of the boxes in Coordinate and the count line.
void ReportSprites(RunState& run);

// The packed decimal digits of n (above 99999999 counts as 99999999).
uint32_t HexDec(unsigned int n);

// The hexadecimal digit character of the low 4 bits of n.
char GetASCII(int n);

// "00042.bmp" for frame 42 with extension ".bmp"; from 100000 on the name
// carries every digit.
std::string FrameName(int32_t frame, std::string_view extension);

// "./Frames/00042.bmp": the name of a 24-bit BMP frame in ./Frames.
std::string FrameFileName(int32_t frame);

// Whether name (without folder) is the name FrameName gives some frame with
// this extension, and which.
bool FrameNumberOf(std::string_view name, std::string_view extension, int32_t& frame);

// Makes ./Frames and writes one file per box of Coordinate, each whole or not
// at all, in the format MakeFrameEncoder picks for the run. Sets
// run.FrameFailed when a frame could not be written, and says why on
// run.Messages.
void WriteFrames(RunState& run);

// The same into folder (made if missing; a link to a folder is followed),
// with encoder: the frame loop for any output folder and format.
void WriteFramesTo(RunState& run, const std::string& folder, FrameEncoder& encoder);
