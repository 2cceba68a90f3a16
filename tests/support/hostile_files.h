// Small files that declare far more than they hold: deflate streams that
// inflate to gigabytes, and sheets whose header claims billions of pixels
// from a few bytes. For the tests of the bounds and for bench/make_hostile,
// which writes them for the memory measurements in bench/RESULTS.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A zlib stream of `zeros` zero bytes, about a thousandth of that long: one
// deflated piece of 16 MiB, repeated, and the rest.
std::string ZerosStream(uint64_t zeros);

// A PNG chunk of that type and data, with its length and checksum.
std::string PngChunkBytes(const std::string& type, const std::string& data);

// The PNG file `png` with the chunks inserted right after its header chunk.
std::string WithChunksAfterHeader(const std::string& png, const std::vector<std::string>& chunks);

// An iCCP chunk whose profile inflates to `bytes` bytes.
std::string ProfileBomb(uint64_t bytes);

// A zTXt chunk whose text inflates to `bytes` bytes.
std::string TextBomb(uint64_t bytes);

// A 1-bit grey PNG of width x height pixels, all 0, its rows deflated into
// one IDAT stream.
std::string BlankPng(uint32_t width, uint32_t height);

// An RLE8 BMP of width x height pixels: its header, a 256-colour palette
// and one end-of-bitmap code, 1080 bytes whatever its size.
std::string EmptyRle8Bmp(int32_t width, int32_t height);

struct HostileFile {
    const char* name;  // the file's name, with its extension
    std::string bytes;
};

// The hostile files measured in bench/RESULTS.md, each around a sheet of
// a few pixels where it needs one: a 1 MB PNG whose colour profile inflates
// to 1 GiB, one with sixteen 64 MiB texts, the RLE8 BMPs of 23170 x 23170
// and 1 x 536870910 pixels, and the PNGs of the same sizes.
std::vector<HostileFile> HostileFiles(const std::string& smallPng);
