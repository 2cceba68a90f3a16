/*
 * Allocates the lists' blocks with one spare byte, turning a negative size or a failed allocation
 * into MemoryLost.
 */
#include "core/work_buffer.h"

#include <cstdlib>

void AdjustRam(char** buffer, const int& size) {
    char* block = nullptr;
    if (size >= 0) {
        block = static_cast<char*>(std::realloc(*buffer, static_cast<size_t>(size) + 1));
    }
    if (block == nullptr) {
        // A failed realloc leaves the old block allocated, so it is freed here.
        std::free(*buffer);
        *buffer = nullptr;
        throw MemoryLost();
    }
    block[size] = 0;
    *buffer = block;
}

void ZeroedRam(char** buffer, const int& size) {
    std::free(*buffer);
    *buffer = size >= 0 ? static_cast<char*>(std::calloc(static_cast<size_t>(size) + 1, 1)) : nullptr;
    if (*buffer == nullptr) throw MemoryLost();
}
