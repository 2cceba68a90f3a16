/*
 * Packs box records into the byte layout the buffers hold, places them in run.SpritePos by way of
 * RecordBytes, and copies a block out for comparison.
 */
#include "support/box_records.h"

#include "core/work_buffer.h"

void PutSpritePos(RunState& run, const std::vector<BoxRecord>& records) {
    const std::string bytes = RecordBytes(records, true);
    run.SpritePosSize = static_cast<int32_t>(bytes.size());
    AdjustRam(&run.SpritePos, run.SpritePosSize);
    bytes.copy(run.SpritePos, bytes.size());
    // Both counters end at the same value: three records give 60 for each, and an empty list gives
    // 0.
    run.SpritePosLoc = run.SpritePosSize;
}

std::string RecordBytes(const std::vector<BoxRecord>& records, bool withAge) {
    std::string bytes;
    char word[4];
    auto put = [&](int32_t value) {
        PutWord(word, value);
        bytes.append(word, 4);
    };
    for (const BoxRecord& r : records) {
        put(r.xStart);
        put(r.xEnd);
        put(r.yStart);
        put(r.yEnd);
        if (withAge) put(r.age);
    }
    return bytes;
}

std::string BlockBytes(const char* block, int32_t size) {
    if (block == nullptr) return "(null)";
    // The extra byte is read from the block itself, so a block of size 0 still yields one byte.
    return std::string(block, static_cast<size_t>(size) + 1);
}
