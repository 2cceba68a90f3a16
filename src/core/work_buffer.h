// Work buffers and the word encoding shared by every list of the run.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>

// Thrown by AdjustRam when a block could not be had; what() is the message
// the user sees. The driver catches it, releases what is held, shows the
// message and ends the run cleanly.
inline constexpr char kMemoryLostText[] = "Could not reallocate memory";
struct MemoryLost : std::runtime_error {
    MemoryLost() : std::runtime_error(kMemoryLostText) {}
};

// Resizes *buffer to size + 1 bytes (realloc semantics: a null pointer gets a
// fresh block, the first min(old, new) bytes are kept) and sets the byte at
// index size to 0. When no block can be had, the old block is released, the
// pointer is left null and MemoryLost is thrown: nothing may write through
// the lost block. Nothing is shown here; that is the driver's part.
void AdjustRam(char** buffer, const int& size);

// Replaces *buffer with a fresh block of size + 1 zero bytes, failing as
// AdjustRam does (MemoryLost). The zeros come from the system as untouched
// pages, so a large block takes memory only where it is written.
void ZeroedRam(char** buffer, const int& size);

// A word: a signed 32-bit value as 4 bytes, most significant first.
inline void PutWord(char* at, int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    at[0] = static_cast<char>(u >> 24);
    at[1] = static_cast<char>(u >> 16);
    at[2] = static_cast<char>(u >> 8);
    at[3] = static_cast<char>(u);
}

inline int32_t GetWord(const char* at) {
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    const uint32_t u = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
    return static_cast<int32_t>(u);
}

// Writes a word at loc and advances loc by 4.
inline void WriteWord(char* buffer, int32_t& loc, int32_t value) {
    PutWord(buffer + loc, value);
    loc += 4;
}

// Reads the word at loc and advances loc by 4.
inline int32_t ReadWord(const char* buffer, int32_t& loc) {
    const int32_t value = GetWord(buffer + loc);
    loc += 4;
    return value;
}

// Signed 32-bit difference a - b as a 32-bit machine gives it: wraps instead
// of overflowing.
inline int32_t Diff32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Signed 32-bit sum with the same wrap-around.
inline int32_t Add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
