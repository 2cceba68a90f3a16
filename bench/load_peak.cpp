// The memory a sheet takes to load: makes a sheet of one very wide row, or
// loads a sheet as the run does and prints the size of Bitmap and the peak
// resident memory of the whole process.
//
//   bench_load_peak make WIDTH HEIGHT PATH   a 24-bit BMP, white with a few
//                                            black pixels, written a row at a time
//   bench_load_peak load PATH                "bitmap_bytes=... maxrss_kb=..."
//   bench_load_peak scan PATH JOBS           the load and the run scan with
//                                            RunState::jobs = JOBS: "bitmap_bytes=...
//                                            list_bytes=... maxrss_kb=..."
//
// Loading holds Bitmap and one read chunk (a megabyte, a row at most), so
// the peak should stay within 1.1 x Bitmap + 32 MiB however wide the row.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "detect/stages.h"
#include "sheet/sheet_loader.h"

namespace {

void PutLe(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

int Make(long long width, long long height, const char* path) {
    if (width < 1 || height < 1) return 2;
    const long long rowBytes = (3 * width + 3) / 4 * 4;
    const long long dataBytes = rowBytes * height;
    std::string head = "BM";
    PutLe(head, static_cast<uint64_t>(54 + dataBytes), 4);
    PutLe(head, 0, 4);
    PutLe(head, 54, 4);
    PutLe(head, 40, 4);
    PutLe(head, static_cast<uint64_t>(width), 4);
    PutLe(head, static_cast<uint64_t>(height), 4);
    PutLe(head, 1, 2);
    PutLe(head, 24, 2);
    PutLe(head, 0, 24);
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        std::perror(path);
        return 1;
    }
    std::fwrite(head.data(), 1, head.size(), out);
    std::vector<unsigned char> row(static_cast<size_t>(rowBytes), 0xFF);
    for (long long y = 0; y < height; ++y) {
        // A black pixel every million, so that the cut finds sprites.
        for (long long x = 1 + y % 7; x < width; x += 1000000) std::memset(&row[static_cast<size_t>(3 * x)], 0, 3);
        if (std::fwrite(row.data(), 1, row.size(), out) != row.size()) break;
        std::fill(row.begin(), row.end(), 0xFF);
    }
    if (std::fclose(out) != 0) {
        std::perror(path);
        return 1;
    }
    return 0;
}

int Load(const char* path, int32_t jobs = 1, bool scan = false) {
    ReadOnlyFile file;
    std::string reason;
    if (!file.Open(path, reason)) {
        std::fprintf(stderr, "bench_load_peak: %s: %s\n", path, reason.c_str());
        return 1;
    }
    RunState run;
    run.Console = run.Errors = stderr;
    run.jobs = jobs;
    const std::string refusal = ReadSheet(run, file);
    if (!refusal.empty()) {
        std::fprintf(stderr, "bench_load_peak: %s: %s\n", path, refusal.c_str());
        return 1;
    }
    if (scan) {
        run.Console = std::fopen("/dev/null", "w");
        FindSpriteCoordinates(run);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    if (scan)
        std::printf("bitmap_bytes=%d list_bytes=%d maxrss_kb=%ld\n", run.BitmapSize, run.PixelListSize,
                    usage.ru_maxrss);
    else
        std::printf("bitmap_bytes=%d maxrss_kb=%ld\n", run.BitmapSize, usage.ru_maxrss);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "make") == 0) return Make(std::atoll(argv[2]), std::atoll(argv[3]), argv[4]);
    if (argc == 3 && std::strcmp(argv[1], "load") == 0) return Load(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "scan") == 0) return Load(argv[2], std::max(1, std::atoi(argv[3])), true);
    std::fprintf(stderr, "usage: bench_load_peak make WIDTH HEIGHT PATH | load PATH | scan PATH JOBS\n");
    return 2;
}
