// The pixel font of the frame numbers in the preview: the ten digits, 3
// pixels wide and 5 high, '#' for a set pixel.
#pragma once

namespace digit_font {

constexpr int kWidth = 3;
constexpr int kHeight = 5;
constexpr int kAdvance = kWidth + 1;  // one blank column between digits

constexpr const char* kGlyphs[10][kHeight] = {
    {"###", "#.#", "#.#", "#.#", "###"},  // 0
    {".#.", "##.", ".#.", ".#.", "###"},  // 1
    {"###", "..#", "###", "#..", "###"},  // 2
    {"###", "..#", ".##", "..#", "###"},  // 3
    {"#.#", "#.#", "###", "..#", "..#"},  // 4
    {"###", "#..", "###", "..#", "###"},  // 5
    {"###", "#..", "###", "#.#", "###"},  // 6
    {"###", "..#", ".#.", ".#.", ".#."},  // 7
    {"###", "#.#", "###", "#.#", "###"},  // 8
    {"###", "#.#", "###", "..#", "###"},  // 9
};

}  // namespace digit_font
