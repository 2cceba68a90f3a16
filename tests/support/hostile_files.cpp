/*
 * Builds PNG and BMP files that are small on disk but unpack to, or declare, very large data, for
 * testing how the readers cope. ZerosStream supplies the compressed zeros, PngChunkBytes wraps
 * them as chunks, and HostileFiles gathers the finished files under their names.
 */
#include "support/hostile_files.h"

#include <zlib.h>

#include <stdexcept>

namespace {

constexpr uint64_t kPiece = uint64_t{16} << 20;

void PutBe(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// Raw deflate of `zeros` zero bytes, ended by `flush`.
std::string RawDeflate(uint64_t zeros, int flush) {
    // Window bits of -15 ask for raw deflate with no header or checksum, so pieces can be joined
    // and ZerosStream can write both once for the whole stream.
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
    const std::string input(zeros, '\0');
    // deflate is called only once, so the output must have room for everything; the extra 64 bytes
    // leave space for the flush marker.
    std::string out(deflateBound(&z, static_cast<uLong>(zeros)) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flush);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

std::string ZerosStream(uint64_t zeros) {
    // A full flush ends the piece on a byte with no reference back before
    // it, so that the same bytes can follow themselves; the rest ends the
    // stream.
    std::string stream = "\x78\xDA";  // zlib header: deflate, 32K window, best compression
    // Compressed once per process and then repeated: 1024 MiB is 64 copies of the 16 MiB piece,
    // without ever holding that much input in memory.
    static const std::string piece = RawDeflate(kPiece, Z_FULL_FLUSH);
    for (uint64_t i = 0; i < zeros / kPiece; ++i) stream += piece;
    // Needed even when the remainder is 0, because only Z_FINISH writes the block marked as last.
    stream += RawDeflate(zeros % kPiece, Z_FINISH);
    // The Adler-32 of n zeros: a stays 1, b adds it n times.
    PutBe(stream, static_cast<uint32_t>(((zeros % 65521) << 16) | 1));
    return stream;
}

std::string PngChunkBytes(const std::string& type, const std::string& data) {
    std::string chunk;
    // The length counts the data alone, while the CRC below covers type and data.
    PutBe(chunk, static_cast<uint32_t>(data.size()));
    const std::string body = type + data;
    chunk += body;
    PutBe(chunk,
          static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    return chunk;
}

std::string WithChunksAfterHeader(const std::string& png, const std::vector<std::string>& chunks) {
    // Signature, then IHDR's length, type and CRC, then its 13 data bytes: 33 in all. A shorter
    // png makes substr throw.
    constexpr size_t kAfterHeader = 8 + 12 + 13;
    std::string out = png.substr(0, kAfterHeader);
    for (const std::string& chunk : chunks) out += chunk;
    return out + png.substr(kAfterHeader);
}

std::string ProfileBomb(uint64_t bytes) {
    // The explicit length of 6 keeps both zero bytes: the end of the name and the compression
    // method.
    return PngChunkBytes("iCCP", std::string("bomb\0\0", 6) + ZerosStream(bytes));
}

std::string TextBomb(uint64_t bytes) { return PngChunkBytes("zTXt", std::string("bomb\0\0", 6) + ZerosStream(bytes)); }

std::string BlankPng(uint32_t width, uint32_t height) {
    std::string header;
    PutBe(header, width);
    PutBe(header, height);
    header += std::string("\x01\x00\x00\x00\x00", 5);  // 1 bit, grey, deflate, filter 0, no interlace
    // One filter byte and the pixels packed eight to a byte, rounded up: width 23170 gives 1 +
    // 2897 = 2898.
    const uint64_t rowBytes = 1 + (uint64_t{width} + 7) / 8;
    return "\x89PNG\r\n\x1A\n" + PngChunkBytes("IHDR", header) + PngChunkBytes("IDAT", ZerosStream(rowBytes * height)) +
           PngChunkBytes("IEND", "");
}

std::string EmptyRle8Bmp(int32_t width, int32_t height) {
    // The pixel data starts at 1078 and is 2 bytes long, so the file has 1080 bytes whatever size
    // it declares.
    constexpr uint32_t kHeaders = 14 + 40 + 1024;
    std::string bmp = "BM";
    PutLe(bmp, kHeaders + 2, 4);
    PutLe(bmp, 0, 4);
    PutLe(bmp, kHeaders, 4);
    PutLe(bmp, 40, 4);
    PutLe(bmp, static_cast<uint32_t>(width), 4);
    PutLe(bmp, static_cast<uint32_t>(height), 4);
    PutLe(bmp, 1, 2);
    PutLe(bmp, 8, 2);
    PutLe(bmp, 1, 4);  // RLE8
    PutLe(bmp, 2, 4);
    for (int i = 0; i < 4; ++i) PutLe(bmp, 0, 4);
    for (uint32_t i = 0; i < 256; ++i) PutLe(bmp, i * 0x010101u, 4);
    bmp += std::string("\x00\x01", 2);  // end of bitmap
    return bmp;
}

std::vector<HostileFile> HostileFiles(const std::string& smallPng) {
    constexpr uint64_t kMiB = uint64_t{1} << 20;
    std::vector<std::string> texts(16, TextBomb(64 * kMiB));
    // At 4 bytes a pixel both shapes just fit a signed 32-bit size of at most 2147483647: 23170 x
    // 23170 needs 2147395600 and 1 x 536870910 needs 2147483640.
    return {
        {"profile-bomb.png", WithChunksAfterHeader(smallPng, {ProfileBomb(1024 * kMiB)})},
        {"text-bombs.png", WithChunksAfterHeader(smallPng, texts)},
        {"rle8-23170x23170.bmp", EmptyRle8Bmp(23170, 23170)},
        {"rle8-1x536870910.bmp", EmptyRle8Bmp(1, 536870910)},
        {"png-23170x23170.png", BlankPng(23170, 23170)},
        {"png-1x536870910.png", BlankPng(1, 536870910)},
    };
}
