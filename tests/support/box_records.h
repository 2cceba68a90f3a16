// Box lists for the fusing and ordering tests: records written into and read
// back from the work buffers as the stages see them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "support/console_capture.h"

// A SpritePos record (Age kept) or, with age unused, a 16-byte box record.
struct BoxRecord {
    int32_t xStart = 0, xEnd = 0, yStart = 0, yEnd = 0, age = 0;
    bool operator==(const BoxRecord&) const = default;
};

// Fills SpritePos with 20-byte records through AdjustRam, as box building
// leaves it: SpritePosSize = 20 * count, SpritePosLoc = SpritePosSize.
void PutSpritePos(RunState& run, const std::vector<BoxRecord>& records);

// The bytes of the records as 20-byte (withAge) or 16-byte big-endian records.
std::string RecordBytes(const std::vector<BoxRecord>& records, bool withAge);

// A block's content plus the byte at index size, which must be the 0 that
// AdjustRam puts there.
std::string BlockBytes(const char* block, int32_t size);
