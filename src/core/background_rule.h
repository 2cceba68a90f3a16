// How a run tells the background from the sprites: which pixel value is the
// background, and how far a pixel may stray from it and still count as it.
// The default is the exact four bytes of the top-left pixel.
#pragma once

#include <cstdint>

// Where the background's value comes from.
enum class BackgroundPick : uint8_t {
    Corner,       // the top-left pixel
    Auto,         // the most frequent value on the sheet's four edges
    Transparent,  // every fully transparent pixel: FF 00 00 00
    Colour,       // a colour given by the user
};

struct BackgroundRule {
    BackgroundPick pick = BackgroundPick::Corner;
    // The background as Bitmap holds a pixel (255 - alpha, blue, green,
    // red): the colour given, FF 00 00 00 for Transparent, and for Auto the
    // value ChooseBackground found (core/background.h). Not read for Corner.
    unsigned char value[4] = {0, 0, 0, 0};
    // A pixel is background when each of its four channels is within
    // tolerance of the background's, or when its alpha is below
    // alphaThreshold, whatever its colour. Both 0 to 255.
    int32_t tolerance = 0;
    int32_t alphaThreshold = 0;

    // Whether only the background's own four bytes count as background.
    bool ExactCompare() const { return tolerance == 0 && alphaThreshold == 0; }
};
