// Frame output: the sprite report, the frame names and the frame files.
#pragma once

#include <cstdint>
#include <string>

#include "output/frame_region.h"
#include "run_state.h"

// Prints the numbered list of the boxes in Coordinate and the count line.
void ReportSprites(RunState& run);

// The packed decimal digits of n (above 99999999 counts as 99999999).
uint32_t HexDec(unsigned int n);

// The hexadecimal digit character of the low 4 bits of n.
char GetASCII(int n);

// "./Frames/00042.bmp"; from 100000 on the name carries every digit.
std::string FrameFileName(int32_t frame);

// The same name in another folder: "out/00042.bmp".
std::string FrameFileName(const std::string& folder, int32_t frame);

// Where the frame files go and which part of each frame the box fills.
struct FrameOutput {
    std::string folder = "./Frames";
    FrameRegion region;
};

// The folder as the transcript names it: "Frames" for "./Frames".
std::string FolderLabel(const std::string& folder);

// Makes the folder and writes one 24-bit BMP per box of Coordinate. Sets
// run.FrameFailed when a frame could not be written.
void WriteFrames(RunState& run, const FrameOutput& output = {});
