// Undoing PNG's row filters for the fast decode (png_fast_decode.h). A
// filtered row is its filter byte, then its bytes, each stored less a
// prediction from the bytes a pixel to its left (a), above (b) and above
// that one's left (c), all unfiltered:
//   0 None: nothing    1 Sub: a    2 Up: b    3 Average: (a + b) / 2
//   4 Paeth: whichever of a, b, c is nearest a + b - c.
// Bytes left of the row and the row above the first are 0.
#pragma once

#include <cstddef>
#include <cstdint>

// Unfilters one row of size bytes, pixelBytes (1 to 8) a pixel, from in
// (the row's bytes after its filter byte) into out, given the row above,
// already unfiltered (all zeros for the first row). Returns false for a
// filter byte above 4. out may be in; neither may overlap above.
bool UnfilterRow(uint8_t filter, const uint8_t* in, uint8_t* out, const uint8_t* above, size_t size, size_t pixelBytes);

// The same with a plain loop a byte at a time, whatever the machine: the
// form that the vector code is tested against.
bool UnfilterRowPlain(uint8_t filter, const uint8_t* in, uint8_t* out, const uint8_t* above, size_t size,
                      size_t pixelBytes);
