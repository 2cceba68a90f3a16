// Writes the seed corpus of the PNG reader's fuzzer:
//   make_png_corpus DIR   ->   DIR/png/*.png
// Small sheets in every colour type, bit depth and interlace, with and
// without transparency, one file of each kind of broken PNG, and one of each
// kind of chunk beside the image.
#include <sys/stat.h>
#include <zlib.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/png_builder.h"

namespace {

std::string Deflated(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), 9);
    out.resize(size);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_png_corpus DIR\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/png";
    mkdir(argv[1], 0777);
    mkdir(dir.c_str(), 0777);
    const std::vector<std::pair<int, std::vector<int>>> depths = {
        {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    std::string good;
    for (const auto& [type, list] : depths)
        for (int depth : list)
            for (int interlaced = 0; interlaced < 2; ++interlaced)
                for (int clear = 0; clear < 2; ++clear) {
                    const std::string file =
                        EncodePng(RandomPng(type * 100 + depth, type, depth, interlaced, clear, 9, 7), 9);
                    char name[64];
                    std::snprintf(name, sizeof name, "/type%d-depth%d%s%s.png", type, depth,
                                  interlaced ? "-interlaced" : "", clear ? "-transparent" : "");
                    WriteFileBytes(dir + name, file);
                    if (type == 6 && depth == 8 && !interlaced && clear) good = file;
                }
    // Broken forms of one good sheet.
    const size_t idat = FindChunk(good, "IDAT"), iend = FindChunk(good, "IEND");
    std::string b = good;
    b[iend - 1] ^= 1;
    WriteFileBytes(dir + "/bad-crc.png", b);
    WriteFileBytes(dir + "/cut-in-image-data.png", good.substr(0, idat + 20));
    b = good;
    PutBe32(b, idat, 0x7FFFFFF0);
    WriteFileBytes(dir + "/chunk-past-the-end.png", b);
    auto chunks = SplitPng(good);
    PutBe32(chunks[0].data, 0, 23170);
    PutBe32(chunks[0].data, 4, 23170);
    WriteFileBytes(dir + "/declared-huge.png", JoinPng(chunks));
    chunks = SplitPng(good);
    chunks[0].data[8] = 3;
    WriteFileBytes(dir + "/bit-depth-3.png", JoinPng(chunks));

    // One file for each kind of chunk that a sheet may carry beside its
    // image, in a palette sheet (where bKGD and hIST take indexes) and an
    // RGB one; the passed-over ones also with a bad checksum, and as small
    // bombs that inflate to 4 MiB.
    const std::string paletted = EncodePng(RandomPng(303, 3, 8, false, true, 9, 7), 9);
    const std::string rgb = EncodePng(RandomPng(208, 2, 8, false, false, 9, 7), 9);
    const std::string zeros = Deflated(std::string(size_t{4} << 20, '\0'));
    const std::string be100000("\0\x01\x86\xA0", 4);
    struct Extra {
        const char* name;
        const std::string* sheet;
        std::vector<PngChunk> chunks;
    };
    const Extra extras[] = {
        {"cHRM", &rgb, {{"cHRM", std::string(32, '\x10')}}},
        {"gAMA", &rgb, {{"gAMA", be100000}}},
        {"iCCP", &rgb, {{"iCCP", std::string("icc\0\0", 5) + Deflated(std::string(300, 'p'))}}},
        {"iCCP-bomb", &rgb, {{"iCCP", std::string("icc\0\0", 5) + zeros}}},
        {"sBIT", &rgb, {{"sBIT", std::string("\x05\x06\x05", 3)}}},
        {"sRGB", &rgb, {{"sRGB", std::string(1, '\0')}}},
        {"bKGD", &paletted, {{"bKGD", std::string(1, '\x02')}}},
        {"hIST", &paletted, {{"hIST", std::string(2 * 256, '\x01')}}},
        {"pHYs", &rgb, {{"pHYs", std::string("\0\0\x0B\x13\0\0\x0B\x13\x01", 9)}}},
        {"sPLT", &rgb, {{"sPLT", std::string("s\0\x08\x01\x02\x03\x04\0\x01", 9)}}},
        {"tIME", &rgb, {{"tIME", std::string("\x07\xEA\x0C\x19\x17\x3B\x00", 7)}}},
        {"tEXt", &rgb, {{"tEXt", std::string("Title\0sheet", 11)}}},
        {"zTXt", &rgb, {{"zTXt", std::string("Title\0\0", 7) + Deflated("sheet")}}},
        {"zTXt-bomb", &rgb, {{"zTXt", std::string("Title\0\0", 7) + zeros}}},
        {"iTXt", &rgb, {{"iTXt", std::string("Title\0\0\0en\0Titel\0sheet", 23)}}},
        {"oFFs", &rgb, {{"oFFs", std::string("\0\0\0\x01\0\0\0\x02\0", 9)}}},
        {"eXIf", &rgb, {{"eXIf", std::string("MM\0\x2A\0\0\0\x08\0\0", 10)}}},
        {"unknown-ancillary", &rgb, {{"prVt", "kept by no one"}}},
        {"acTL-fcTL", &rgb, {{"acTL", std::string("\0\0\0\x01\0\0\0\0", 8)}}},
    };
    for (const Extra& extra : extras) {
        auto parts = SplitPng(*extra.sheet);
        // After IHDR, or after PLTE for the chunks that need the palette.
        const size_t at = extra.sheet == &paletted ? 2 : 1;
        parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(at), extra.chunks.begin(), extra.chunks.end());
        WriteFileBytes(dir + "/chunk-" + extra.name + ".png", JoinPng(parts));
    }
    auto parts = SplitPng(rgb);
    parts.insert(parts.begin() + 1, {"tEXt", std::string("Title\0sheet", 11)});
    std::string badText = JoinPng(parts);
    badText[FindChunk(badText, "IDAT") - 1] ^= 1;
    WriteFileBytes(dir + "/chunk-tEXt-bad-crc.png", badText);
    return 0;
}
