// The edits of a cut file applied to the boxes that the cut found, the same
// for the page and the command line.
#pragma once

#include <cstdio>
#include <span>
#include <vector>

#include "core/cut_file.h"
#include "core/run_state.h"

// Applies the edits in order to the boxes of run.Coordinate, each to the
// list as the edits before it left it:
//  - delete takes its box out;
//  - merge puts the box that spans its boxes where the earliest of them in
//    the list stood, and takes the others out;
//  - add puts its box at the end;
//  - split cuts the pixels inside its box again at the edit's distance, by
//    the run's background rule, and puts the boxes found there, in their
//    reading order, where it stood (a box with no sprite pixel inside stays
//    as it was).
// An edit applies only when every box it names is in the list (an added box
// when it lies inside the sheet); the others are left out. The stages of a
// split print their lines to quiet. Returns the indices of the edits left
// out, in order.
std::vector<size_t> ApplyCutEdits(RunState& run, std::span<const CutEdit> edits, FILE* quiet);
