// How PNG frames are compressed, for the encoder and for the benchmark's
// floor alike. Frames are working files: one fixed, cheap filter on every
// row (each byte less the one a pixel to its left: Sub) instead of trying
// every filter on every row, and a fast deflate level.
#pragma once

#include <spng.h>

#include <cstddef>

// A frame whose filtered rows take at most this many bytes is filtered and
// deflated whole, through libdeflate at this level; the file is the
// signature, IHDR, one IDAT and IEND.
inline constexpr int kPngFrameDeflateLevel = 1;
inline constexpr size_t kPngFrameWholeBytes = size_t{64} << 20;
// The most that an encoder may be asked to deflate whole: the pages of a
// packed sheet, whose pixels are in memory anyway, up to 8192 x 8192 RGBA.
inline constexpr size_t kPngWholeBytesLimit = size_t{257} << 20;

// An image deflated in pieces (the pages of a packed sheet) is cut into
// pieces of this many filtered bytes, each deflated by zlib at
// kPngFrameZlibLevel on its own, so that several threads share the work; the
// pieces are the same whatever the number of threads, and so is the file.
inline constexpr size_t kPngPieceBytes = size_t{1} << 20;

// A larger frame is written row by row through libspng and zlib at this
// level, with the same filter, so that it never needs its whole image in
// memory (a padded frame may be larger than the sheet).
inline constexpr int kPngFrameZlibLevel = 1;
inline constexpr int kPngFrameFilter = SPNG_FILTER_CHOICE_SUB;
