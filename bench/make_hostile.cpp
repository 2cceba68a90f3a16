// Writes the hostile files of tests/support/hostile_files.h into a folder,
// for the memory measurements in bench/RESULTS.md:
//
//   make_hostile DIR
//
// The PNG bombs carry their chunks in a blank 8 x 8 sheet.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/hostile_files.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_hostile DIR\n");
        return 2;
    }
    mkdir(argv[1], 0777);
    for (const HostileFile& file : HostileFiles(BlankPng(8, 8))) {
        std::ofstream(std::string(argv[1]) + "/" + file.name, std::ios::binary) << file.bytes;
        std::printf("%s %zu\n", file.name, file.bytes.size());
    }
    return 0;
}
