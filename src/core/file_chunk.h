// How much of a file is read or written at a time.
#pragma once

#include <cstddef>

// The bytes of one read of a sheet or one write of a frame: whole rows, or
// pieces of a row longer than this. Large enough that a read or a write costs
// little more than the copy, small enough to stay in the processor's cache
// while it is converted, so that loading and writing take little more memory
// than the pixels.
inline constexpr size_t kFileChunkBytes = size_t{1} << 20;
