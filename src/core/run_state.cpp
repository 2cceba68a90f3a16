/*
 * Releases the heap blocks a run owns, singly through ReleaseBuffer or together when the run ends.
 */
#include "core/run_state.h"

#include <cstdlib>

#include "core/memory_gate.h"

void ReleaseBuffer(char*& buffer, int32_t& size, int32_t& loc) {
    std::free(buffer);
    buffer = nullptr;
    size = 0;
    loc = 0;
}

void ReleaseBuffer(char*& buffer, int32_t& size) {
    int32_t loc = 0;
    ReleaseBuffer(buffer, size, loc);
}

RunState::~RunState() {
    std::free(Bitmap);
    std::free(HiddenColours);
    std::free(SpriteDistText);
    std::free(Palette);
    std::free(PixelList);
    std::free(SpritePos);
    std::free(Order);
    std::free(Coordinate);
    // Comes after Bitmap is freed, so the gate's count does not run ahead of the heap.
    if (Memory != nullptr && MemoryTaken != 0) Memory->Give(MemoryTaken);
}
