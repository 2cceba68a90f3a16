/*
 * Resizes, clears and frees the C heap buffers a run works in, which RunState frees at its end.
 * AdjustRam keeps the old contents; ZeroedRam drops them. Both allocate one zero byte past the
 * size, and on failure or a negative size leave the pointer null, show a message and throw
 * MemoryLost.
 */
#include "work_buffer.h"

#include <cstdlib>

#include "platform/message_box.h"
#include "run_state.h"

void AdjustRam(char** buffer, const int& size) {
    char* block = nullptr;
    if (size >= 0) {
        block = static_cast<char*>(std::realloc(*buffer, static_cast<size_t>(size) + 1));
    }
    // A failed realloc leaves the old block allocated, so it has to be freed here.
    if (block == nullptr) {
        std::free(*buffer);
        *buffer = nullptr;
        ShowMessageBox("Could not reallocate memory", "Error");
        throw MemoryLost();
    }
    block[size] = 0;
    *buffer = block;
}

void ZeroedRam(char** buffer, const int& size) {
    std::free(*buffer);
    *buffer = size >= 0 ? static_cast<char*>(std::calloc(static_cast<size_t>(size) + 1, 1)) : nullptr;
    if (*buffer == nullptr) {
        ShowMessageBox("Could not reallocate memory", "Error");
        throw MemoryLost();
    }
}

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
}
