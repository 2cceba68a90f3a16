// Writes the seed corpus of the PNG reader's fuzzer:
//   make_png_corpus DIR   ->   DIR/png/*.png
// Small sheets in every colour type, bit depth and interlace, with and
// without transparency, and one file of each kind of broken PNG.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/png_builder.h"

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
    return 0;
}
