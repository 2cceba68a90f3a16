// A picture of what was found: the sheet with every box outlined and its
// frame number drawn beside it, written as a PNG or a 24-bit BMP.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/run_state.h"
#include "system/file_access.h"

// Encodes the preview of the boxes of Coordinate over Bitmap into sink. The outline
// runs along each box's outermost pixels; the number stands above the box,
// or below or inside it where there is no room, and is drawn over background
// pixels only (by the run's rule, core/background.h), so no sprite pixel
// outside the outlines changes. With mask, every background pixel is tinted:
// half its colour (over mid grey, by its alpha) and half the tint colour,
// fully opaque. Returns "" or the reason the picture could not be made.
// A PNG keeps the sheet's alpha; a BMP is 24-bit and stored top row first,
// each transparent pixel in the colour that the PNG's colour channels give it.
enum class PreviewFormat : uint8_t { Png, Bmp };
std::string EncodePreview(const RunState& run, ByteSink& sink, bool mask = false,
                          PreviewFormat format = PreviewFormat::Png);

// The format that the extension of path's file name picks, compared without
// case: .png or .bmp. False for any other name.
bool PreviewFormatForFile(std::string_view path, PreviewFormat& format);

// The outline colour: the first of a few loud colours that the sheet does
// not use, or the one it uses least. As 0xRRGGBB.
uint32_t OutlineColour(const RunState& run);

// The mask's tint: of the same colours, the first that the sheet uses least
// after the outline colour. As 0xRRGGBB.
uint32_t TintColour(const RunState& run);

// Writes the preview to path, in the format its extension picks (a PNG for
// a name that picks none), with its line in the transcript. False when it
// could not be written.
bool WritePreview(RunState& run, const std::string& path, bool mask = false);
