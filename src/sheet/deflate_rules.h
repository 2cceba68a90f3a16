// The rules of a deflate stream that zlib's inflate holds and libdeflate's
// does not. libdeflate, which the fast decode inflates with, takes some
// streams that zlib (under libspng) refuses: lengths for 287 or 288
// literal/length codes or for 31 or 32 distance codes, a run of code
// lengths past their count, the literal/length codes 286 and 287 and the
// distance codes 30 and 31 of a fixed block, and the code left unused by a
// distance (or literal/length) code of one symbol, or any code of an empty
// distance code. A stream that libdeflate took is one that zlib takes too
// when it also keeps these rules: the fast decode looks at both.
#pragma once

#include <cstddef>
#include <cstdint>

// Whether the raw deflate stream at data (size bytes; what follows its last
// block is not looked at) keeps zlib's rules above, with every block whole.
// false also for anything it does not read to the end: a truncated stream,
// a block of type 3, an over-subscribed or (beyond what zlib takes)
// incomplete code.
bool KeepsZlibRules(const uint8_t* data, size_t size);
