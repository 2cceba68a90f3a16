// The PNG container as the frame encoder writes it and the sheet reader's
// fast decode walks it: the signature, then chunks of a 4-byte length, a
// 4-byte type, the data and a CRC over the type and the data, all numbers
// most significant byte first. The CRC is libdeflate's.
#pragma once

#include <libdeflate.h>

#include <cstddef>
#include <cstdint>

inline constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The largest length a chunk may give: 2^31 - 1.
inline constexpr uint32_t kPngChunkLengthLimit = 0x7FFFFFFFu;

inline uint32_t PngBe32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

inline void PutPngBe32(unsigned char* p, uint32_t value) {
    p[0] = static_cast<unsigned char>(value >> 24);
    p[1] = static_cast<unsigned char>(value >> 16);
    p[2] = static_cast<unsigned char>(value >> 8);
    p[3] = static_cast<unsigned char>(value);
}

// The CRC of a chunk whose type and data stand together at typeAndData
// (size bytes: 4 + the length).
inline uint32_t PngChunkCrc(const unsigned char* typeAndData, size_t size) {
    return libdeflate_crc32(0, typeAndData, size);
}
