// The colours under fully transparent pixels.
//
// Bitmap holds a pixel as (255 - alpha), blue, green, red, and every pixel
// of alpha 0 as FF 00 00 00, so that the detection sees all of them as one
// colour. A frame must still give back what such a pixel hid: most sheets
// hide one colour under all of them (often black or white), kept in
// run.HiddenColour; a pixel that hid another is marked in the zeroed plane
// run.HiddenColours by the XOR of the two, 3 bytes per pixel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/run_state.h"
#include "core/work_buffer.h"

// Whether the Bitmap pixel (4 bytes) is fully transparent.
inline bool IsTransparentPixel(const unsigned char* pixel) { return pixel[0] == 0xFF; }

// Red, green and blue that the fully transparent pixel at (x, y) hid.
inline void HiddenColourAt(const RunState& run, int32_t x, int32_t y, unsigned char rgb[3]) {
    rgb[0] = run.HiddenColour[0];
    rgb[1] = run.HiddenColour[1];
    rgb[2] = run.HiddenColour[2];
    if (run.HiddenColours == nullptr) return;
    const size_t at = 3 * (static_cast<size_t>(y) * static_cast<size_t>(run.SheetWidth()) + static_cast<size_t>(x));
    const auto* plane = reinterpret_cast<const unsigned char*>(run.HiddenColours);
    rgb[0] ^= plane[at];
    rgb[1] ^= plane[at + 1];
    rgb[2] ^= plane[at + 2];
}

// Keeps what the fully transparent pixels of a sheet being read hid: the
// first such pixel's colour in run.HiddenColour, and any other in the plane.
// Made before the first pixel is read; it clears what an earlier sheet left.
class HiddenColourKeeper {
public:
    explicit HiddenColourKeeper(RunState& run) : run_(run) {
        run.HiddenColour[0] = run.HiddenColour[1] = run.HiddenColour[2] = 0;
        ReleaseBuffer(run.HiddenColours, run.HiddenColoursSize);
    }

    void Keep(int32_t x, int32_t y, unsigned char r, unsigned char g, unsigned char b) {
        if (!haveColour_) {
            run_.HiddenColour[0] = r;
            run_.HiddenColour[1] = g;
            run_.HiddenColour[2] = b;
            haveColour_ = true;
            return;
        }
        const unsigned char diff[3] = {static_cast<unsigned char>(r ^ run_.HiddenColour[0]),
                                       static_cast<unsigned char>(g ^ run_.HiddenColour[1]),
                                       static_cast<unsigned char>(b ^ run_.HiddenColour[2])};
        if ((diff[0] | diff[1] | diff[2]) == 0) return;
        if (run_.HiddenColours == nullptr) {
            run_.HiddenColoursSize = 3 * run_.SheetWidth() * run_.SheetHeight();
            ZeroedRam(&run_.HiddenColours, run_.HiddenColoursSize);
        }
        const size_t at =
            3 * (static_cast<size_t>(y) * static_cast<size_t>(run_.SheetWidth()) + static_cast<size_t>(x));
        run_.HiddenColours[at] = static_cast<char>(diff[0]);
        run_.HiddenColours[at + 1] = static_cast<char>(diff[1]);
        run_.HiddenColours[at + 2] = static_cast<char>(diff[2]);
    }

private:
    RunState& run_;
    bool haveColour_ = false;
};
