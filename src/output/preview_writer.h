// A picture of what was found: the sheet with every box outlined and its
// frame number drawn beside it where it fits, written as a PNG or a 24-bit
// BMP.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_state.h"
#include "system/file_access.h"

// Where the frame number of a box is drawn: its block, the digits with a
// one-pixel halo around them, in the preview's pixels, and their size.
struct PreviewLabel {
    int32_t frame = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;  // the block
    bool large = false;                                // the 5 x 7 font, else 3 x 5
    int32_t scale = 1;                                 // each font pixel as scale x scale
};

// What is drawn over the sheet besides the outlines: the labels that fit,
// the boxes left without one, and the legend that lists those, on a strip
// below the sheet.
struct PreviewLayout {
    std::vector<PreviewLabel> labels;  // in frame order
    std::vector<int32_t> unlabelled;   // in frame order
    std::vector<std::string> legend;   // its lines, none when every box has a label
    bool legendLarge = false;          // the legend's font
    int32_t legendHeight = 0;          // rows below the sheet, 0 without a legend
};

// Places each box's number, in frame order, first come first served: above
// the box, else below it, on its right, on its left, then inside its
// top-left corner; at each place at the largest size whose digits are no
// wider and no taller than the box (the small font at 1 whatever the box),
// else at the next size down. A block
// fits where it lies in the sheet over background pixels only (by the run's
// rule), two pixels or more from every other label, and outside the box,
// crossing no box nor its outline. Returns "" or the reason the layout could
// not be made.
std::string LayOutPreview(const RunState& run, PreviewLayout& layout);

// The numbers of frames (ascending) as the legend lists them, runs of
// consecutive ones as ranges: "3-5,9". The legend's first line starts with
// "UNLABELLED: " where a line of the legend holds those 12 characters.
std::string LegendText(const std::vector<int32_t>& frames);

// Encodes the preview of the boxes of Coordinate over Bitmap into sink. The
// outline runs one pixel outside each box, on the box's own outermost row or
// column where the box touches the sheet's edge, in dashes of 4 pixels,
// black and white by turns, drawn over background pixels only: no pixel of
// a sprite is ever covered. The labels are white with a black halo, as
// LayOutPreview places them. With mask, every background pixel is tinted:
// half its colour (over mid grey, by its alpha) and half the tint colour,
// fully opaque. The preview is as wide as the sheet and as high, plus the
// legend's strip when some box has no label: black, its lines in white.
// Returns "" or the reason the picture could not be made. A PNG keeps the
// sheet's alpha; a BMP is 24-bit and stored top row first, each transparent
// pixel in the colour that the PNG's colour channels give it.
enum class PreviewFormat : uint8_t { Png, Bmp };
std::string EncodePreview(const RunState& run, ByteSink& sink, bool mask = false,
                          PreviewFormat format = PreviewFormat::Png);

// The format that the extension of path's file name picks, compared without
// case: .png or .bmp. False for any other name.
bool PreviewFormatForFile(std::string_view path, PreviewFormat& format);

// The mask's tint: the first of a few loud colours that the sheet does not
// use, or the one it uses least. As 0xRRGGBB.
uint32_t TintColour(const RunState& run);

// Writes the preview to path, in the format its extension picks (a PNG for
// a name that picks none), with its line in the transcript. False when it
// could not be written.
bool WritePreview(RunState& run, const std::string& path, bool mask = false);
