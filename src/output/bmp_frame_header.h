// What the 24-bit and 32-bit BMP frame encoders write alike: the size checks
// of the format, and the file header with the first 40 bytes of the
// information header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "format/bmp_format.h"
#include "output/frame_region.h"

inline void PutLe16(unsigned char* at, uint32_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

inline void PutLe32(unsigned char* at, uint32_t value) {
    PutLe16(at, value);
    PutLe16(at + 2, value >> 16);
}

// The file's size in bytes for a frame of place's size, headerSize bytes of
// headers and rowBytes(width) bytes a row; false, with reason, when the
// frame is larger than a BMP file can hold.
template <class RowBytes>
bool BmpFileBytes(const FramePlacement& place, uint32_t headerSize, RowBytes&& rowBytes, uint32_t& fileBytes,
                  std::string& reason) {
    if (place.width > INT32_MAX || place.height > INT32_MAX) {
        reason = "its " + std::to_string(place.width) + " x " + std::to_string(place.height) +
                 " pixels are more than a BMP file can hold";
        return false;
    }
    const uint64_t bytes =
        headerSize + uint64_t{rowBytes(static_cast<uint32_t>(place.width))} * static_cast<uint32_t>(place.height);
    if (bytes > UINT32_MAX) {
        reason = "its " + std::to_string(bytes) + " bytes are more than the 4294967295 a BMP file can hold";
        return false;
    }
    fileBytes = static_cast<uint32_t>(bytes);
    return true;
}

// Zeroes headerSize bytes at `at` and fills in the file header and the
// information header's first 40 bytes: its size, the frame's width and
// height (rows stored from the bottom up), one plane, the bits a pixel,
// the compression and the size of the pixel data. Larger information
// headers add their own fields after these.
inline void PutBmpHeaders(unsigned char* at, uint32_t headerSize, uint32_t infoSize, uint32_t fileBytes,
                          const FramePlacement& place, uint32_t bitsPerPixel, uint32_t compression) {
    std::memset(at, 0, headerSize);
    at[0] = kBmpSignature[0];
    at[1] = kBmpSignature[1];
    PutLe32(at + kBmpFileSizeAt, fileBytes);
    PutLe32(at + kBmpDataOffsetAt, headerSize);
    PutLe32(at + kBmpInfoSizeAt, infoSize);
    PutLe32(at + kBmpWidthAt, static_cast<uint32_t>(place.width));
    PutLe32(at + kBmpHeightAt, static_cast<uint32_t>(place.height));
    PutLe16(at + kBmpPlanesAt, 1);
    PutLe16(at + kBmpBitCountAt, bitsPerPixel);
    PutLe32(at + kBmpCompressionAt, compression);
    PutLe32(at + kBmpImageSizeAt, fileBytes - headerSize);
}
