// The BMP file format as both sides meet it: the sheet reader (sheet/) reads
// these fields and the BMP frame encoders (output/) write them. The format's
// own numbers only; it includes nothing of ours.
#pragma once

#include <cstdint>

// Every BMP file begins with these two bytes.
inline constexpr unsigned char kBmpSignature[2] = {'B', 'M'};

// The file header: the signature, the file's size, two reserved words and
// where the pixel data starts.
inline constexpr uint32_t kBmpFileHeaderSize = 14;
inline constexpr uint32_t kBmpFileSizeAt = 2;
inline constexpr uint32_t kBmpDataOffsetAt = 10;

// The Windows information header behind it, in its first form of 40 bytes;
// the larger forms add their fields after these. Offsets from the start of
// the file.
inline constexpr uint32_t kBmpInfoHeaderSize = 40;
inline constexpr uint32_t kBmpInfoSizeAt = 14;
inline constexpr uint32_t kBmpWidthAt = 18;
inline constexpr uint32_t kBmpHeightAt = 22;
inline constexpr uint32_t kBmpPlanesAt = 26;
inline constexpr uint32_t kBmpBitCountAt = 28;
inline constexpr uint32_t kBmpCompressionAt = 30;
inline constexpr uint32_t kBmpImageSizeAt = 34;
inline constexpr uint32_t kBmpColoursUsedAt = 46;

// The bit-field masks (red, green, blue, then alpha, 4 bytes each) stand
// behind the first 40 bytes of the information header: inside the larger
// headers, after the 40-byte one.
inline constexpr uint32_t kBmpMasksAt = kBmpFileHeaderSize + kBmpInfoHeaderSize;

// Compression methods as a Windows header stores them; an OS/2 2.x header
// reads 3 as Huffman 1D and 4 as RLE24.
inline constexpr uint32_t kBmpRgb = 0;
inline constexpr uint32_t kBmpRle8 = 1;
inline constexpr uint32_t kBmpRle4 = 2;
inline constexpr uint32_t kBmpBitFields = 3;
inline constexpr uint32_t kBmpJpeg = 4;
inline constexpr uint32_t kBmpPng = 5;
inline constexpr uint32_t kBmpAlphaBitFields = 6;
