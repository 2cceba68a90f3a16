// The names of the frames: what a frame's place in the sheet is (its number,
// its band and place in the band, its animation), and the names a template
// such as "{sheet}_{anim}_{i}" gives them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_state.h"

// Where a frame stands.
struct FrameLabel {
    int32_t n = 0;     // its number in the sheet's order
    int32_t row = 0;   // its band of the reading order (a grid's row)
    int32_t col = 0;   // its place in the band, 0 first
    int32_t anim = 0;  // its animation: with animations by rows, its band
    int32_t i = 0;     // its place in its animation
};

// The label of every box of Coordinate, frame 0 first. With byRows each band
// is an animation; otherwise every frame is of animation 0 and i is n.
std::vector<FrameLabel> LabelFrames(const RunState& run, bool byRows);

// The name of animation k: names[k], or "row" and k where names has none.
std::string AnimationName(const std::vector<std::string>& names, int32_t k);

// "" or why text is no frame name template: a field other than {sheet}, {n},
// {anim}, {i}, {row} and {col}, a brace left open, or no text at all.
std::string FrameTemplateError(std::string_view text);

// Whether the template uses the field ("anim" for {anim}).
bool TemplateUses(std::string_view text, std::string_view field);

// The template filled in: {n} as five digits (more from 100000), the other
// numbers in decimal.
std::string ExpandFrameName(std::string_view text, std::string_view sheet, const FrameLabel& label,
                            std::string_view anim);
