// The layouts of the lists that the detection stages hand on: the run list
// PixelList, the 20-byte SpritePos record and the 16-byte Coordinate record.
// Every number in them is a word of work_buffer.h (big-endian, signed 32-bit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/work_buffer.h"

// --- PixelList ---------------------------------------------------------------
// Per pixel row, from the top: pairs of words (start column, end column, both
// inclusive) in increasing order, then the row terminator; after the last row
// the list terminator. Row numbers are not stored: row y follows y row ends.
constexpr int32_t kWordBytes = 4;
constexpr int32_t kRunBytes = 2 * kWordBytes;                    // start, end
constexpr int32_t kRowEnd = -1;                                  // FF FF FF FF
constexpr int32_t kListEnd = static_cast<int32_t>(0xF0000000u);  // F0 00 00 00

// --- Box records ---------------------------------------------------------------
// A box: four inclusive pixel coordinates, columns from the left edge and rows
// from the top row, at the same offsets in both records.
constexpr int32_t kXStartAt = 0;
constexpr int32_t kXEndAt = 4;
constexpr int32_t kYStartAt = 8;
constexpr int32_t kYEndAt = 12;

// Coordinate, Order and the compacted SpritePos: the four box words alone.
constexpr int32_t kBoxRecordBytes = 16;

// SpritePos while the boxes are built and fused: the box words, then Age, the
// row ends passed since the box last grew.
constexpr int32_t kAgeAt = 16;
constexpr int32_t kSpritePosRecordBytes = 20;

static_assert(kYEndAt + kWordBytes == kBoxRecordBytes);
static_assert(kAgeAt == kBoxRecordBytes && kAgeAt + kWordBytes == kSpritePosRecordBytes);

// --- Byte counts ------------------------------------------------------------
// The bound of every list and of Bitmap: its byte count and the 0 byte behind
// it must fit a signed 32-bit count, so the count must stay below this
// (2147483647, as the sheet readers' refusals say).
constexpr int32_t kListByteLimit = std::numeric_limits<int32_t>::max();

// The longest list.
constexpr size_t kMostListBytes = static_cast<size_t>(kListByteLimit - 1);

// --- The pixel budget --------------------------------------------------------
// The most pixels a sheet may have before it is refused at its header:
// 16384 x 16384 by default (1 GiB of Bitmap); --max-pixels sets it, up to
// kMostPixels, the most that Bitmap and the 0 byte behind it can hold.
constexpr int64_t kMostPixels = (int64_t{kListByteLimit} - 1) / 4;
constexpr int64_t kDefaultPixelBudget = int64_t{16384} * 16384;

// Gives a list the byte count `bytes` and resizes its block to it. A list
// longer than kMostListBytes is memory that cannot be had: AdjustRam is
// handed a count it refuses, so it fails as for any block it cannot get.
inline void ResizeList(char** block, int32_t& size, size_t bytes) {
    size = bytes <= kMostListBytes ? static_cast<int32_t>(bytes) : -1;
    AdjustRam(block, size);
}
