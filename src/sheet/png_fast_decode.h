// The fast decode of a PNG sheet: for the common forms, the image data is
// inflated by libdeflate and unfiltered here (png_unfilter.h) instead of by
// libspng and zlib, to the very pixels that libspng gives. libspng still
// reads and checks the header and every other chunk, with the settings of
// the reader's context.
//
// Taken for 8-bit grey, grey with alpha, RGB, palette and RGBA sheets and
// 16-bit grey and grey with alpha, not interlaced, whose inflated rows fit
// in Bitmap's own memory grown by one byte a row: they are inflated into it
// and turned into Bitmap's pixels in place, so that the decode needs little
// more than Bitmap and the image data. Anything else is left to libspng, and
// so is any sheet in which the fast decode finds anything amiss: a bad CRC
// or chunk, image data that libdeflate does not inflate to exactly the
// image's size or that zlib would refuse (deflate_rules.h), a bad filter
// byte, chunks after the image that libspng would refuse. libspng then
// decodes it from where its stream stands and gives its own refusal.
#pragma once

#include <spng.h>

#include <cstdint>

#include "core/run_state.h"
#include "system/file_access.h"

// Called with ctx past the chunks before the image (spng_decode_chunks) and
// Bitmap sized for it (PrepareBitmap); consumed is how many bytes of the
// file the context has read: up to the first image data chunk's data.
// Either decodes the whole sheet into Bitmap, the alpha flag and the hidden
// colours and returns true, or returns false and leaves them as a fresh
// RowConverter finds them and ctx where it stood.
bool DecodePngFast(spng_ctx* ctx, const ReadOnlyFile& file, long long consumed, RunState& run);

// How many sheets the fast decode has decoded whole in this process, so that
// a test can tell which path a sheet took.
uint64_t PngFastDecodesDone();
