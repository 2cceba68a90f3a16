// Frame output: the sprite report, the frame names and the frame files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/grid_layout.h"
#include "core/run_state.h"
#include "output/frame_region.h"

// Prints the numbered list of the boxes in Coordinate and the count line.
void ReportSprites(const RunState& run);

// After the count line, when --min-size dropped boxes: how many were
// dropped, as " -> 3 boxes narrower and shorter than 4 pixels were dropped".
void ReportDroppedBoxes(const RunState& run, int32_t dropped, int32_t minSize);

// The report of a grid cut: the numbered list as ReportSprites prints it,
// the count line of the cells, how many empty cells were skipped (or kept)
// and how many the sheet's edges cut off.
void ReportGridCells(const RunState& run, const GridLayout& grid, const GridCount& cells);

// The packed decimal digits of n (above 99999999 counts as 99999999).
uint32_t HexDec(unsigned int n);

// The hexadecimal digit character of the low 4 bits of n.
char GetASCII(int n);

// "00042.bmp" for frame 42 with extension ".bmp"; from 100000 on the name
// carries every digit.
std::string FrameName(int32_t frame, std::string_view extension);

// "./Frames/00042.bmp" for frame 42 with extension ".bmp": the name of a
// frame file in the default folder.
std::string FrameFileName(int32_t frame, std::string_view extension);

// Whether name (without folder) is the name FrameName gives some frame with
// this extension, and which.
bool FrameNumberOf(std::string_view name, std::string_view extension, int32_t& frame);

// Where the frame files go and which part of each frame the box fills.
struct FrameOutput {
    std::string folder = "./Frames";
    FrameRegion region;
    // After a complete run, the frames of an earlier run numbered above the
    // last one written are removed (--clean), not only told of.
    bool clean = false;
    // Empty, or the name of each frame's file, frame 0 first, in place of
    // its number (00000.bmp); frames of an earlier run are then neither
    // told of nor removed.
    std::vector<std::string> names;
};

// The folder as the transcript names it: "Frames" for "./Frames".
std::string FolderLabel(const std::string& folder);

// Makes the folder (and those above it) and writes one file per box of
// Coordinate, each whole or not at all, in the format MakeFrameEncoder picks
// for the run. With run.Owners (recorded by the detection stages) each frame
// holds its own sprite alone: the pixels of the runs of other boxes become
// the background colour, or transparent where the sheet has alpha. Sets
// run.FrameFailed when a frame could not be written; on run.Errors, when
// set, says why for each, how many failed, and which frames of an earlier
// run the folder still holds. With output.clean, once every frame has been
// written, those are removed instead: the regular files whose names have
// this run's frame form and numbers above its last frame, nothing else; the
// transcript says how many went, and a frame that could not be removed sets
// run.FrameFailed too.
void WriteFrames(RunState& run, const FrameOutput& output = {});
