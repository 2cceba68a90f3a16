// How PNG frames are compressed, for the encoder and for the benchmark's
// floor alike. Frames are working files: the fastest deflate level and one
// fixed, cheap filter (each byte less the one to its left) instead of trying
// every filter on every row.
#pragma once

#include <spng.h>

inline constexpr int kPngFrameZlibLevel = 1;
inline constexpr int kPngFrameFilter = SPNG_FILTER_CHOICE_SUB;
